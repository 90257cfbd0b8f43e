// The window's file dialog as a person meets it, driven through the real
// dialog on the offscreen platform: its size, its Russian texts on any
// desktop locale, file:// addresses, no settings kept, no listed file opened.

#include "Application.h"
#include "DialogDriver.h"
#include "Fixtures.h"
#include "Main.h"
#include "OpenDialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace fixtures;

namespace {

// Set before QApplication exists (see main): Qt may write there.
QTemporaryDir* home = nullptr;

// Every entry under `root` with its size and modification time.
QStringList Snapshot(const QString& root) {
    // Each entry becomes one string of path, size and modification time in milliseconds, so that a
    // rewrite of a file with the same length still changes the list, as long as its time moved. A
    // root that does not exist gives an empty list.
    QStringList entries;
    // Hidden brings in dot-files such as .config, and System brings in entries that are neither
    // file nor folder. Without them a new entry of those kinds would go unseen. The "." and ".."
    // entries are left out because they only repeat folders.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        entries << QString("%1 %2 %3")
                       .arg(info.filePath())
                       .arg(info.size())
                       .arg(info.lastModified().toMSecsSinceEpoch());
    }
    // QDirIterator promises no order, so two snapshots of the same tree could differ without the
    // sort.
    entries.sort();
    return entries;
}

// Access and modification time, in seconds.
bool SetTimes(const QString& path, time_t accessed, time_t modified) {
    // The nanoseconds are zero because AccessTime() reads whole seconds: a time set here compares
    // equal to the one read back, unless something touched the file in between. The call gives
    // false on failure, which the callers check with QVERIFY.
    const timespec times[2] = {{accessed, 0}, {modified, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Declared ahead because CutTexts() polls it and stands first.
QStringList CutTextsNow(QTreeView* view);

// The texts of the dialog's list that its columns cut short, once the
// folder it shows has been listed with its types; "not listed" if it never was.
QStringList CutTexts(QFileDialog* dialog) {
    QTreeView* view = DetailView(dialog);
    // One clock serves both loops below. Listing may take up to 10 seconds, and the layout has
    // until 13 seconds from this same start, so even the slowest listing leaves it about 3
    // seconds.
    QElapsedTimer clock;
    clock.start();
    QAbstractItemModel* model = view->model();
    // A row counts as ready once its type, column 2, has text. No rows at all counts as not
    // listed, so an empty folder ends in "not listed" after the full wait: call this only for
    // folders with something to show.
    const auto listed = [&] {
        const QModelIndex root = view->rootIndex();
        const int rows = model->rowCount(root);
        for (int row = 0; row < rows; ++row)
            if (model->index(row, 2, root).data().toString().isEmpty())
                return false;
        return rows > 0;
    };
    // qWait turns the event loop, which lets the model and the view go on working. A plain sleep
    // would hold them still and the condition could not come true.
    while (!listed() && clock.elapsed() < 10000)
        QTest::qWait(10);
    // The loop also ends on the clock, so the condition is asked again to tell a finished listing
    // from one that ran out of time.
    if (!listed())
        return {"not listed"};
    // As the user looks, once what came has been laid out: a window manager
    // may take a while to give the dialog the size it asked for.
    QStringList cut;
    // At least one look is taken, even when the listing used up its time. A list with nothing cut
    // ends the loop at once; otherwise the last look before the limit is the answer.
    do {
        QTest::qWait(100);
        // Replaced at each turn, not added to: a text that was cut only while the window was
        // settling must not count.
        cut = CutTextsNow(view);
    } while (!cut.isEmpty() && clock.elapsed() < 13000);
    return cut;
}

// One look at the present layout, with no waiting. A text is cut when its advance in the view's
// font is wider than its column, and column 0 gives up the icon's width first. With a 16 pixel
// icon, a 200 pixel name column has room for 184 pixels of text.
QStringList CutTextsNow(QTreeView* view) {
    QAbstractItemModel* model = view->model();
    const QModelIndex root = view->rootIndex();
    const QFontMetrics metrics(view->font());
    QStringList cut;
    for (int row = 0; row < model->rowCount(root); ++row) {
        for (int column = 0; column < 4; ++column) {
            const QString text = model->index(row, column, root).data().toString();
            const int room =
                view->columnWidth(column) - (column == 0 ? view->iconSize().width() : 0);
            if (metrics.horizontalAdvance(text) > room)
                cut << text;
        }
    }
    // Columns can each be wide enough and still push the last one out of sight. Widths of 400,
    // 100, 120 and 160 add up to 780, which a viewport of 760 pixels cannot show, so the sum is
    // checked as well.
    int total = 0;
    for (int column = 0; column < 4; ++column)
        total += view->columnWidth(column);
    if (total > view->viewport()->width())
        cut << "a column out of view";
    return cut;
}

// Types `text` into the dialog's name field and presses Enter, as a user.
void TypeAndEnter(QFileDialog* dialog, const QString& text) {
    // Keyboard focus needs an active window, and offscreen there is no window manager to activate
    // the dialog.
    QApplication::setActiveWindow(dialog);
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    name->setFocus();
    // setText replaces whatever the field held, so the typed name stands alone when Enter arrives.
    // A folder's path makes the dialog go into it and stay open; a file's path closes it.
    name->setText(text);
    QTest::keyClick(name, Qt::Key_Return);
}

// Gives -1 when the file cannot be examined, which no time set by these tests equals, so a file
// that vanished fails a comparison instead of passing it.
time_t AccessTime(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_atime : -1;
}

} // namespace

// Qt Test calls init() and cleanup() around each test and each data row, so every row gets a new
// window and dialog. What the tests share is the temporary folder, the application and the HOME
// made in main(). Two tests call cleanup() and init() themselves to get a window built under
// changed conditions.
class TestDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensLargeEnoughAndKeepsItsSize();
    void columnsShowTheirTextsWhole();
    void sizesAndDatesInViewAtAnyScale();
    void columnsWholeAfterAnyPath_data();
    void columnsWholeAfterAnyPath();
    void russianSizes_data();
    void russianSizes();
    void russianListWhateverTheLocale();
    void typesByNameAlone();
    void noEnglishLeft_data();
    void noEnglishLeft();
    void fileAddressesAreLocalPaths_data();
    void fileAddressesAreLocalPaths();
    void typedNameIsTheNameInspected_data();
    void typedNameIsTheNameInspected();
    void listingOpensNoFile_data();
    void listingOpensNoFile();
    void noSettingsReadOrWritten();

private:
    // Form1 points at the same window while it lives: init() sets both and cleanup() clears both.
    std::unique_ptr<TForm1> form;
    // One folder for the whole run, removed with the test object; most tests make a folder of
    // their own so that the number of listed entries is known.
    QTemporaryDir dir;
};

// The cast is dereferenced without a test because main() has built a QApplication before the test
// object runs.
void TestDialog::initTestCase() {
    SetUpApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    QVERIFY(dir.isValid());
}

// The global is set before the window is shown, so code that runs on showing already finds it.
// Waiting for exposure lets the tests start from a window that is really up.
void TestDialog::init() {
    form = std::make_unique<TForm1>();
    Form1 = form.get();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TestDialog::cleanup() {
    // A waiter for a dialog or box that never came would act on the next
    // test's.
    qDeleteAll(qApp->findChildren<QTimer*>(Qt::FindDirectChildrenOnly));
    // Cleared before the window is destroyed, so that the global does not point at a dead object.
    // Harmless when called twice, as happens when a test has already cleaned up by itself.
    Form1 = nullptr;
    form.reset();
}

void TestDialog::opensLargeEnoughAndKeepsItsSize() {
    QSize first, second;
    const QSize chosen(930, 610);
    // The waiter has to be set up before the click: the click returns only once the dialog has
    // closed, and the lambda is what closes it. The flag behind done tells whether the lambda ran
    // at all.
    auto done = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        first = dialog->size();
        dialog->resize(chosen); // as the user drags its edge
        dialog->reject();
    });
    form->Button3->click();
    QVERIFY(*done);
    done = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        second = dialog->size();
        dialog->reject();
    });
    form->Button3->click();
    QVERIFY(*done);
    // Checked only after both dialogs have closed. A failing QVERIFY returns from the function it
    // stands in, so inside the lambdas it would skip the reject() and leave the click waiting.
    QVERIFY2(first.width() >= 800 && first.height() >= 500,
             qPrintable(QString("%1x%2").arg(first.width()).arg(first.height())));
    QCOMPARE(second, chosen);
}

void TestDialog::columnsShowTheirTextsWhole() {
    QTemporaryDir folder;
    // 66000 bytes are shown as "64,45 КиБ" (66000 / 1024 = 64.45), which together with the long
    // name and the Cyrillic folder gives the columns something to hold.
    WriteFile(folder, "setup-with-a-longer-name.exe", MzHeader(0x40, 0x80), 66000);
    WriteFile(folder, "readme.txt", "text");
    QVERIFY(QDir(folder.path()).mkdir("вложенная папка"));
    form->OpenDialog().setDirectory(folder.path());
    // The dialog starts on the *.exe filter, under which readme.txt would be hidden and the count
    // of three entries could not be reached.
    form->OpenDialog().selectNameFilter("Все файлы (*)");
    QStringList cut;
    auto done = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        const auto entries = ListedEntries(dialog, folder.path(), 3);
        if (entries.size() != 3)
            cut << "the folder was not listed";
        // A window manager may take a while to give the dialog its size.
        QTreeView* view = DetailView(dialog);
        // Up to 3 seconds of settling, ended early by a look that finds nothing cut. The look
        // after the loop is the one that counts.
        QElapsedTimer settling;
        settling.start();
        do
            QTest::qWait(100);
        while (!CutTextsNow(view).isEmpty() && settling.elapsed() < 3000);
        cut << CutTextsNow(view);
        const QFontMetrics metrics(view->font());
        // The side bar is measured like the name column, as icon plus text against the width in
        // view, because a place name cut there is as unreadable as one in the list.
        auto* sideBar = dialog->findChild<QListView*>("sidebar");
        for (int row = 0; row < sideBar->model()->rowCount(); ++row) {
            const QString text = sideBar->model()->index(row, 0).data().toString();
            if (metrics.horizontalAdvance(text) + sideBar->iconSize().width() >
                sideBar->viewport()->width())
                cut << text;
        }
        dialog->reject();
    });
    form->Button3->click();
    QVERIFY(*done);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
}

// Weaker than columnsShowTheirTextsWhole: file names may be cut here, so the texts found by
// CutTexts() are filtered before they count as failures.
void TestDialog::sizesAndDatesInViewAtAnyScale() {
    // CTest runs this at a scale of 2 too, where a 1280x1024 screen has no
    // room for every column whole: the sizes and dates still show whole, and
    // every column in view.
    QTemporaryDir folder;
    WriteFile(folder, "setup.exe", MzHeader(0x40, 0x80), 66000);
    WriteFile(folder, "readme.txt", "text");
    form->OpenDialog().setDirectory(folder.path());
    form->OpenDialog().selectNameFilter("Все файлы (*)");
    QStringList cut;
    auto done = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        for (const QString& text : CutTexts(dialog)) {
            // Matches "4 байта", "64,45 КиБ" and the day and month at the head of "07.03.2026
            // 09:05". A cut "setup.exe" matches nothing and is let through. The two fixed messages
            // have to be named apart, or a folder that was not listed would pass.
            const bool sizeOrDate =
                text.contains(QRegularExpression("байт|КиБ|\\d\\d\\.\\d\\d\\."));
            if (sizeOrDate || text == "a column out of view" || text == "not listed")
                cut << text;
        }
        dialog->reject();
    });
    form->Button3->click();
    QVERIFY(*done);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
}

// The value picks the route: "empty" stays within one dialog, while the other two choose something
// the reader refuses and then open the dialog a second time.
void TestDialog::columnsWholeAfterAnyPath_data() {
    QTest::addColumn<QString>("path"); // how the user went, see below
    QTest::newRow("an empty folder typed, then the folder") << "empty";
    QTest::newRow("a typed FIFO chosen, reopened, Up") << "fifo";
    QTest::newRow("/dev/null chosen, reopened, Up") << "/dev/null";
}

// Changes of folder are where column widths can go stale: they were fitted to another folder's
// texts, or to none. Each route ends in a folder with longer or different texts, and there the
// columns must fit again.
void TestDialog::columnsWholeAfterAnyPath() {
    QFETCH(QString, path);
    QTemporaryDir folder;
    WriteFile(folder, "Мой установщик с длинным именем.exe", MzHeader(0x40, 0x80), 66000);
    WriteFile(folder, "e.exe", "MZ");
    QVERIFY(QDir(folder.path()).mkdir("sub"));
    QVERIFY(QDir(folder.path()).mkdir("empty"));
    // A FIFO exists and has an .exe name, yet it is no regular file, so the dialog accepts it and
    // the reader then refuses it with a box.
    const QString fifo = folder.filePath("sub/pipe.exe");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0);
    // The typed FIFO's folder, which Up leaves for the folder of the files.
    form->OpenDialog().setDirectory(folder.filePath(path == "empty" ? "" : "sub"));
    QStringList cut;
    QString shown;
    if (path == "empty") {
        auto done = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            TypeAndEnter(dialog, folder.filePath("empty")); // goes in, stays open
            // Gives the dialog time to enter and list the empty folder, so that its columns really
            // have been laid out with nothing in them before the next path is typed.
            QTest::qWait(300);
            TypeAndEnter(dialog, folder.path());
            cut = CutTexts(dialog);
            shown = dialog->directory().absolutePath();
            dialog->reject();
        });
        form->Button3->click();
        QVERIFY(*done);
        QCOMPARE(shown, folder.path());
    } else {
        // "fifo" stands for a path known only now, since it lies in the temporary folder;
        // "/dev/null" is used as it is.
        const QString chosen = path == "fifo" ? fifo : path;
        auto done =
            WhenModal<QFileDialog>([&](QFileDialog* dialog) { TypeAndEnter(dialog, chosen); });
        // Both waiters are set up before the one click because both windows come up within it:
        // first the dialog, which closes on Enter, then the box that refuses the file.
        auto refused = DismissBox();
        form->Button3->click();
        QVERIFY(*done);
        QVERIFY(*refused);
        QString parent;
        done = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            QTest::qWait(200);
            // Worked out from where the dialog actually reopened, before Up is pressed. From
            // <folder>/sub this gives <folder>; from /dev it would give the root.
            parent = QFileInfo(dialog->directory().absolutePath()).absolutePath();
            dialog->findChild<QAbstractButton*>("toParentButton")->click();
            cut = CutTexts(dialog);
            shown = dialog->directory().absolutePath();
            dialog->reject();
        });
        form->Button3->click();
        QVERIFY(*done);
        QCOMPARE(shown, parent);
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
}

// The rows sit on the edges of the rule. The word is "байта" for 2, 4 and 22, and "байт" for 0, 1,
// 5, 11, 12 and 21. From 1024 on the size is divided by powers of 1024 and given two decimals
// after a comma.
void TestDialog::russianSizes_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("none") << qint64(0) << "0 байт";
    QTest::newRow("one") << qint64(1) << "1 байт";
    QTest::newRow("two") << qint64(2) << "2 байта";
    QTest::newRow("four") << qint64(4) << "4 байта";
    QTest::newRow("five") << qint64(5) << "5 байт";
    QTest::newRow("eleven") << qint64(11) << "11 байт";
    QTest::newRow("twelve") << qint64(12) << "12 байт";
    QTest::newRow("twenty-one") << qint64(21) << "21 байт";
    QTest::newRow("twenty-two") << qint64(22) << "22 байта";
    // Still under 1024, so counted in bytes. The thousands are set apart by a no-break space,
    // U+00A0, while the space before the word is an ordinary one.
    QTest::newRow("a thousand") << qint64(1000) << "1\u00a0000 байт";
    QTest::newRow("one KiB") << qint64(1024) << "1,00 КиБ";
    QTest::newRow("2000") << qint64(2000) << "1,95 КиБ";
    QTest::newRow("64 KiB") << qint64(65536) << "64,00 КиБ";
    // 3000000 / 1048576 = 2.861, shown as 2,86.
    QTest::newRow("3 MB") << qint64(3000000) << "2,86 МиБ";
    // 5000000000 / 1073741824 = 4.657, rounded to 4,66. The value does not fit in 32 bits, which
    // is why the column holds qint64.
    QTest::newRow("5 GB") << qint64(5000000000) << "4,66 ГиБ";
}

void TestDialog::russianSizes() {
    QFETCH(qint64, bytes);
    QFETCH(QString, shown);
    QCOMPARE(RussianDataSize(bytes), shown);
}

void TestDialog::russianListWhateverTheLocale() {
    // Meaningful only where the desktop is not Russian (CTest runs it under C
    // and en_US).
    QVERIFY(QLocale::system().language() != QLocale::Russian);
    QTemporaryDir folder;
    const QString two = QString::fromStdString(WriteFile(folder, "two.exe", "MZ"));
    const QString thousand =
        QString::fromStdString(WriteFile(folder, "thousand.exe", QByteArray(1000, 'x')));
    QVERIFY(QDir(folder.path()).mkdir("sub"));
    // Local time, turned into seconds and back by the dialog, so the result does not depend on the
    // time zone. Single digits throughout show the padding, and 7 and 3 differ, so that day and
    // month cannot be swapped unnoticed.
    const QDateTime when(QDate(2026, 3, 7), QTime(9, 5));
    for (const QString& path : {two, thousand, folder.filePath("sub")})
        QVERIFY(SetTimes(path, when.toSecsSinceEpoch(), when.toSecsSinceEpoch()));
    form->OpenDialog().setDirectory(folder.path());
    std::map<QString, ListedEntry> entries;
    auto done = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        entries = ListedEntries(dialog, folder.path(), 3);
        dialog->reject();
    });
    form->Button3->click();
    QVERIFY(*done);
    // The count is checked first because operator[] on the map adds an empty entry for a missing
    // name, which would then fail with a less telling message.
    QCOMPARE(int(entries.size()), 3);
    QCOMPARE(entries["sub"].type, QString("Папка"));
    QCOMPARE(entries["sub"].date, QString("07.03.2026 09:05"));
    QCOMPARE(entries["two.exe"].size, QString("2 байта"));
    QCOMPARE(entries["thousand.exe"].size, QString("1\u00a0000 байт"));
    QCOMPARE(entries["thousand.exe"].date, QString("07.03.2026 09:05"));
    // The wording comes from the system's type database, so only a lower-case Russian letter is
    // asked for, not a fixed text.
    QVERIFY2(entries["two.exe"].type.contains(QRegularExpression("[а-яё]")),
             qPrintable(entries["two.exe"].type));
}

void TestDialog::typesByNameAlone() {
    // Files without a known extension get one type, whatever they hold.
    QTemporaryDir folder;
    // Four contents that a look inside would tell apart: an executable header, a shell script, an
    // image signature and nothing. "empty" serves as the measure below, since there is nothing in
    // it to recognise.
    WriteFile(folder, "program", MzHeader(0x40, 0x80), 512);
    WriteFile(folder, "script", "#!/bin/sh\necho hello\n");
    WriteFile(folder, "picture", QByteArray("\x89PNG\r\n\x1a\n", 8), 64);
    WriteFile(folder, "empty", "");
    form->OpenDialog().setDirectory(folder.path());
    form->OpenDialog().selectNameFilter("Все файлы (*)");
    std::map<QString, ListedEntry> entries;
    auto done = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        entries = ListedEntries(dialog, folder.path(), 4);
        dialog->reject();
    });
    form->Button3->click();
    QVERIFY(*done);
    QCOMPARE(int(entries.size()), 4);
    for (const char* name : {"program", "script", "picture"})
        QCOMPARE(entries[name].type, entries["empty"].type);
}

void TestDialog::noEnglishLeft_data() {
    QTest::addColumn<QString>("where");
    for (const char* where : {"pane menu", "name field menu", "dialog actions", "dialog buttons",
                              "dialog labels", "box button"})
        QTest::newRow(where) << QString(where);
}

// Gathers the texts of one place into a list, then looks for Latin letters in what is left after
// shortcuts are taken off. The dialog and the box are not shown: their widgets and actions exist
// from construction.
void TestDialog::noEnglishLeft() {
    QFETCH(QString, where);
    QStringList texts;
    const auto addActions = [&texts](const QList<QAction*>& actions) {
        for (const QAction* action : actions)
            texts << action->text();
    };
    if (where == "pane menu") {
        // createStandardContextMenu() hands the menu over to the caller, so it is owned here.
        std::unique_ptr<QMenu> menu(form->RichEdit1->createStandardContextMenu());
        addActions(menu->actions());
    } else if (where == "box button") {
        QMessageBox box(QMessageBox::Critical, "mzview", "text", QMessageBox::Ok, form.get());
        texts << box.button(QMessageBox::Ok)->text();
    } else {
        QFileDialog& dialog = form->OpenDialog();
        if (where == "name field menu") {
            std::unique_ptr<QMenu> menu(
                dialog.findChild<QLineEdit*>("fileNameEdit")->createStandardContextMenu());
            addActions(menu->actions());
        } else if (where == "dialog actions") {
            addActions(dialog.findChildren<QAction*>()); // the file list's menu among them
            addActions(DetailView(&dialog)->header()->actions());
        } else if (where == "dialog buttons") {
            // Tool buttons may show only an icon, so their tooltips are gathered along with the
            // texts.
            for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
                texts << button->text() << button->toolTip();
        } else {
            for (const QLabel* label : dialog.findChildren<QLabel*>())
                texts << label->text();
            texts << dialog.windowTitle();
        }
    }
    // Without this a place that yielded no texts would pass for having no English ones.
    QVERIFY(!texts.join("").isEmpty());
    QStringList english;
    for (QString text : texts) {
        // "&Копировать\tCtrl+C" becomes "Копировать": the part after the tab names keys, and the
        // ampersand only marks the mnemonic. The prefix "Exe " is let through for the filter "Exe
        // файлы".
        text = text.section('\t', 0, 0).remove('&'); // not the shortcut's key names
        if (text.contains(QRegularExpression("[A-Za-z]")) && !text.startsWith("Exe "))
            english << text;
    }
    QVERIFY2(english.isEmpty(), qPrintable(english.join(", ")));
}

void TestDialog::fileAddressesAreLocalPaths_data() {
    QTest::addColumn<QStringList>("names"); // files made in the test folder
    QTest::addColumn<QString>("typed");     // %1, %2: their folder as a URL path
    QTest::newRow("plain") << QStringList{"plain.exe"} << "file://%1/plain.exe";
    QTest::newRow("percent-encoded space and Cyrillic")
        << QStringList{"мой файл.exe"}
        << "file://%1/%D0%BC%D0%BE%D0%B9%20%D1%84%D0%B0%D0%B9%D0%BB.exe";
    QTest::newRow("localhost") << QStringList{"local.exe"} << "file://localhost%1/local.exe";
    QTest::newRow("with a line break after it")
        << QStringList{"copied.exe"} << "file://%1/copied.exe\n";
    QTest::newRow("two on their own lines")
        << QStringList{"first.exe", "second.exe"} << "file://%1/first.exe\r\nfile://%1/second.exe";
}

// Each row's files are created first, then their address is typed. The dialog must close, give
// back the files as local paths in the typed order, and the pane must name the first of them with
// no box shown.
void TestDialog::fileAddressesAreLocalPaths() {
    QFETCH(QStringList, names);
    QFETCH(QString, typed);
    QTemporaryDir folder;
    QStringList paths;
    for (const QString& name : names)
        paths << QString::fromStdString(WriteFile(folder, name, "MZ"));
    // For a folder /tmp/x the encoded form without its scheme is "///tmp/x", and dropping two
    // characters leaves "/tmp/x". arg() fills the lowest numbered marker, so %1 is replaced and a
    // later %20 stays as it is.
    const QString address =
        typed.arg(QString::fromLatin1(QUrl::fromLocalFile(folder.path())
                                          .toEncoded(QUrl::RemoveScheme)
                                          .mid(2))); // the path part, as a file manager encodes it
    auto stayedUp = std::make_shared<bool>(false);
    auto done = AnswerDialogOrCancel(address, stayedUp);
    auto refused = DismissBox(); // should the path not name the file
    form->Button3->click();
    QVERIFY(*done);
    QVERIFY(!*stayedUp);
    QCOMPARE(form->OpenDialog().selectedFiles(), paths);
    QCOMPARE(form->RichEdit1->toPlainText().split('\n').value(0), "Выбрали файл - " + paths[0]);
    QVERIFY(!*refused);
}

void TestDialog::typedNameIsTheNameInspected_data() {
    QTest::addColumn<QString>("typed");  // %1: the test folder as a URL path
    QTest::addColumn<QString>("chosen"); // in the folder; empty when boxed
    QTest::addColumn<QString>("box");    // %1: the folder; empty when none
    // The row with a box first: a waiter for a box that never came stays
    // about for a while.
    QTest::newRow("an address with a NUL byte")
        << "file://%1/a.exe%00other.exe"
        << ""
        << "ReadDosHeader.Ошибка открытия файла %1/a.exe\u2400other.exe\n"
           "Причина: в имени файла есть нулевой байт";
    QTest::newRow("a name beginning with file:") << "file:a.exe"
                                                 << "file:a.exe"
                                                 << "";
}

// Rows with a chosen name end at the return below; the other row goes on to check the box. In both
// cases the dialog has to close by itself.
void TestDialog::typedNameIsTheNameInspected() {
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QFETCH(QString, box);
    QTemporaryDir folder;
    // The same header in both, so that only the name tells them apart.
    WriteFile(folder, "a.exe", MzHeader(0x40, 0x80), 512);
    // Both a.exe and file:a.exe exist, and other.exe too, so a name that was wrongly shortened
    // would still open a file. Only the path shown in the pane and the label gives that away.
    WriteFile(folder, "file:a.exe", MzHeader(0x40, 0x80), 512);
    WriteFile(folder, "other.exe", MzHeader(0x40, 0x80), 512);
    form->OpenDialog().setDirectory(folder.path());
    const QString address = QString::fromLatin1(
        QUrl::fromLocalFile(folder.path()).toEncoded(QUrl::RemoveScheme).mid(2));
    auto stayedUp = std::make_shared<bool>(false);
    // replace() changes the text %1 and nothing else. arg() reads a percent sign with digits as a
    // marker, and one address holds %00.
    auto done = AnswerDialogOrCancel(QString(typed).replace("%1", address), stayedUp);
    QString boxText;
    auto boxed = WhenModal<QMessageBox>([&](QMessageBox* shown) {
        boxText = shown->text() + "\n" + shown->informativeText();
        shown->button(QMessageBox::Ok)->click();
    });
    form->Button3->click();
    QVERIFY(*done);
    const QStringList lines = form->RichEdit1->toPlainText().split('\n');
    QVERIFY(!*stayedUp);
    if (!chosen.isEmpty()) {
        QCOMPARE(lines.value(0), "Выбрали файл - " + folder.filePath(chosen));
        QCOMPARE(form->LabelInputFile->text(), folder.filePath(chosen));
        QVERIFY(!*boxed);
        return;
    }
    QVERIFY2(*boxed, qPrintable(lines.join(" | ")));
    QCOMPARE(boxText.trimmed(), box.arg(folder.path()));
    // The NUL is shown as the visible symbol U+2400, so the whole name can be read and is not cut
    // off at the zero byte.
    QCOMPARE(lines.value(0), "Выбрали файл - " + folder.path() + "/a.exe\u2400other.exe");
    QCOMPARE(lines.value(1), QString("Ошибка ReadDosHeader"));
    // Just the chosen line and the error line: no header was reported, though a.exe has a good
    // one.
    QCOMPARE(lines.size(), 2);
}

void TestDialog::listingOpensNoFile_data() {
    QTest::addColumn<bool>("startsThere");
    QTest::newRow("folder the dialog opens in") << true;
    QTest::newRow("folder navigated to") << false;
}

// Reading a file moves its access time, so each file gets an old one, the dialog lists the folder,
// and the times must be unchanged afterwards. A control file read on purpose shows first whether
// the file system would record it.
void TestDialog::listingOpensNoFile() {
    QFETCH(bool, startsThere);
    QTemporaryDir folder;
    const QStringList names = {"program", "script", "data", "picture.unknownext", "sample.exe"};
    WriteFile(folder, "program", MzHeader(0x40, 0x80), 512);
    WriteFile(folder, "script", "#!/bin/sh\n");
    WriteFile(folder, "data", QByteArray(300, '\x01'));
    WriteFile(folder, "picture.unknownext", QByteArray("\x89PNG\r\n\x1a\n", 8), 64);
    WriteFile(folder, "sample.exe", "MZ");
    // In the past, so that a relatime mount would update them on a read.
    const time_t past = QDateTime::currentSecsSinceEpoch() - 3 * 24 * 3600;
    for (const QString& name : names)
        QVERIFY(SetTimes(folder.filePath(name), past, past));

    // The check can only see a read where the file system records reads.
    const QString control = QString::fromStdString(WriteFile(dir, "control", "x"));
    QVERIFY(SetTimes(control, past, past));
    {
        QFile file(control);
        QVERIFY(file.open(QIODevice::ReadOnly));
        file.read(1);
    }
    // Where the deliberate read left no trace, the files below would look untouched whatever the
    // dialog did, so the test is skipped, not passed.
    if (AccessTime(control) == past)
        QSKIP("this file system does not record access times");

    const QString before = QDir::currentPath();
    if (startsThere) {
        // A fresh window whose dialog opens in the working folder.
        cleanup();
        // The order matters: the old window goes first, then the working folder changes, then the
        // new window is built, since its dialog takes the working folder as its starting place.
        QVERIFY(QDir::setCurrent(folder.path()));
        init();
    } else {
        form->OpenDialog().setDirectory(folder.path());
    }
    std::map<QString, ListedEntry> entries;
    auto done = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        dialog->selectNameFilter("Все файлы (*)");
        entries = ListedEntries(dialog, folder.path(), names.size());
        QTest::qWait(200); // anything still queued for the list
        dialog->reject();
    });
    form->Button3->click();
    // Put back before the checks, because a failing one returns at once and would leave later
    // tests in a folder about to be deleted.
    QDir::setCurrent(before);
    QVERIFY(*done);
    QCOMPARE(int(entries.size()), int(names.size()));
    for (const QString& name : names)
        QVERIFY2(AccessTime(folder.filePath(name)) == past, qPrintable(name));
}

void TestDialog::noSettingsReadOrWritten() {
    // What an earlier run of Qt's dialog would have left, where it would look.
    QTemporaryDir elsewhere;
    // Both places take the same folder, and the view mode differs from the one expected below, so
    // a dialog that read this would show it in its history, its starting folder or its view.
    const QString earlier = QString("[FileDialog]\nhistory=file://%1\nlastVisited=file://%1\n"
                                    "viewMode=List\nqtVersion=6.4.2\n")
                                .arg(elsewhere.path());
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QVERIFY(config.startsWith(home->path())); // never the developer's own
    for (const QString& folder : {config, home->filePath(".config")}) {
        QVERIFY(QDir().mkpath(folder));
        // The file is closed at the end of each turn, so its content and time are settled before
        // the snapshot is taken.
        QFile file(folder + "/QtProject.conf");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier.toUtf8());
    }
    const QStringList before = Snapshot(home->path());

    // A fresh dialog: opened, navigated, closed, destroyed with its window.
    cleanup();
    // The new window is built only after the settings are in place; the one made by the runner's
    // own init() came too early to have seen them.
    init();
    QTemporaryDir other;
    // Starts as the value planted in the settings, so the final comparison fails too if the lambda
    // never ran.
    QFileDialog::ViewMode mode = QFileDialog::List;
    QString startedIn;
    QStringList history;
    auto done = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        mode = dialog->viewMode();
        startedIn = dialog->directory().absolutePath();
        history = dialog->history();
        QApplication::setActiveWindow(dialog);
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        name->setFocus();
        name->setText(other.path());
        QTest::keyClick(name, Qt::Key_Return); // into the other folder
        QTest::qWait(100);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    form->Button3->click();
    QVERIFY(*done);
    // Read while the window still exists: it shows that the typed folder was really entered, so
    // there was something worth remembering.
    QCOMPARE(form->OpenDialog().directory().absolutePath(), other.path());
    // QFileDialog saves its settings when it is destroyed, so the window has to go before the
    // second snapshot.
    cleanup();

    QCOMPARE(mode, QFileDialog::Detail);
    QCOMPARE(startedIn, QDir::currentPath());
    QVERIFY2(!history.join(' ').contains(elsewhere.path()), qPrintable(history.join(' ')));
    QCOMPARE(Snapshot(home->path()), before);
}

// The environment is prepared in full before the QApplication is built. The temporary folders are
// declared ahead of it, so they are removed only after it is gone.
int main(int argc, char* argv[]) {
    // Qt writes its settings under HOME: a temporary one, made before the
    // application object, which takes its paths at start.
    QTemporaryDir temporaryHome;
    home = &temporaryHome;
    qputenv("HOME", temporaryHome.path().toLocal8Bit());
    // This variable would take precedence over HOME and lead to the real settings.
    qunsetenv("XDG_CONFIG_HOME");
    QStandardPaths::setTestModeEnabled(true);
    // A screen with room for the dialog's full size.
    QTemporaryDir screen;
    // Only the bare name is extended; a value that already carries options, or another platform,
    // is left as it is. Without the file the offscreen screen could be too small for a dialog of
    // at least 800 by 500.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        QFile config(screen.filePath("screen.json"));
        if (!config.open(QIODevice::WriteOnly))
            return 1;
        config.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1280,
                         "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        // Closed first, so that the description is on disk by the time the platform plugin reads
        // it.
        config.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.fileName()).toLocal8Bit());
    }
    QApplication application(argc, argv);
    TestDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialog.moc"

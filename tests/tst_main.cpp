// The window, driven through its real dialog and boxes on the offscreen
// platform.

#include "Application.h"
#include "Fixtures.h"
#include "Main.h"
#include "ModalDriver.h"
#include "Report.h"
#include "StartUp.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace fixtures;

namespace {

// The verdict lines as the user reads them.
const QString kNotExecutableVerdict = QStringLiteral("Это не *.exe файл");
// The verdicts are compared letter for letter, so their spacing is part of the rule: no space
// after the comma here, and two spaces on each side of "Win" in the next one.
const QString kDosVerdict = QStringLiteral("Скорее всего,это DOS *.exe файл");
const QString kWindowsVerdict = QStringLiteral("Вероятно это  Win  *.exe файл");

// An empty pane gives a list with one empty string, not an empty list, so tests for an empty pane
// compare the whole text instead.
QStringList PaneLinesOf(const TForm1& form) {
    return form.RichEdit1->toPlainText().split('\n');
}

// The removal happens inside the second open, the length measurement's.
int opensBeforeRemoval = 0;
// Global, as is the counter above, because the table of system calls takes a plain function
// pointer, which cannot carry captured values.
std::string removeOnOpen;
int RemovingOpen(const char* path, int flags) {
    // Set to 1, the counter lets the first open pass (1, becomes 0), and the second finds 0 and
    // removes the file just before opening it. After that it is negative and nothing more is
    // removed.
    if (opensBeforeRemoval-- == 0)
        ::unlink(removeOnOpen.c_str());
    // Goes to the default table, not to mz::Sys(), whose open now points back at this function.
    return mz::DefaultSystemCalls().open(path, flags);
}

} // namespace

// Every test and data row gets a new window from init(), so the pane starts empty and the dialog
// has its first settings. Files written to dir stay for the whole run, which is why the tests give
// them different names. Most tests set up a waiter, click or drop, then compare the pane line by
// line.
class TestMain : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startUpState();
    void layoutFollowsResize_data();
    void layoutFollowsResize();
    void tabOrderAndFirstFocus();
    void fontsKeepTheColumns();
    void russianQtTexts();
    void dialogSettings();
    void exeFilterIgnoresCase();
    void cancellingTwice();
    void choosingAnExecutable();
    void labelShowsPathsAsText();
    void readOnlyFileBoxComesFirst();
    void typedMissingFile();
    void clearingStartsAfresh();
    void typedTextStays();
    void fileRemovedBeforeMeasuring();
    void manyInspectionsThenClear();
    void droppedFilesAreInspected_data();
    void droppedFilesAreInspected();
    void refusedDrops_data();
    void refusedDrops();
    void dropsWithFoldersAndOddNames_data();
    void dropsWithFoldersAndOddNames();
    void manyDroppedFilesAsChosenOneByOne();
    void cancelledDropCountsTheRest_data();
    void cancelledDropCountsTheRest();
    void dropsAndClicksWaitTheirTurn();
    void silencedDropBoxes();
    void singleFileBoxHasNoCheckBox_data();
    void singleFileBoxHasNoCheckBox();
    void overlayLowerFileIsNotCopiedUp();
    void nonUtf8NamesByTheirBytes();
    void undoLeavesReports_data();
    void undoLeavesReports();
    void reportsLeaveTheUsersSelection_data();
    void reportsLeaveTheUsersSelection();
    void accessibleNames_data();
    void accessibleNames();
    void wholeJobFromTheKeyboard();
    void namedFilesAsADrop();
    void programsCommandLine_data();
    void programsCommandLine();

private:
    // Form1 holds the same address from init() to cleanup().
    std::unique_ptr<TForm1> form;
    QTemporaryDir dir;
};

// Test mode comes first, so that any settings path asked for during the set-up already leads away
// from the user's own.
void TestMain::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    SetUpApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    QVERIFY(dir.isValid());
}

// The global is set before the window is shown, so that code running on showing finds it.
void TestMain::init() {
    form = std::make_unique<TForm1>();
    Form1 = form.get();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TestMain::cleanup() {
    // Cleared first, so that the global does not outlive the window.
    Form1 = nullptr;
    form.reset();
}

void TestMain::startUpState() {
    QCOMPARE(form->windowTitle(), QString("Form1"));
    QCOMPARE(form->size(), QSize(496, 392));
    // Where it fits, as designed; Wayland leaves a window's place to the
    // compositor, and a program cannot ask for one.
    if (!QGuiApplication::platformName().startsWith("wayland"))
        QCOMPARE(form->pos(), QPoint(189, 103));
    QCOMPARE(form->RichEdit1->toPlainText(), QString());
    QCOMPARE(form->LabelInputFile->text(), QString());
    QCOMPARE(form->Button3->text(), QString("Выбор файла"));
    QCOMPARE(form->Button4->text(), QString("Очистка"));
    QCOMPARE(form->Button3->geometry(), QRect(16, 24, 81, 25));
    QCOMPARE(form->Button4->geometry(), QRect(120, 24, 81, 25));
    QCOMPARE(form->LabelInputFile->pos(), QPoint(16, 72));
    // The pane can be typed in: typedTextStays and undoLeavesReports rest on that.
    QVERIFY(!form->RichEdit1->isReadOnly());
    QCOMPARE(form->RichEdit1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(form->RichEdit1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!QApplication::windowIcon().isNull());
    QVERIFY(QApplication::windowIcon().availableSizes().contains(QSize(256, 256)));
}

void TestMain::layoutFollowsResize_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("as designed") << QSize(496, 392);
    QTest::newRow("larger") << QSize(900, 700);
    QTest::newRow("smaller") << QSize(300, 200);
}

// The upper panel keeps its height of 97 and the lower one takes the rest, with the pane one pixel
// inside it on each side. At 496 by 392 the lower panel is 496 by 295 and the pane 494 by 293. The
// buttons do not move.
void TestMain::layoutFollowsResize() {
    QFETCH(QSize, size);
    form->resize(size);
    // The new size may arrive only after some events, so it is waited for. The geometries below
    // are compared at once and need it in place.
    QTRY_COMPARE(form->size(), size);
    QCOMPARE(form->Panel1->geometry(), QRect(0, 0, size.width(), 97));
    QCOMPARE(form->Panel2->geometry(), QRect(0, 97, size.width(), size.height() - 97));
    QCOMPARE(form->RichEdit1->geometry(), QRect(1, 1, size.width() - 2, size.height() - 97 - 2));
    QCOMPARE(form->Button3->geometry(), QRect(16, 24, 81, 25));
    QCOMPARE(form->Button4->geometry(), QRect(120, 24, 81, 25));
}

// Three presses of Tab go round the whole window and back to the first button. Tab in the pane
// must therefore move the focus and not put a tab into the text.
void TestMain::tabOrderAndFirstFocus() {
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(QApplication::focusWidget(), form->Button3);
    const QWidget* expected[] = {form->Button4, form->RichEdit1, form->Button3};
    for (const QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void TestMain::fontsKeepTheColumns() {
    const QFontInfo pane(form->RichEdit1->font());
    QVERIFY2(pane.fixedPitch(), qPrintable(pane.family()));
    QCOMPARE(form->RichEdit1->font().pointSize(), 8);
    QCOMPARE(form->font().pointSize(), 8);
    // The field names line up only if every character has the same width. The first pair are two
    // labels of 13 characters each; the second sets wide letters against narrow ones, which a
    // proportional font could not make equal.
    const QFontMetrics metrics(form->RichEdit1->font());
    QCOMPARE(metrics.horizontalAdvance("e_magic    = "),
             metrics.horizontalAdvance("_lfanew    = "));
    QCOMPARE(metrics.horizontalAdvance("Wi"), metrics.horizontalAdvance("ll"));
}

void TestMain::russianQtTexts() {
    std::unique_ptr<QMenu> menu(form->RichEdit1->createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();
    QVERIFY2(texts.join(' ').contains("Копировать"), qPrintable(texts.join(' ')));

    QString cancelText;
    auto done = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
        cancelText = buttons->button(QDialogButtonBox::Cancel)->text();
        buttons->button(QDialogButtonBox::Cancel)->click();
    });
    form->Button3->click();
    QVERIFY(*done);
    // The ampersand marks the mnemonic and is not part of the word the user sees.
    QCOMPARE(cancelText.remove('&'), QString("Отмена"));
}

void TestMain::dialogSettings() {
    QFileDialog* dialog = &form->OpenDialog();
    QCOMPARE(dialog->windowTitle(), QString("Диалог выбора файла"));
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    // AnyFile lets the user type a name that does not exist, and the reader then reports it:
    // typedMissingFile needs the dialog to accept such a name.
    QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
    QCOMPARE(dialog->nameFilters(), QStringList({"Exe файлы (*.exe)", "Все файлы (*)"}));
    // Shown without its pattern, as "Exe файлы".
    QCOMPARE(dialog->selectedNameFilter(), QString("Exe файлы"));
    QCOMPARE(dialog->directory().absolutePath(), QDir::currentPath());
}

// Four files, three of them with the extension in different case. The filter pattern is written in
// lower case, so a match by case would leave just a.exe.
void TestMain::exeFilterIgnoresCase() {
    QTemporaryDir folder;
    for (const char* name : {"a.exe", "B.EXE", "c.Exe", "d.txt"})
        WriteFile(folder, name, "MZ");
    form->OpenDialog().setDirectory(folder.path());
    QStringList shown;
    auto done = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        auto* view = dialog->findChild<QListView*>("listView");
        // The folder is listed in the background, so the count is waited for before the rows are
        // read.
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 3);
        for (int row = 0; row < 3; ++row)
            shown << view->model()->index(row, 0, view->rootIndex()).data().toString();
        dialog->reject();
    });
    form->Button3->click();
    QVERIFY(*done);
    // Sorting goes by character code, where capitals come before small letters, hence B.EXE ahead
    // of a.exe.
    shown.sort();
    QCOMPARE(shown, QStringList({"B.EXE", "a.exe", "c.Exe"}));
}

// An empty answer cancels the dialog. Each cancel adds its own line to the pane, while the label
// keeps the last path: the text planted here must survive both rounds.
void TestMain::cancellingTwice() {
    form->LabelInputFile->setText("прежний.exe");
    for (int i = 0; i < 2; ++i) {
        auto done = AnswerDialog(QString());
        form->Button3->click();
        QVERIFY(*done);
    }
    QCOMPARE(PaneLinesOf(*form), QStringList({"Файл не выбрали", "Файл не выбрали"}));
    QCOMPARE(form->LabelInputFile->text(), QString("прежний.exe"));
}

// The report of a Windows file has 26 lines: the chosen path at 0, the header fields at 1 to 21, a
// blank line, the length at 23 and the verdict at 25.
void TestMain::choosingAnExecutable() {
    const std::string path = WriteFile(dir, "app.exe", MzHeader(0x40, 0x80), 4096);
    const QString qpath = QString::fromStdString(path);
    auto done = AnswerDialog(qpath);
    form->Button3->click();
    QVERIFY(*done);

    const QStringList lines = PaneLinesOf(*form);
    QCOMPARE(lines.size(), 26);
    QCOMPARE(lines[0], "Выбрали файл - " + qpath);
    // The bytes "MZ" are 4D 5A in the file and are read as a little-endian word, so the report
    // shows 5A4D.
    QCOMPARE(lines[1], QString("e_magic    = 5A4D"));
    QCOMPARE(lines[21], QString("_lfanew    = 00000080"));
    QCOMPARE(lines[23], QString("Длина файла = 4096"));
    QCOMPARE(lines[25], kWindowsVerdict);
    QCOMPARE(form->LabelInputFile->text(), qpath);
    QCOMPARE(form->LabelInputFile->toolTip(), qpath); // the panel may cut the label short
    // The label must be wide enough for the whole path by itself; the panel may still hide the end
    // of it, for which there is the tooltip.
    QVERIFY(form->LabelInputFile->width() >=
            form->LabelInputFile->fontMetrics().horizontalAdvance(qpath));
}

// The name is full of characters that rich text would take as markup and that a label could take
// as a mnemonic. Plain text format keeps the path readable as it is on disk.
void TestMain::labelShowsPathsAsText() {
    const QString odd = dir.filePath("<b>жирный</b> & &amp;");
    auto dismissed = DismissBox(); // a missing file: the reader's box comes up
    // Goes straight to the inspection without the dialog. The call returns only after the box is
    // closed, so the waiter above has to be there first.
    form->InspectChosenFile(odd);
    QVERIFY(*dismissed);
    QCOMPARE(form->LabelInputFile->textFormat(), Qt::PlainText);
    QCOMPARE(form->LabelInputFile->text(), odd);
}

// The order seen by the user is: chosen line, box, error line. It is checked from within the box,
// by reading the pane while the box is still up.
void TestMain::readOnlyFileBoxComesFirst() {
    const std::string path = WriteFile(dir, "<b>только & чтение.exe", MzHeader(0x40, 0x40), 512);
    QVERIFY(::chmod(path.c_str(), 0444) == 0);
    const QString qpath = QString::fromStdString(path);
    QString boxText;
    // The starting values are the failing ones, so that the checks cannot pass if the lambda never
    // ran; the same goes for the text format.
    bool paneHadErrorLine = true;
    bool paneHadChosenLine = false;
    Qt::TextFormat format = Qt::AutoText;
    auto answered = AnswerDialog(qpath);
    auto dismissed = WhenModal<QMessageBox>([&](QMessageBox* box) {
        boxText = box->text();
        format = box->textFormat();
        paneHadErrorLine = form->RichEdit1->toPlainText().contains("Ошибка ReadDosHeader");
        paneHadChosenLine =
            form->RichEdit1->document()->lastBlock().text() == "Выбрали файл - " + qpath;
        box->button(QMessageBox::Ok)->click();
    });
    form->Button3->click();
    QVERIFY(*answered);
    QVERIFY(*dismissed);

    QCOMPARE(boxText, "ReadDosHeader.Ошибка открытия файла " + qpath);
    QCOMPARE(format, Qt::PlainText);
    QVERIFY(!paneHadErrorLine);
    QVERIFY(paneHadChosenLine);
    QCOMPARE(PaneLinesOf(*form), QStringList({"Выбрали файл - " + qpath, "Ошибка ReadDosHeader"}));
    QCOMPARE(form->LabelInputFile->text(), qpath);
}

void TestMain::typedMissingFile() {
    const QString typed = dir.filePath("нет такого файла.exe");
    QString boxText;
    auto answered = AnswerDialog(typed);
    auto dismissed = DismissBox(&boxText);
    form->Button3->click();
    QVERIFY(*answered);
    QVERIFY(*dismissed);
    QCOMPARE(boxText, "ReadDosHeader.Ошибка открытия файла " + typed);
    QCOMPARE(PaneLinesOf(*form), QStringList({"Выбрали файл - " + typed, "Ошибка ReadDosHeader"}));
    // Trying to open the missing file must not have created it.
    QVERIFY(!QFileInfo::exists(typed));
}

void TestMain::clearingStartsAfresh() {
    const QString first = QString::fromStdString(WriteFile(dir, "first.exe", "MZ"));
    const QString second = QString::fromStdString(WriteFile(dir, "second.exe", "ZM"));
    auto done = AnswerDialog(first);
    form->Button3->click();
    QVERIFY(*done);
    // 24 lines: the path, 21 fields, a blank line and the verdict. There is no length here, as
    // that is measured only for files that get the longer report.
    QCOMPARE(PaneLinesOf(*form).size(), 24);

    form->Button4->click();
    QCOMPARE(form->RichEdit1->toPlainText(), QString());
    QCOMPARE(form->LabelInputFile->text(), QString());
    QCOMPARE(form->LabelInputFile->toolTip(), QString());

    done = AnswerDialog(second);
    form->Button3->click();
    QVERIFY(*done);
    const QStringList lines = PaneLinesOf(*form);
    // Again 24 and not 25: after clearing, the new report starts on the pane's first line and
    // leaves no empty one above it.
    QCOMPARE(lines.size(), 24);
    QCOMPARE(lines.first(), "Выбрали файл - " + second);
    QCOMPARE(lines.last(), kNotExecutableVerdict);
}

// The user's own line is kept and the report begins on a line of its own, so the total is 1 + 24 =
// 25.
void TestMain::typedTextStays() {
    form->RichEdit1->setFocus();
    // keyClicks takes Latin-1 only; a Russian user types Cyrillic.
    for (const QChar letter : QString("моя заметка"))
        QTest::sendKeyEvent(QTest::Click, form->RichEdit1, Qt::Key_unknown, QString(letter),
                            Qt::NoModifier);
    const QString path = QString::fromStdString(WriteFile(dir, "note.exe", "MZ"));
    auto done = AnswerDialog(path);
    form->Button3->click();
    QVERIFY(*done);
    const QStringList lines = PaneLinesOf(*form);
    QCOMPARE(lines.size(), 25);
    QCOMPARE(lines[0], QString("моя заметка"));
    QCOMPARE(lines[1], "Выбрали файл - " + path);
    QCOMPARE(lines.last(), kDosVerdict);
}

// The header is read through the first open and the length through a second one. The file vanishes
// between them, so the fields are already in the pane when the box comes up.
void TestMain::fileRemovedBeforeMeasuring() {
    removeOnOpen = WriteFile(dir, "vanishing.exe", MzHeader(0x40, 0x40), 512);
    const QString path = QString::fromStdString(removeOnOpen);
    QString boxText;
    QString reasonText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    {
        // The guard puts the system calls back at the end of this block, before the second
        // inspection, which needs a working open.
        SystemCallsGuard guard;
        mz::Sys().open = &RemovingOpen;
        opensBeforeRemoval = 1;
        auto answered = AnswerDialog(path);
        auto dismissed = WhenModal<QMessageBox>([&](QMessageBox* box) {
            boxText = box->text();
            reasonText = box->informativeText();
            icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        });
        form->Button3->click();
        QVERIFY(*answered);
        QVERIFY(*dismissed);
    }
    QCOMPARE(boxText, "Ошибка ввода-вывода 2 при обращении к файлу " + path);
    QCOMPARE(reasonText, QString("Причина: файл не найден"));
    QCOMPARE(icon, QMessageBox::Critical);
    QStringList lines = PaneLinesOf(*form);
    // The path, 21 fields and an empty line remain from the interrupted report: there is neither a
    // length nor a verdict. The empty line is kept, so the next report starts at index 23 and the
    // total becomes 47.
    QCOMPARE(lines.size(), 23);
    QCOMPARE(lines[21], QString("_lfanew    = 00000040"));
    QCOMPARE(lines[22], QString());

    // The window goes on as before.
    const QString next = QString::fromStdString(WriteFile(dir, "next.exe", "MZ"));
    auto done = AnswerDialog(next);
    form->Button3->click();
    QVERIFY(*done);
    lines = PaneLinesOf(*form);
    QCOMPARE(lines.size(), 23 + 24);
    QCOMPARE(lines[23], "Выбрали файл - " + next);
    QCOMPARE(lines.last(), kDosVerdict);
}

namespace {
// The second field of statm is the resident size in pages. With pages of 4096 bytes, 5000 pages
// are 20000 KiB. Gives -1 when the file cannot be opened.
long ResidentKiB() {
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}
} // namespace

void TestMain::manyInspectionsThenClear() {
    const QStringList files = {
        QString::fromStdString(WriteFile(dir, "many-win.exe", MzHeader(0x40, 0x80), 4096)),
        QString::fromStdString(WriteFile(dir, "many-dos.exe", "MZ")),
        QString::fromStdString(WriteFile(dir, "many-text.txt", "plain text")),
    };
    // One full round before measuring, so that what is allocated once, on the first report, is
    // already part of the starting figure.
    form->InspectChosenFile(files[0]);
    form->Button4->click();
    QCoreApplication::processEvents();
    // Hands free heap memory back to the system, so that the starting figure is not too high and
    // does not hide later growth.
    malloc_trim(0);
    const long before = ResidentKiB();

    constexpr int kInspections = 10000;
    for (int i = 0; i < kInspections; ++i) {
        form->InspectChosenFile(files[i % files.size()]);
        // Events are let through every 500 files only: enough for the window to lay out and scroll
        // its text, without slowing the loop at each file.
        if (i % 500 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    const int blocks = form->RichEdit1->document()->blockCount();
    const QScrollBar* bar = form->RichEdit1->verticalScrollBar();
    // Needed for the next check to mean anything: with nothing to scroll, value and maximum would
    // both be 0.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum()); // the newest lines stay in view
    const long peak = ResidentKiB();

    form->Button4->click(); // gives the memory back itself
    QCoreApplication::processEvents();
    // Read without trimming the heap here, since giving memory back is the clear button's task. Up
    // to 5120 KiB over the starting figure is allowed for.
    const long after = ResidentKiB();
    qInfo("resident memory: %ld KiB before, %ld KiB after %d inspections, %ld KiB after clearing",
          before, peak, kInspections, after);

    // 3,334 full reports of 26 lines and 6,666 short ones of 24.
    QCOMPARE(blocks, 3334 * 26 + 6666 * 24);
    QCOMPARE(form->RichEdit1->toPlainText(), QString());
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizers keep freed memory in quarantine, so only a plain build
    // can tell whether clearing gives the memory back.
    QVERIFY2(after - before < 5 * 1024, "clearing the pane must give its memory back");
#endif
}

namespace {

// Delivers a drag and a drop at `pos` the way Qt's window does: to the widget
// under the cursor, or the nearest ancestor of it that takes drops.
struct DragResult {
    // Both stay false when no widget under the cursor takes drops. A refused enter leaves
    // dropAccepted false because no drop is sent.
    bool enterAccepted = false;
    bool dropAccepted = false;
};

// Sends the enter, move and drop events in the order Qt does, each only if the drag is still
// welcome. sendEvent is synchronous, so on return the widget has handled the drop, though work it
// has put off may still be waiting in the event loop.
DragResult DragAndDrop(QWidget& window, QPoint pos, QMimeData& data) {
    QWidget* target = window.childAt(pos);
    // Climbs from the innermost child to the first widget that accepts drops, and stops at the
    // window. childAt() gives null where there is no child, and then nothing is sent.
    while (target && !target->acceptDrops() && target != &window)
        target = target->parentWidget();
    if (!target || !target->acceptDrops())
        return {};
    // Drop events carry positions in the receiving widget's own coordinates, not the window's.
    const QPointF local = target->mapFrom(&window, pos);
    DragResult result;
    QDragEnterEvent enter(local.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    result.enterAccepted = enter.isAccepted();
    // A drag that was refused on entering cannot be dropped, so neither move nor drop is sent.
    if (!result.enterAccepted)
        return result;
    QDragMoveEvent move(local.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    result.dropAccepted = drop.isAccepted();
    return result;
}

QList<QUrl> LocalUrls(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    return urls;
}

} // namespace

// The upper panel is 97 pixels high, so a point at height 250 lies in the pane. The point (300,
// 40) is on the panel, to the right of the second button, which ends at 201.
void TestMain::droppedFilesAreInspected_data() {
    QTest::addColumn<QPoint>("where");
    QTest::addColumn<int>("files");
    QTest::newRow("one file on the pane") << QPoint(250, 250) << 1;
    QTest::newRow("two files on the pane") << QPoint(250, 250) << 2;
    QTest::newRow("two files on the button panel") << QPoint(300, 40) << 2;
}

void TestMain::droppedFilesAreInspected() {
    QFETCH(QPoint, where);
    QFETCH(int, files);
    const QStringList paths = {
        QString::fromStdString(WriteFile(dir, "dropped win.exe", MzHeader(0x40, 0x80), 4096)),
        QString::fromStdString(WriteFile(dir, "dropped dos.exe", "MZ")),
    };
    QMimeData data;
    data.setUrls(LocalUrls(paths.mid(0, files)));
    const DragResult result = DragAndDrop(*form, where, data);
    QVERIFY(result.enterAccepted);
    QVERIFY(result.dropAccepted);
    // The drop only queues the files. Inspecting them at once could bring up a modal box while the
    // program that was dragged from still waits for an answer.
    QCOMPARE(form->RichEdit1->toPlainText(), QString()); // not while the drag is on
    QTRY_VERIFY(!form->RichEdit1->toPlainText().isEmpty());

    const QStringList lines = PaneLinesOf(*form);
    // One report of 26 lines, or that followed by one of 24 with no gap between, so the second
    // path is found at index 26.
    QCOMPARE(lines.size(), files == 1 ? 26 : 26 + 24);
    QCOMPARE(lines[0], "Выбрали файл - " + paths[0]);
    QCOMPARE(lines[25], kWindowsVerdict);
    if (files == 2) {
        QCOMPARE(lines[26], "Выбрали файл - " + paths[1]);
        QCOMPARE(lines.last(), kDosVerdict);
    }
    // The label follows each file in turn and so ends on the last one dropped.
    QCOMPARE(form->LabelInputFile->text(), paths[files - 1]);
}

// The mixed case matters most: one address that is not a local file is enough to refuse the whole
// drop, the good file included.
void TestMain::refusedDrops_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QPoint>("where");
    for (const char* kind : {"web address", "plain text", "file and web address"}) {
        QTest::addRow("%s on the pane", kind) << QString(kind) << QPoint(250, 250);
        QTest::addRow("%s on the button panel", kind) << QString(kind) << QPoint(300, 40);
    }
}

void TestMain::refusedDrops() {
    QFETCH(QString, kind);
    QFETCH(QPoint, where);
    const QString file = QString::fromStdString(WriteFile(dir, "drop.exe", "MZ"));
    QMimeData data;
    if (kind == "web address")
        data.setUrls({QUrl("https://example.org/setup.exe")});
    else if (kind == "plain text")
        data.setText("e_magic    = 5A4D");
    else
        data.setUrls({QUrl::fromLocalFile(file), QUrl("https://example.org/setup.exe")});
    // Planted so that a change can be noticed: an empty label would look the same before and
    // after.
    form->LabelInputFile->setText("прежний.exe");

    const DragResult result = DragAndDrop(*form, where, data);
    QVERIFY(!result.enterAccepted);
    // Lets any inspection that was queued in spite of the refusal run before the pane is checked.
    QCoreApplication::processEvents();
    QCOMPARE(form->RichEdit1->toPlainText(), QString());
    QCOMPARE(form->LabelInputFile->text(), QString("прежний.exe"));
}

namespace {

// Gives the paths alone, in the order of the reports. Its size is how the tests tell how many
// files have had their turn.
QStringList ChosenLines(const QStringList& lines) {
    QStringList chosen;
    for (const QString& line : lines)
        if (line.startsWith("Выбрали файл - "))
            chosen << line.mid(QString("Выбрали файл - ").size());
    return chosen;
}

// The report of a file holding just "MZ", as the pane shows it.
QStringList DosReport(const QString& path) {
    // The file has two bytes, and the fields beyond them are reported as zero. That makes 24
    // lines: the path, e_magic, 19 short fields, _lfanew with eight digits, a blank line and the
    // verdict.
    QStringList lines = {"Выбрали файл - " + path, "e_magic    = 5A4D"};
    for (const char* field : {"e_cblp    ", "e_cp      ", "e_crlc    ", "e_cparhdr ", "e_minalloc",
                              "e_maxalloc", "e_ss      ", "e_sp      ", "e_csum    ", "e_ip      ",
                              "e_cs      ", "e_lfarlc  ", "e_ovno    ", "e_res[0]  ", "e_res[1]  ",
                              "e_res[2]  ", "e_res[3]  ", "e_oemid   ", "e_oeminfo "})
        lines << QString(field) + " = 0000";
    lines << "_lfanew    = 00000000"
          << "" << kDosVerdict;
    return lines;
}

// A box as the user saw it.
struct SeenBox {
    QString text;
    QString informative;
    bool checkBox = false;
};

// Dismisses every box while it lives, ticking the check box of the first.
struct BoxRecorder {
    QList<SeenBox> seen;
    bool tickFirst = false;
    QTimer timer;
    // The timer's lambda keeps a pointer to this object, so it has to stay where it was built. The
    // polling ends when it is destroyed, together with the timer.
    explicit BoxRecorder(bool tick) : tickFirst(tick) {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // Looks every 2 milliseconds for a modal message box that is already on screen. Other
            // modal windows, such as the progress dialog, fail the cast and are left alone.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Taken down before the click, which closes the box. The size is then 1 for the first
            // box only, which is how the tick goes to that one alone.
            seen.push_back({box->text(), box->informativeText(), box->checkBox() != nullptr});
            if (box->checkBox() && tickFirst && seen.size() == 1)
                box->checkBox()->setChecked(true);
            box->button(QMessageBox::Ok)->click();
        });
        timer.start(2);
    }
};

} // namespace

void TestMain::dropsWithFoldersAndOddNames_data() {
    QTest::addColumn<QStringList>("items"); // "file", "folder", "nul": what is dropped, in order
    QTest::addColumn<bool>("tick");
    QTest::newRow("a folder alone") << QStringList{"folder"} << false;
    QTest::newRow("files around a folder") << QStringList{"file", "folder", "file"} << false;
    QTest::newRow("two folders, silenced")
        << QStringList{"folder", "file", "folder", "file"} << true;
    QTest::newRow("a NUL in the address") << QStringList{"nul"} << false;
    QTest::newRow("a NUL among files") << QStringList{"file", "nul", "folder"} << false;
}

// A folder is refused by the reader like any file it cannot open, and a name
// that decodes to a NUL byte by the window, each in its turn: the files
// around them are inspected.
void TestMain::dropsWithFoldersAndOddNames() {
    // One walk over the items builds both the dropped list and the pane and boxes expected from
    // it, so the two cannot disagree on the order.
    QFETCH(QStringList, items);
    QFETCH(bool, tick);
    QTemporaryDir folder;
    const QString file = QString::fromStdString(WriteFile(folder, "годный.exe", "MZ"));
    // What the name before the NUL names: a file that must not be reported.
    const QString beforeNul = QString::fromStdString(WriteFile(folder, "a.exe", "MZ"));
    const QString sub = folder.filePath("папка");
    QVERIFY(QDir().mkdir(sub));
    QByteArray list;
    QStringList expected;
    QList<SeenBox> boxes;
    bool silenced = false;
    for (const QString& item : items) {
        // The check box is offered only when more than one item was dropped, since with a single
        // one there are no others to silence.
        const bool several = items.size() > 1;
        if (item == "file") {
            list += QUrl::fromLocalFile(file).toEncoded() + "\r\n";
            expected << DosReport(file);
            continue;
        }
        QString shown, reason;
        if (item == "folder") {
            list += QUrl::fromLocalFile(sub).toEncoded() + "\r\n";
            shown = sub;
            reason = "Причина: это папка, а не файл";
        } else {
            // Put together as text, because a path in a QString could not be turned into this
            // address without losing the point: the encoded zero byte lies in the middle of the
            // name.
            list += QUrl::fromLocalFile(beforeNul).toEncoded() + "%00other.exe\r\n";
            shown = beforeNul + "\u2400other.exe";
            reason = "Причина: в имени файла есть нулевой байт";
        }
        const QString message = "ReadDosHeader.Ошибка открытия файла " + shown;
        expected << "Выбрали файл - " + shown;
        // Once boxes are silenced, the message and the reason that would have been in the box go
        // to the pane instead, between the path and the error line.
        if (silenced)
            expected << message << reason;
        else
            boxes.push_back({message, reason, several});
        // Set after the item itself, so the box that was ticked still counts as shown. For folder,
        // file, folder, file this gives one box and 2 + 24 + 4 + 24 = 54 lines.
        silenced = silenced || (tick && several);
        expected << "Ошибка ReadDosHeader";
    }
    QMimeData data;
    // The list is handed over as raw text/uri-list data, the form in which a file manager supplies
    // it.
    data.setData("text/uri-list", list);
    // Must exist before the event loop turns again, since the first box blocks until somebody
    // presses its button.
    BoxRecorder recorder(tick);
    QVERIFY(DragAndDrop(*form, QPoint(250, 250), data).dropAccepted);
    QTRY_COMPARE(ChosenLines(PaneLinesOf(*form)).size(), items.size());
    QTest::qWait(50); // nothing more comes
    QCOMPARE(PaneLinesOf(*form), expected);
    QCOMPARE(recorder.seen.size(), boxes.size());
    for (int i = 0; i < boxes.size(); ++i) {
        QCOMPARE(recorder.seen[i].text, boxes[i].text);
        QCOMPARE(recorder.seen[i].informative, boxes[i].informative);
        QCOMPARE(recorder.seen[i].checkBox, boxes[i].checkBox);
    }
    // Refused items count as well: the label shows the last item of the drop, with a NUL made
    // visible in the same way as in the pane.
    const QString lastShown = ChosenLines(expected).last();
    QCOMPARE(form->LabelInputFile->text(), lastShown);
}

namespace {

// A read that takes a while, so that a drop of a few hundred files lasts
// long enough to be watched, cancelled or joined.
ssize_t SlowRead(int fd, void* buffer, std::size_t count) {
    ::usleep(2000);
    // Calls the default table and not mz::Sys(), whose read points at this function while the test
    // runs.
    return mz::DefaultSystemCalls().read(fd, buffer, count);
}

// Files of each verdict, and one the reader refuses.
QStringList MixedFiles(const QTemporaryDir& folder, int count) {
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString name = QString("смесь %1.exe").arg(i, 4, 10, QChar('0'));
        // The four kinds take turns, so 240 names give 60 of each. The last kind is a path with no
        // file behind it, and every one of those brings up a box.
        switch (i % 4) {
        case 0:
            paths << QString::fromStdString(WriteFile(folder, name, MzHeader(0x40, 0x80), 4096));
            break;
        case 1:
            paths << QString::fromStdString(WriteFile(folder, name, "MZ"));
            break;
        case 2:
            paths << QString::fromStdString(WriteFile(folder, name, "text"));
            break;
        default:
            paths << folder.filePath(name); // missing: the reader's box
        }
    }
    return paths;
}

// Dismisses every box that comes up while it lives, counting them.
struct BoxCounter {
    int boxes = 0;
    int withCheckBox = 0; // the drop's check box
    QTimer timer;
    BoxCounter() {
        // Works like the recorder above but keeps only the counts. It closes any message box on
        // screen while it lives, so a test that wants to read a box itself must not have one
        // running.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            ++boxes;
            withCheckBox += box->checkBox() != nullptr;
            box->button(QMessageBox::Ok)->click();
        });
        timer.start(2);
    }
};

} // namespace

// The same 240 files go through the window twice, first as one drop and then one by one, and the
// text in the pane has to be identical. Along the way it is checked that the window stayed
// responsive during the drop.
void TestMain::manyDroppedFilesAsChosenOneByOne() {
    QTemporaryDir folder;
    const QStringList paths = MixedFiles(folder, 240);
    SystemCallsGuard guard;
    mz::Sys().read = &SlowRead; // about half a second in all
    BoxCounter boxes;
    // What the pane held at each turn of the window's own event loop (not
    // the loop of a box).
    QList<int> seen;
    QTimer ticks;
    // A timer of zero fires whenever the event loop has nothing else to do, so each number in the
    // list is proof that the loop turned at that point.
    connect(&ticks, &QTimer::timeout, [&] {
        if (!QApplication::activeModalWidget())
            seen << form->RichEdit1->document()->blockCount();
    });
    ticks.start(0);

    QMimeData data;
    data.setUrls(LocalUrls(paths));
    QVERIFY(DragAndDrop(*form, QPoint(250, 250), data).dropAccepted);
    QTRY_COMPARE_WITH_TIMEOUT(ChosenLines(PaneLinesOf(*form)).size(), paths.size(), 60000);
    QTRY_VERIFY(!form->DropProgress());
    // Stopped together with the first round, so that the list describes the drop alone. The box
    // counts are saved here for the same reason, as the counter goes on through the second round.
    ticks.stop();
    const int dropBoxes = boxes.boxes;
    const int dropCheckBoxes = boxes.withCheckBox;
    const QString dropped = form->RichEdit1->toPlainText();

    form->Button4->click();
    for (const QString& path : paths)
        form->InspectChosenFile(path);
    QCOMPARE(dropped, form->RichEdit1->toPlainText());
    // One file in four is missing, so the drop brings 60 boxes and both rounds together 120. The
    // number with a check box stays at 60, because files inspected singly do not offer one.
    QCOMPARE(dropBoxes, paths.size() / 4);
    QCOMPARE(boxes.boxes, 2 * dropBoxes);
    QCOMPARE(dropCheckBoxes, dropBoxes); // a drop of several files: the check box
    QCOMPARE(boxes.withCheckBox, dropBoxes);
    // The loop turned while the drop was half done, and more than once.
    const int all = dropped.count('\n') + 1;
    // An empty document has one block, so only counts strictly between 1 and the final one show a
    // turn in the middle of the work. Three are asked for, as one could be chance.
    const auto between = std::count_if(seen.begin(), seen.end(),
                                       [all](int blocks) { return blocks > 1 && blocks < all; });
    QVERIFY2(between >= 3, qPrintable(QString::number(between)));
}

namespace {

// Where the X server has a window's inside, whatever Qt believes.
QPoint ServerPosition(const QWidget& window) {
    // Asks the server through the xwininfo tool, because Qt's own idea of a window's place is what
    // is being tested. If the tool cannot be run or takes over 5 seconds, the answer is (-1, -1).
    QProcess xwininfo;
    xwininfo.start("xwininfo", {"-id", QString::number(window.winId())});
    if (!xwininfo.waitForFinished(5000))
        return {-1, -1};
    const QString info = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    const QRegularExpression x("Absolute upper-left X: +(-?\\d+)");
    const QRegularExpression y("Absolute upper-left Y: +(-?\\d+)");
    return {x.match(info).captured(1).toInt(), y.match(info).captured(1).toInt()};
}

} // namespace

void TestMain::cancelledDropCountsTheRest_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Escape") << true;
}

// With a pause of 2 milliseconds in each read, 400 files take at least 0.8 seconds. That is longer
// than the half second after which the progress dialog appears, and leaves time to cancel.
void TestMain::cancelledDropCountsTheRest() {
    QFETCH(bool, escape);
    QTemporaryDir folder;
    QStringList paths;
    for (int i = 0; i < 400; ++i)
        paths << QString::fromStdString(WriteFile(folder, QString("f%1.exe").arg(i), "MZ"));
    SystemCallsGuard guard;
    mz::Sys().read = &SlowRead;
    QMimeData data;
    data.setUrls(LocalUrls(paths));
    QVERIFY(DragAndDrop(*form, QPoint(250, 250), data).dropAccepted);

    // Shown once the drop has run for about half a second.
    QTRY_VERIFY_WITH_TIMEOUT(form->DropProgress() && form->DropProgress()->isVisible(), 10000);
    QProgressDialog* progress = form->DropProgress();
    const QRegularExpression label("^Проверено файлов: (\\d+) из 400$");
    const QRegularExpressionMatch match = label.match(progress->labelText());
    QVERIFY2(match.hasMatch(), qPrintable(progress->labelText()));
    // The count must have moved already, so that the text is known to be updated and not just
    // filled in once.
    QVERIFY(match.captured(1).toInt() > 0);
    QCOMPARE(progress->maximum(), 400);
    // Over the window, with its whole frame on the screen; under a window
    // manager, framed. Wayland leaves a window's place to the compositor.
    if (!QGuiApplication::platformName().startsWith("wayland")) {
        const QRect available = form->screen()->availableGeometry();
        if (QGuiApplication::platformName() == "xcb") {
            // A window manager adds the frame some time after the window appears. Until then the
            // frame and the inside have the same top, and the comparisons below would be made with
            // a window that is about to move.
            QTRY_VERIFY(progress->frameGeometry().top() < progress->geometry().top());
            // Where Qt believes it is, the server has it too.
            QTRY_COMPARE(ServerPosition(*progress), progress->geometry().topLeft());
        }
        const QRect frame = progress->frameGeometry();
        QVERIFY2(available.contains(frame), qPrintable(QString("%1,%2 %3x%4")
                                                           .arg(frame.x())
                                                           .arg(frame.y())
                                                           .arg(frame.width())
                                                           .arg(frame.height())));
        // The centres may be up to 4 pixels apart, across and down together, which leaves room for
        // rounding and for the frame.
        const QPoint offset = frame.center() - form->frameGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 4,
                 qPrintable(QString("%1,%2").arg(offset.x()).arg(offset.y())));
        const QSize first = frame.size();
        QTest::qWait(200); // its count grows; it does not
        QCOMPARE(progress->frameGeometry().size(), first);
    }
    // Both ways to stop must have the same effect, so everything after this is shared.
    if (escape) {
        QTest::keyClick(progress, Qt::Key_Escape);
    } else {
        auto* cancel = progress->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QString("Отмена"));
        cancel->click();
    }
    QTRY_VERIFY(form->RichEdit1->toPlainText().contains(kDropStoppedLabel));
    QVERIFY(!form->DropProgress());
    QTest::qWait(50); // nothing more comes
    const QStringList lines = PaneLinesOf(*form);
    // How far the drop gets depends on the machine, so the expected numbers follow from the pane.
    // If 250 files were inspected, the last line names 150 and there are 250 * 24 + 1 = 6001
    // lines.
    const int inspected = ChosenLines(lines).size();
    QVERIFY(inspected > 0 && inspected < paths.size());
    QCOMPARE(lines.last(), kDropStoppedLabel + QString::number(paths.size() - inspected));
    QCOMPARE(lines.size(), inspected * 24 + 1);
    // The files inspected are the first ones of the drop, in order and without gaps.
    QCOMPARE(ChosenLines(lines), paths.mid(0, inspected));
}

// Three requests overlap: a drop of 60 files, a click and a drop of 3. The window takes them one
// after another, so the chosen file is reported between the two drops.
void TestMain::dropsAndClicksWaitTheirTurn() {
    QTemporaryDir folder;
    QStringList first, second;
    for (int i = 0; i < 60; ++i)
        first << QString::fromStdString(WriteFile(folder, QString("a%1.exe").arg(i), "MZ"));
    for (int i = 0; i < 3; ++i)
        second << QString::fromStdString(WriteFile(folder, QString("b%1.exe").arg(i), "MZ"));
    const QString chosen = QString::fromStdString(WriteFile(folder, "chosen.exe", "MZ"));
    SystemCallsGuard guard;
    mz::Sys().read = &SlowRead;

    QMimeData firstData, secondData;
    firstData.setUrls(LocalUrls(first));
    secondData.setUrls(LocalUrls(second));
    QVERIFY(DragAndDrop(*form, QPoint(250, 250), firstData).dropAccepted);
    QTRY_VERIFY(!form->RichEdit1->toPlainText().isEmpty());
    // Makes sure the first drop is still running; otherwise the click and the second drop would
    // have nothing to wait for.
    QVERIFY(ChosenLines(PaneLinesOf(*form)).size() < first.size());
    // A click and a second drop while the first drop runs.
    int reportsWhenDialogCame = -1;
    auto answered = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        // Noted when the dialog appears, and compared at the end with all 60 files of the first
        // drop.
        reportsWhenDialogCame = ChosenLines(PaneLinesOf(*form)).size();
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QApplication::setActiveWindow(dialog);
        name->setFocus();
        name->setText(chosen);
        dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open)->click();
    });
    form->Button3->click();
    // This click returns without having opened the dialog, unlike in the other tests: the request
    // is kept until the running drop is done.
    QVERIFY(!*answered); // not while the drop runs
    QVERIFY(DragAndDrop(*form, QPoint(250, 250), secondData).dropAccepted);
    // 60 + 1 + 3 = 64 reports in all. The dialog opens and is answered while the event loop turns
    // in this wait.
    QTRY_COMPARE_WITH_TIMEOUT(ChosenLines(PaneLinesOf(*form)).size(),
                              first.size() + 1 + second.size(), 20000);
    QVERIFY(*answered);
    QCOMPARE(reportsWhenDialogCame, first.size());
    QCOMPARE(ChosenLines(PaneLinesOf(*form)), first + QStringList{chosen} + second);
}

// The good file stands in the middle of four refused ones, to show that silencing the boxes
// changes neither its report nor the order.
void TestMain::silencedDropBoxes() {
    QTemporaryDir folder;
    QStringList readOnly;
    for (int i = 0; i < 4; ++i) {
        const std::string path = WriteFile(folder, QString("чтение %1.exe").arg(i), "MZ");
        QVERIFY(::chmod(path.c_str(), 0444) == 0);
        readOnly << QString::fromStdString(path);
    }
    const QString fine = QString::fromStdString(WriteFile(folder, "годный.exe", "MZ"));
    QMimeData data;
    data.setUrls(LocalUrls({readOnly[0], readOnly[1], fine, readOnly[2], readOnly[3]}));

    QString checkText;
    auto ticked = WhenModal<QMessageBox>([&](QMessageBox* box) {
        QVERIFY(box->checkBox());
        checkText = box->checkBox()->text();
        box->checkBox()->setChecked(true);
        box->button(QMessageBox::Ok)->click();
    });
    QVERIFY(DragAndDrop(*form, QPoint(250, 250), data).dropAccepted);
    QTRY_VERIFY(*ticked);
    // Created only after the first box has been answered, so it counts the boxes that should not
    // have come.
    BoxCounter more;
    QTRY_COMPARE(ChosenLines(PaneLinesOf(*form)).size(), 5);
    QTest::qWait(50);
    QCOMPARE(more.boxes, 0); // one box in all
    QCOMPARE(checkText, QString("Не показывать для остальных файлов этого перетаскивания"));

    // What a silenced refusal leaves in the pane below the path: the box's message, its reason and
    // the usual error line.
    const auto refused = [](const QString& path) {
        return QStringList{"ReadDosHeader.Ошибка открытия файла " + path,
                           "Причина: файл только для чтения", "Ошибка ReadDosHeader"};
    };
    // The first file was refused with a box and leaves two lines, the second was silenced and
    // leaves four. The good file's 24 lines follow these six, so the rest is compared from index
    // 30.
    QStringList expected = {"Выбрали файл - " + readOnly[0], "Ошибка ReadDosHeader"};
    expected << "Выбрали файл - " + readOnly[1] << refused(readOnly[1]);
    const QStringList lines = PaneLinesOf(*form);
    QCOMPARE(lines.mid(0, expected.size()), expected);
    QCOMPARE(lines.mid(expected.size() + 24),
             QStringList{"Выбрали файл - " + readOnly[2]} + refused(readOnly[2]) +
                 QStringList{"Выбрали файл - " + readOnly[3]} + refused(readOnly[3]));

    // The next drop asks again, box by box.
    form->Button4->click();
    QMimeData again;
    // The tick holds for one drop only. The counter from above is still running and goes from 0 to
    // 2, and the pane has the short form of two lines per file again.
    again.setUrls(LocalUrls({readOnly[0], readOnly[1]}));
    QVERIFY(DragAndDrop(*form, QPoint(250, 250), again).dropAccepted);
    QTRY_COMPARE(ChosenLines(PaneLinesOf(*form)).size(), 2);
    QTRY_COMPARE(more.boxes, 2);
    QCOMPARE(more.withCheckBox, 2);
    QCOMPARE(PaneLinesOf(*form),
             QStringList({"Выбрали файл - " + readOnly[0], "Ошибка ReadDosHeader",
                          "Выбрали файл - " + readOnly[1], "Ошибка ReadDosHeader"}));
}

void TestMain::singleFileBoxHasNoCheckBox_data() {
    QTest::addColumn<bool>("dropped");
    QTest::newRow("dropped alone") << true;
    QTest::newRow("chosen in the dialog") << false;
}

// The two ways of naming a single file must look alike. The flag starts as true, so the check
// fails if no box was seen.
void TestMain::singleFileBoxHasNoCheckBox() {
    QFETCH(bool, dropped);
    QTemporaryDir folder;
    const RefusedName refused(Refused::Missing, folder);
    const QString missing = refused.path();
    bool hadCheckBox = true;
    auto dismissed = WhenModal<QMessageBox>([&](QMessageBox* box) {
        hadCheckBox = box->checkBox() != nullptr;
        box->button(QMessageBox::Ok)->click();
    });
    QMimeData data;
    data.setUrls(LocalUrls({missing}));
    if (dropped) {
        QVERIFY(DragAndDrop(*form, QPoint(250, 250), data).dropAccepted);
    } else {
        auto answered = AnswerDialog(missing);
        form->Button3->click();
        QVERIFY(*answered);
    }
    // Waited for because of the drop, which is handled only when the event loop turns; after the
    // dialog the box has already been dismissed.
    QTRY_VERIFY(*dismissed);
    QVERIFY(!hadCheckBox);
    QTRY_COMPARE(PaneLinesOf(*form),
                 QStringList({"Выбрали файл - " + missing, "Ошибка ReadDosHeader"}));
}

// Chosen in the dialog and dropped, the file of an overlay's lower layer is
// reported without the kernel copying it up, which any open for writing
// would do.
void TestMain::overlayLowerFileIsNotCopiedUp() {
    QTemporaryDir folder;
    const OverlayFile overlay(folder, MzHeader(0x40, 0x80), 1 << 20);
    // Mounting takes rights that an ordinary test run does not have, and without the mount there
    // is nothing to observe.
    if (!overlay.mounted())
        QSKIP("cannot mount an overlay here (needs root)");
    auto answered = AnswerDialog(overlay.path());
    form->Button3->click();
    QVERIFY(*answered);
    QMimeData data;
    data.setUrls(LocalUrls({overlay.path()}));
    QVERIFY(DragAndDrop(*form, QPoint(250, 250), data).dropAccepted);
    QTRY_COMPARE(ChosenLines(PaneLinesOf(*form)), QStringList({overlay.path(), overlay.path()}));
    const QStringList lines = PaneLinesOf(*form);
    // 1 << 20 is 1048576. The line has to be there twice, once for the dialog and once for the
    // drop, so both really read the file's length.
    QCOMPARE(lines.count("Длина файла = 1048576"), 2);
    QCOMPARE(lines.last(), kWindowsVerdict);
    QCOMPARE(overlay.copiedUp(), QStringList());
}

// The byte E9 is not valid UTF-8 by itself and turns into U+FFFD when read as text. A second file
// bears exactly that replacement as its name, so a window that went by the text would open the
// wrong one.
void TestMain::nonUtf8NamesByTheirBytes() {
    QTemporaryDir folder;
    const QByteArray base = QFile::encodeName(folder.path()) + '/';
    // Files are made with the system call because QFile takes its names as text and could not
    // express these bytes. O_EXCL makes a leftover of the same name an error.
    const auto make = [&](const QByteArray& name, const QByteArray& bytes) {
        const QByteArray path = base + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), bytes.size()), ssize_t(bytes.size()));
        ::close(fd);
    };
    // QTemporaryDir removes files by their names as text: these go by bytes.
    const auto removeAll = qScopeGuard([&] {
        // The literals are split because "b" is a hexadecimal digit: written in one piece, \xe9b
        // would be read as a single escape.
        for (const char* name : {"a\xe9"
                                 "b.exe",
                                 "a\xef\xbf\xbd"
                                 "b.exe",
                                 "d\xef\xbf\xbd"})
            ::unlink((base + name).constData());
        ::rmdir((base + "d\xe9").constData());
    });
    // The header's 64 bytes and 4096 zeros make the 4160 that the report gives as the length
    // below.
    make("a\xe9"
         "b.exe",
         MzHeader(0x40, 0x80) + QByteArray(4096, '\0')); // Latin-1 é
    // The decoy has another signature, so opening it would give a report of 24 lines with a
    // different verdict instead of 26.
    make("a\xef\xbf\xbd"
         "b.exe",
         "ZM"); // the name as text would read it
    QVERIFY(::mkdir((base + "d\xe9").constData(), 0755) == 0);
    // The same trap for the folder: here the replaced name belongs to an ordinary file, which
    // would be reported without any box.
    make("d\xef\xbf\xbd", "MZ");

    const QString shown = folder.path() + "/a\uFFFDb.exe";
    QMimeData data;
    // As a file manager sends it: the name's bytes percent-encoded.
    data.setData("text/uri-list", "file://" +
                                      (base + "a\xe9"
                                              "b.exe")
                                          .toPercentEncoding("/") +
                                      "\r\n");
    QVERIFY(DragAndDrop(*form, QPoint(250, 250), data).dropAccepted);
    QTRY_COMPARE(PaneLinesOf(*form).size(), 26);
    const QStringList lines = PaneLinesOf(*form);
    QCOMPARE(lines.first(), "Выбрали файл - " + shown);
    QCOMPARE(lines[23], QString("Длина файла = 4160"));
    QCOMPARE(lines.last(), kWindowsVerdict);
    QCOMPARE(form->LabelInputFile->text(), shown);

    // A folder is refused by its bytes, whatever file its name as text names.
    form->Button4->click();
    // The expected box and error line show that the folder itself was reached; the file of the
    // replaced name would have given a full report.
    QMimeData folderData;
    folderData.setData("text/uri-list",
                       "file://" + (base + "d\xe9").toPercentEncoding("/") + "\r\n");
    QString boxText;
    auto dismissed = DismissBox(&boxText);
    QVERIFY(DragAndDrop(*form, QPoint(250, 250), folderData).dropAccepted);
    QTRY_VERIFY(*dismissed);
    const QString folderShown = folder.path() + "/d\uFFFD";
    QCOMPARE(boxText, "ReadDosHeader.Ошибка открытия файла " + folderShown);
    QTRY_COMPARE(PaneLinesOf(*form),
                 QStringList({"Выбрали файл - " + folderShown, "Ошибка ReadDosHeader"}));
}

void TestMain::undoLeavesReports_data() {
    QTest::addColumn<QKeyCombination>("redo");
    QTest::newRow("Ctrl+Y") << QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
    QTest::newRow("Ctrl+Shift+Z") << QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier,
                                                     Qt::Key_Z);
}

// Redo answers both keys on every platform, not only where the desktop's
// bindings hold the key.
void TestMain::undoLeavesReports() {
    QFETCH(QKeyCombination, redo);
    const QString path = QString::fromStdString(WriteFile(dir, "undo.exe", "MZ"));
    // Sent as single key events, so that the pane records them as typing that can be undone.
    const auto type = [this](const QString& text) {
        for (const QChar letter : text)
            QTest::sendKeyEvent(QTest::Click, form->RichEdit1, Qt::Key_unknown, QString(letter),
                                Qt::NoModifier);
    };
    // Five presses are more than there are steps to undo; the surplus ones must do nothing.
    const auto undoAll = [this] {
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(form->RichEdit1, Qt::Key_Z, Qt::ControlModifier);
    };
    form->RichEdit1->setFocus();
    type("до отчёта");
    form->InspectChosenFile(path);
    undoAll(); // the report stays, and what came before it
    const QString report = form->RichEdit1->toPlainText();
    // The typed line and the 24 of the report: undo took back neither.
    QCOMPARE(PaneLinesOf(*form).size(), 25);
    QCOMPARE(PaneLinesOf(*form).first(), QString("до отчёта"));

    // The user's cursor need not be at the end after a report, and the note has to be typed behind
    // the last line for the comparison to hold.
    form->RichEdit1->moveCursor(QTextCursor::End);
    type(" заметка");
    QCOMPARE(form->RichEdit1->toPlainText(), report + " заметка");
    undoAll();
    QCOMPARE(form->RichEdit1->toPlainText(), report);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(form->RichEdit1, redo.key(), redo.keyboardModifiers());
    QCOMPARE(form->RichEdit1->toPlainText(), report + " заметка");

    form->Button4->click();
    undoAll();
    QCOMPARE(form->RichEdit1->toPlainText(), QString());
    // Clearing also empties the undo history, so the old reports cannot be brought back.
    QVERIFY(!form->RichEdit1->document()->isUndoAvailable());
}

void TestMain::reportsLeaveTheUsersSelection_data() {
    QTest::addColumn<int>("fromEnd"); // where the selection starts, in lines from the end
    QTest::newRow("in the last report") << 3;
    QTest::newRow("a page up") << 30;
    QTest::newRow("far up") << 200;
}

// The pane puts lines that scrolled away in again to drop their layouts:
// what the user selected stays selected, and the text stays the same.
void TestMain::reportsLeaveTheUsersSelection() {
    QFETCH(int, fromEnd);
    const QString path = QString::fromStdString(WriteFile(dir, "select.exe", "MZ"));
    for (int i = 0; i < 10; ++i)
        form->InspectChosenFile(path);
    QCoreApplication::processEvents();
    // Ten reports of 24 lines make 240 blocks. Starting 3, 30 and 200 from the end gives blocks
    // 237, 210 and 40, the last of which lies in the second report.
    QTextCursor selection(form->RichEdit1->document()->findBlockByNumber(
        form->RichEdit1->document()->blockCount() - fromEnd));
    selection.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, 2);
    form->RichEdit1->setTextCursor(selection);
    const QString selected = form->RichEdit1->textCursor().selectedText();
    const int anchor = selection.anchor(), position = selection.position();
    const QString before = form->RichEdit1->toPlainText();
    QCoreApplication::processEvents();
    QScrollBar* bar = form->RichEdit1->verticalScrollBar();
    // Setting the cursor scrolls the pane to the selection. The bar is put back to the end,
    // because the closing check expects the view to follow new reports even while something
    // further up is selected.
    bar->setValue(bar->maximum()); // back to the end, as new reports come in

    for (int i = 0; i < 10; ++i) {
        form->InspectChosenFile(path);
        QCoreApplication::processEvents();
    }
    const QTextCursor after = form->RichEdit1->textCursor();
    // Positions count characters from the start of the document. New text comes in only at the
    // end, so anchor and position must keep their exact values, and not just cover the same words.
    QCOMPARE(after.anchor(), anchor);
    QCOMPARE(after.position(), position);
    QCOMPARE(after.selectedText(), selected);
    QVERIFY(form->RichEdit1->toPlainText().startsWith(before));
    // 20 reports of 24 lines are 480: putting lines in again has neither lost nor doubled any.
    QCOMPARE(PaneLinesOf(*form).size(), 20 * 24);
    QCOMPARE(bar->value(), bar->maximum());
}

void TestMain::accessibleNames_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("name");
    QTest::newRow("choose button") << "Button3"
                                   << "Выбор файла";
    QTest::newRow("clear button") << "Button4"
                                  << "Очистка";
    QTest::newRow("path label") << "LabelInputFile"
                                << "Выбранный файл";
    QTest::newRow("report pane") << "RichEdit1"
                                 << "Отчёт";
}

// The widgets are found by object name, so those names have to stay. The description only needs to
// be Russian and longer than ten characters; its wording is free.
void TestMain::accessibleNames() {
    QFETCH(QString, object);
    QFETCH(QString, name);
    auto* widget = form->findChild<QWidget*>(object);
    QVERIFY(widget);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    const QString description = accessible->text(QAccessible::Description);
    QVERIFY2(description.size() > 10 && description.contains(QRegularExpression("[а-яё]")),
             qPrintable(description));
}

// Choosing and clearing are done with Space, Tab and Enter alone. What had the focus is noted
// inside the dialog and compared after it has closed.
void TestMain::wholeJobFromTheKeyboard() {
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    const QString path = QString::fromStdString(WriteFile(dir, "keys.exe", "MZ"));
    QWidget* focused = nullptr;
    QWidget* nameField = nullptr;
    auto typed = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        // A window manager would activate the dialog; offscreen, the test does.
        QApplication::setActiveWindow(dialog);
        if (!QTest::qWaitForWindowActive(dialog))
            qWarning("the dialog did not become active");
        focused = QApplication::focusWidget();
        nameField = dialog->findChild<QLineEdit*>("fileNameEdit");
        // Without this way out, keys sent to a field that lacks the focus might leave the dialog
        // open, and the key press on the button would not return.
        if (focused != nameField) {
            dialog->reject();
            return;
        }
        nameField->setFocus();
        static_cast<QLineEdit*>(nameField)->insert(path); // typed, without the completer's popup
        QTest::keyClick(nameField, Qt::Key_Return);
    });
    QCOMPARE(QApplication::focusWidget(), form->Button3);
    QTest::keyClick(form->Button3, Qt::Key_Space);
    QVERIFY(*typed);
    QCOMPARE(focused, nameField); // the name field has the focus when the dialog opens
    QCOMPARE(PaneLinesOf(*form).size(), 24);

    QApplication::setActiveWindow(form.get()); // back from the dialog, as a window manager does
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(QApplication::focusWidget(), form->Button3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->Button4);
    QTest::keyClick(form->Button4, Qt::Key_Space);
    QCOMPARE(form->RichEdit1->toPlainText(), QString());
}

// "Open with": the names on the command line, as main() hands them to the
// window, give what a drop of the same files gives, box for box.
void TestMain::namedFilesAsADrop() {
    // The folder holds one file of each awkward kind: a name starting with a dash, a lone dash, a
    // name that is not UTF-8 and a subfolder. The drop is made first, and its text, label and
    // boxes are then the measure for the command line.
    QTemporaryDir folder;
    const QByteArray base = QFile::encodeName(folder.path()) + '/';
    const QString win =
        QString::fromStdString(WriteFile(folder, "win.exe", MzHeader(0x40, 0x80), 4096));
    WriteFile(folder, "-dos.exe", "MZ");
    WriteFile(folder, "-", "ZM"); // a file, never standard input
    QVERIFY(QDir(folder.path()).mkdir("папка"));
    const QByteArray odd = base + "a\xe9"
                                  "b.exe"; // Latin-1 é: not UTF-8
    const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "MZ", 2), ssize_t(2));
    ::close(fd);
    const auto removeOdd = qScopeGuard([&] { ::unlink(odd.constData()); });

    QMimeData data;
    data.setData("text/uri-list",
                 QUrl::fromLocalFile(win).toEncoded() + "\r\n" +
                     QUrl::fromLocalFile(folder.filePath("-")).toEncoded() + "\r\n" +
                     QUrl::fromLocalFile(folder.filePath("-dos.exe")).toEncoded() + "\r\nfile://" +
                     odd.toPercentEncoding("/") + "\r\n" +
                     QUrl::fromLocalFile(folder.filePath("папка")).toEncoded() + "\r\n");
    QString dropped, label;
    {
        // The block ends this counter before the second one is made, so that two do not press
        // buttons at the same time and share the count.
        BoxCounter boxes;
        QVERIFY(DragAndDrop(*form, QPoint(250, 250), data).dropAccepted);
        QTRY_COMPARE(ChosenLines(PaneLinesOf(*form)).size(), 5);
        QTRY_COMPARE(boxes.boxes, 1); // the folder's
        dropped = form->RichEdit1->toPlainText();
        label = form->LabelInputFile->text();
    }
    form->Button4->click();

    // Relative names from the working folder, a Qt option set aside for Qt,
    // and a name that looks like an option after "--".
    const QString before = QDir::currentPath();
    // The names given below are mostly relative, so the folder has to be current when they are
    // made absolute. The guard puts the old one back even if a check returns early.
    QVERIFY(QDir::setCurrent(folder.path()));
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    // argv takes pointers to writable characters, so each argument lives in a byte array that
    // stays in scope while the line is in use.
    QByteArray program("mzview"), style("-style"), fusion("fusion"),
        winName = QFile::encodeName(win), dash("-"), end("--"), dos("-dos.exe"),
        oddName("a\xe9"
                "b.exe"),
        sub("папка");
    char* argv[] = {program.data(), style.data(), fusion.data(),  winName.data(), dash.data(),
                    end.data(),     dos.data(),   oddName.data(), sub.data()};
    const CommandLine line = ReadCommandLine(9, argv);
    QVERIFY(!line.exitStatus);
    // The program's name, "-style", its value "fusion" and the closing null pointer make four. The
    // files are not among them.
    QCOMPARE(line.qtArguments.size(), std::size_t(4));
    QCOMPARE(QByteArray(line.qtArguments[1]), QByteArray("-style"));
    QCOMPARE(QByteArray(line.qtArguments[2]), QByteArray("fusion"));
    QCOMPARE(line.qtArguments[3], nullptr);
    std::vector<FileName> files;
    // The names stay bytes until they have been joined to the working folder, so the E9 in one of
    // them survives up to the window.
    for (const std::string& name : line.files)
        files.push_back(NameOfBytes(AbsoluteName(name)));
    BoxCounter namedBoxes;
    form->InspectNamedFiles(std::move(files));
    QTRY_COMPARE(ChosenLines(PaneLinesOf(*form)).size(), 5);
    QTRY_COMPARE(namedBoxes.boxes, 1);
    // The folder's box has the check box because five names were given at once, just as in a drop
    // of five.
    QCOMPARE(namedBoxes.withCheckBox, 1);
    QCOMPARE(form->RichEdit1->toPlainText(), dropped);
    QCOMPARE(form->LabelInputFile->text(), label);
    QCOMPARE(ChosenLines(PaneLinesOf(*form)).mid(1, 3),
             QStringList({folder.path() + "/-", folder.path() + "/-dos.exe",
                          folder.path() + "/a\uFFFDb.exe"}));
}

// The exit status is 0 for help and version, 1 when no window can be opened and 2 for a wrong
// command line. "--vers" shows that a long option may be shortened, and "-h" after a file still
// wins over the file.
void TestMain::programsCommandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display"); // "none", or DISPLAY's value
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // the start of standard output
    QTest::addColumn<QString>("err");
    const QString usage = "mzview: Подробнее: mzview --help\n";
    QTest::newRow("--help") << QStringList{"--help"} << "none" << 0
                            << "Использование: mzview [ПАРАМЕТР]... [--] [ФАЙЛ]...\n"
                            << "";
    QTest::newRow("-h, with a file")
        << QStringList{"a.exe", "-h"} << "none" << 0 << "Использование: mzview"
        << "";
    QTest::newRow("--vers") << QStringList{"--vers"} << "none" << 0
                            << "mzview " MZVIEW_VERSION "\nCopyright (C) 2026 The mzview authors\n"
                            << "";
    QTest::newRow("unknown long option") << QStringList{"--verbose"} << "none" << 2 << ""
                                         << "mzview: неизвестный параметр --verbose\n" + usage;
    QTest::newRow("unknown short option") << QStringList{"-x", "a.exe"} << "none" << 2 << ""
                                          << "mzview: неизвестный параметр -x\n" + usage;
    QTest::newRow("a value for --help") << QStringList{"--help=1"} << "none" << 2 << ""
                                        << "mzview: параметру --help не нужен аргумент\n" + usage;
    QTest::newRow("no display") << QStringList{"a.exe"} << "none" << 1 << ""
                                << "mzview: нет дисплея: не задан ни DISPLAY, ни "
                                   "WAYLAND_DISPLAY, окно открыть негде\n";
    QTest::newRow("a display that is not there")
        << QStringList{} << ":9731" << 1 << ""
        << "mzview: не удалось подключиться к дисплею (DISPLAY=:9731), окно открыть негде\n";
}

void TestMain::programsCommandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // The test itself may run with a display or on the offscreen platform. These variables are
    // removed so that the program does not inherit them and the rows decide what it finds.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    if (display != "none")
        environment.insert("DISPLAY", display);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(MZVIEW_PATH, arguments);
    QVERIFY(program.waitForFinished(20000));
    // A crash is told apart from a normal end here, since the exit code alone would mean nothing
    // after one.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    const QString stdOut = QString::fromUtf8(program.readAllStandardOutput());
    // Every text starts with the empty string, so an expected empty output needs an exact
    // comparison. Otherwise only the beginning is compared, as the full help text would have to be
    // repeated here.
    if (out.isEmpty())
        QCOMPARE(stdOut, QString());
    else
        QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
    // Standard error is compared in full, so a stray message from Qt next to the expected one
    // fails the row.
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()), err);
}

// Builds the QApplication that initTestCase() casts and dereferences, and takes the platform from
// the environment.
QTEST_MAIN(TestMain)
#include "tst_main.moc"

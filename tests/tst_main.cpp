// The window, driven through its real dialog and boxes on the offscreen
// platform.

#include "Application.h"
#include "Fixtures.h"
#include "Main.h"
#include "ModalDriver.h"
#include "Report.h"

#include <QAbstractButton>
#include <QAccessible>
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
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <cerrno>
#include <malloc.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace fixtures;

namespace {

QStringList PaneLinesOf(const TForm1& form) {
    return form.RichEdit1->toPlainText().split('\n');
}

// The removal happens inside the second open, the length measurement's.
int opensBeforeRemoval = 0;
std::string removeOnOpen;
int RemovingOpen(const char* path, int flags) {
    if (opensBeforeRemoval-- == 0)
        ::unlink(removeOnOpen.c_str());
    return mz::DefaultSystemCalls().open(path, flags);
}

} // namespace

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
    void accessibleNames_data();
    void accessibleNames();
    void wholeJobFromTheKeyboard();

private:
    std::unique_ptr<TForm1> form;
    QTemporaryDir dir;
};

void TestMain::initTestCase() {
    SetUpApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    QVERIFY(dir.isValid());
}

void TestMain::init() {
    form = std::make_unique<TForm1>();
    Form1 = form.get();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TestMain::cleanup() {
    Form1 = nullptr;
    form.reset();
}

void TestMain::startUpState() {
    QCOMPARE(form->windowTitle(), QString("Form1"));
    QCOMPARE(form->size(), QSize(496, 392));
    QCOMPARE(form->RichEdit1->toPlainText(), QString());
    QCOMPARE(form->LabelInputFile->text(), QString());
    QCOMPARE(form->Button3->text(), QString("Выбор файла"));
    QCOMPARE(form->Button4->text(), QString("Очистка"));
    QCOMPARE(form->Button3->geometry(), QRect(16, 24, 81, 25));
    QCOMPARE(form->Button4->geometry(), QRect(120, 24, 81, 25));
    QCOMPARE(form->LabelInputFile->pos(), QPoint(16, 72));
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

void TestMain::layoutFollowsResize() {
    QFETCH(QSize, size);
    form->resize(size);
    QTRY_COMPARE(form->size(), size);
    QCOMPARE(form->Panel1->geometry(), QRect(0, 0, size.width(), 97));
    QCOMPARE(form->Panel2->geometry(), QRect(0, 97, size.width(), size.height() - 97));
    QCOMPARE(form->RichEdit1->geometry(), QRect(1, 1, size.width() - 2, size.height() - 97 - 2));
    QCOMPARE(form->Button3->geometry(), QRect(16, 24, 81, 25));
    QCOMPARE(form->Button4->geometry(), QRect(120, 24, 81, 25));
}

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
    QCOMPARE(cancelText.remove('&'), QString("Отмена"));
}

void TestMain::dialogSettings() {
    QFileDialog* dialog = &form->OpenDialog();
    QCOMPARE(dialog->windowTitle(), QString("Диалог выбора файла"));
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
    QCOMPARE(dialog->nameFilters(), QStringList({"Exe файлы (*.exe)", "Все файлы (*)"}));
    // Shown without its pattern, as "Exe файлы".
    QCOMPARE(dialog->selectedNameFilter(), QString("Exe файлы"));
    QCOMPARE(dialog->directory().absolutePath(), QDir::currentPath());
}

void TestMain::exeFilterIgnoresCase() {
    QTemporaryDir folder;
    for (const char* name : {"a.exe", "B.EXE", "c.Exe", "d.txt"})
        WriteFile(folder, name, "MZ");
    form->OpenDialog().setDirectory(folder.path());
    QStringList shown;
    auto done = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        auto* view = dialog->findChild<QListView*>("listView");
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 3);
        for (int row = 0; row < 3; ++row)
            shown << view->model()->index(row, 0, view->rootIndex()).data().toString();
        dialog->reject();
    });
    form->Button3->click();
    QVERIFY(*done);
    shown.sort();
    QCOMPARE(shown, QStringList({"B.EXE", "a.exe", "c.Exe"}));
}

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

void TestMain::choosingAnExecutable() {
    const std::string path = WriteFile(dir, "app.exe", MzHeader(0x40, 0x80), 4096);
    const QString qpath = QString::fromStdString(path);
    auto done = AnswerDialog(qpath);
    form->Button3->click();
    QVERIFY(*done);

    const QStringList lines = PaneLinesOf(*form);
    QCOMPARE(lines.size(), 26);
    QCOMPARE(lines[0], "Выбрали файл - " + qpath);
    QCOMPARE(lines[1], QString("e_magic    = 5A4D"));
    QCOMPARE(lines[21], QString("_lfanew    = 00000080"));
    QCOMPARE(lines[23], QString("Длина файла = 4096"));
    QCOMPARE(lines[25], QString(mz::kWindowsLine));
    QCOMPARE(form->LabelInputFile->text(), qpath);
    QVERIFY(form->LabelInputFile->width() >=
            form->LabelInputFile->fontMetrics().horizontalAdvance(qpath));
}

void TestMain::labelShowsPathsAsText() {
    const QString odd = dir.filePath("<b>жирный</b> & &amp;");
    auto dismissed = DismissBox(); // a missing file: the reader's box comes up
    form->InspectChosenFile(odd);
    QVERIFY(*dismissed);
    QCOMPARE(form->LabelInputFile->textFormat(), Qt::PlainText);
    QCOMPARE(form->LabelInputFile->text(), odd);
}

void TestMain::readOnlyFileBoxComesFirst() {
    const std::string path = WriteFile(dir, "<b>только & чтение.exe", MzHeader(0x40, 0x40), 512);
    QVERIFY(::chmod(path.c_str(), 0444) == 0);
    const QString qpath = QString::fromStdString(path);
    QString boxText;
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
    QVERIFY(!QFileInfo::exists(typed));
}

void TestMain::clearingStartsAfresh() {
    const QString first = QString::fromStdString(WriteFile(dir, "first.exe", "MZ"));
    const QString second = QString::fromStdString(WriteFile(dir, "second.exe", "ZM"));
    auto done = AnswerDialog(first);
    form->Button3->click();
    QVERIFY(*done);
    QCOMPARE(PaneLinesOf(*form).size(), 24);

    form->Button4->click();
    QCOMPARE(form->RichEdit1->toPlainText(), QString());
    QCOMPARE(form->LabelInputFile->text(), QString());

    done = AnswerDialog(second);
    form->Button3->click();
    QVERIFY(*done);
    const QStringList lines = PaneLinesOf(*form);
    QCOMPARE(lines.size(), 24);
    QCOMPARE(lines.first(), "Выбрали файл - " + second);
    QCOMPARE(lines.last(), QString(mz::kNotExecutableLine));
}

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
    QCOMPARE(lines.last(), QString(mz::kDosLine));
}

void TestMain::fileRemovedBeforeMeasuring() {
    removeOnOpen = WriteFile(dir, "vanishing.exe", MzHeader(0x40, 0x40), 512);
    const QString path = QString::fromStdString(removeOnOpen);
    QString boxText;
    QString reasonText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    {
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
    QCOMPARE(lines.last(), QString(mz::kDosLine));
}

namespace {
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
    form->InspectChosenFile(files[0]);
    form->Button4->click();
    QCoreApplication::processEvents();
    malloc_trim(0);
    const long before = ResidentKiB();

    constexpr int kInspections = 10000;
    for (int i = 0; i < kInspections; ++i) {
        form->InspectChosenFile(files[i % files.size()]);
        if (i % 500 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    const int blocks = form->RichEdit1->document()->blockCount();
    const QScrollBar* bar = form->RichEdit1->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum()); // the newest lines stay in view
    const long peak = ResidentKiB();

    form->Button4->click();
    QCoreApplication::processEvents();
    malloc_trim(0);
    const long after = ResidentKiB();
    qInfo("resident memory: %ld KiB before, %ld KiB after %d inspections, %ld KiB after clearing",
          before, peak, kInspections, after);

    // 3,334 full reports of 26 lines and 6,666 short ones of 24.
    QCOMPARE(blocks, 3334 * 26 + 6666 * 24);
    QCOMPARE(form->RichEdit1->toPlainText(), QString());
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizers keep freed memory in quarantine, so only a plain build
    // can tell whether clearing gives the memory back.
    QVERIFY2(after - before < (peak - before) / 4, "clearing the pane must free its lines");
#endif
}

namespace {

// Delivers a drag and a drop at `pos` the way Qt's window does: to the widget
// under the cursor, or the nearest ancestor of it that takes drops.
struct DragResult {
    bool enterAccepted = false;
    bool dropAccepted = false;
};

DragResult DragAndDrop(QWidget& window, QPoint pos, QMimeData& data) {
    QWidget* target = window.childAt(pos);
    while (target && !target->acceptDrops() && target != &window)
        target = target->parentWidget();
    if (!target || !target->acceptDrops())
        return {};
    const QPointF local = target->mapFrom(&window, pos);
    DragResult result;
    QDragEnterEvent enter(local.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    result.enterAccepted = enter.isAccepted();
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
    QCOMPARE(form->RichEdit1->toPlainText(), QString()); // not while the drag is on
    QTRY_VERIFY(!form->RichEdit1->toPlainText().isEmpty());

    const QStringList lines = PaneLinesOf(*form);
    QCOMPARE(lines.size(), files == 1 ? 26 : 26 + 24);
    QCOMPARE(lines[0], "Выбрали файл - " + paths[0]);
    QCOMPARE(lines[25], QString(mz::kWindowsLine));
    if (files == 2) {
        QCOMPARE(lines[26], "Выбрали файл - " + paths[1]);
        QCOMPARE(lines.last(), QString(mz::kDosLine));
    }
    QCOMPARE(form->LabelInputFile->text(), paths[files - 1]);
}

void TestMain::refusedDrops_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QPoint>("where");
    for (const char* kind : {"folder", "web address", "plain text", "file and folder"}) {
        QTest::addRow("%s on the pane", kind) << QString(kind) << QPoint(250, 250);
        QTest::addRow("%s on the button panel", kind) << QString(kind) << QPoint(300, 40);
    }
}

void TestMain::refusedDrops() {
    QFETCH(QString, kind);
    QFETCH(QPoint, where);
    const QString file = QString::fromStdString(WriteFile(dir, "drop.exe", "MZ"));
    QMimeData data;
    if (kind == "folder")
        data.setUrls(LocalUrls({dir.path()}));
    else if (kind == "web address")
        data.setUrls({QUrl("https://example.org/setup.exe")});
    else if (kind == "plain text")
        data.setText("e_magic    = 5A4D");
    else
        data.setUrls(LocalUrls({file, dir.path()}));
    form->LabelInputFile->setText("прежний.exe");

    const DragResult result = DragAndDrop(*form, where, data);
    QVERIFY(!result.enterAccepted);
    QCoreApplication::processEvents();
    QCOMPARE(form->RichEdit1->toPlainText(), QString());
    QCOMPARE(form->LabelInputFile->text(), QString("прежний.exe"));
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

QTEST_MAIN(TestMain)
#include "tst_main.moc"

// Every refusal's box says why: the reader's exact message as the box's text
// and the reason under it, driven through the real dialog and box.

#include "Application.h"
#include "Fixtures.h"
#include "Main.h"
#include "ModalDriver.h"
#include "Report.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace fixtures;

class TestBoxes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void refusalSaysWhy_data();
    void refusalSaysWhy();

private:
    QTemporaryDir dir;
};

void TestBoxes::initTestCase() {
    SetUpApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    QVERIFY(dir.isValid());
}

void TestBoxes::refusalSaysWhy_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing file") << "missing"
                                  << "файл не найден";
    QTest::newRow("broken link") << "broken link"
                                 << "файл не найден";
    QTest::newRow("no write bit") << "read-only"
                                  << "файл только для чтения";
    QTest::newRow("running program") << "running"
                                     << "файл занят запущенной программой";
    QTest::newRow("named pipe") << "pipe"
                                << "это именованный канал, а не файл";
    QTest::newRow("terminal or /dev/null") << "character device"
                                           << "это символьное устройство, а не файл";
    QTest::newRow("a file as a folder") << "through a file"
                                        << "часть пути не является папкой";
    QTest::newRow("symbolic link loop") << "loop"
                                        << "слишком много символических ссылок";
}

void TestBoxes::refusalSaysWhy() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QString path = dir.filePath(kind + ".exe");
    const std::string local = path.toStdString();
    QProcess running;
    if (kind == "broken link") {
        QVERIFY(::symlink(dir.filePath("nowhere").toUtf8().constData(), local.c_str()) == 0);
    } else if (kind == "read-only") {
        WriteFile(dir, kind + ".exe", MzHeader(0x40, 0x40));
        QVERIFY(::chmod(local.c_str(), 0444) == 0);
    } else if (kind == "running") {
        QVERIFY(QFile::copy("/bin/sleep", path));
        QVERIFY(::chmod(local.c_str(), 0755) == 0);
        running.start(path, {"30"});
        QVERIFY(running.waitForStarted());
    } else if (kind == "pipe") {
        QVERIFY(::mkfifo(local.c_str(), 0644) == 0);
    } else if (kind == "character device") {
        path = "/dev/null";
    } else if (kind == "through a file") {
        path = QString::fromStdString(WriteFile(dir, "plain.exe", "MZ")) + "/inner.exe";
    } else if (kind == "loop") {
        const QString other = dir.filePath("other.exe");
        QVERIFY(::symlink(other.toUtf8().constData(), local.c_str()) == 0);
        QVERIFY(::symlink(local.c_str(), other.toUtf8().constData()) == 0);
    }

    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QString text;
    QString informative;
    QMessageBox::Icon icon = QMessageBox::Critical;
    auto answered = AnswerDialog(path);
    auto dismissed = WhenModal<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        informative = box->informativeText();
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    form.Button3->click();
    QVERIFY(*answered);
    QVERIFY(*dismissed);
    if (running.state() != QProcess::NotRunning) {
        running.kill();
        running.waitForFinished();
    }

    QCOMPARE(text, "ReadDosHeader.Ошибка открытия файла " + path);
    QCOMPARE(informative, "Причина: " + reason);
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(form.RichEdit1->toPlainText().split('\n').last(), QString(mz::kReaderFailedLine));
}

// Qt's dialog keeps its history in the user's configuration; keep it away
// from the real one before the application exists.
int main(int argc, char* argv[]) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    TestBoxes test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_boxes.moc"

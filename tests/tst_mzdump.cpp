// mzdump, run as a user would run it, against the window it must agree with.

#include "Application.h"
#include "Fixtures.h"
#include "Main.h"
#include "ModalDriver.h"
#include "Report.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fixtures;

namespace {

struct Run {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

Run Mzdump(const QStringList& arguments) {
    QProcess process;
    process.start(MZDUMP_PATH, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000))
        qFatal("mzdump did not finish");
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

class TestMzdump : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sameLinesAsTheWindow();
    void exitStatus_data();
    void exitStatus();
    void messagesGoToStandardError();
    void pipeIsRefusedAndLeftAlone();
    void closedPipeEndsQuietly();

private:
    QTemporaryDir dir;
    QString windows, dos, notExe, empty, readOnly, missing, odd;
};

void TestMzdump::initTestCase() {
    SetUpApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    windows = QString::fromStdString(WriteFile(dir, "win.exe", MzHeader(0x40, 0x80), 1000));
    dos = QString::fromStdString(WriteFile(dir, "dos.exe", MzHeader(0x40, 0x80), 100));
    notExe = QString::fromStdString(WriteFile(dir, "text.txt", "hello"));
    empty = QString::fromStdString(WriteFile(dir, "empty.exe", ""));
    readOnly = QString::fromStdString(WriteFile(dir, "ro.exe", MzHeader(0x40, 0x80), 1000));
    QVERIFY(::chmod(readOnly.toUtf8().constData(), 0444) == 0);
    missing = dir.filePath("нет.exe");
    odd = QString::fromStdString(WriteFile(dir, "Мой файл <b>&amp;.exe", "MZ"));
}

void TestMzdump::sameLinesAsTheWindow() {
    const QStringList files = {windows, dos, notExe, empty, readOnly, missing, odd, windows};
    TForm1 form;
    form.show();
    for (const QString& file : files) {
        const bool fails = file == readOnly || file == missing;
        auto answered = AnswerDialog(file);
        std::shared_ptr<bool> dismissed = fails ? DismissBox() : nullptr;
        form.Button3->click();
        QVERIFY(*answered);
        QVERIFY(!fails || *dismissed);
    }
    const QByteArray pane = form.RichEdit1->toPlainText().toUtf8() + '\n';

    const Run run = Mzdump(files);
    QCOMPARE(run.code, 1);
    QCOMPARE(run.out, pane);
}

void TestMzdump::exitStatus_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("firstLine"); // a file's name stands for its chosen-file line

    const QString usage = "Использование: mzdump [-h] [--] ФАЙЛ...";
    QTest::newRow("every report complete") << QStringList{"WIN", "DOS", "TEXT"} << 0 << "WIN";
    QTest::newRow("one reader failure") << QStringList{"WIN", "MISSING"} << 1 << "WIN";
    QTest::newRow("no file") << QStringList{} << 2 << "";
    QTest::newRow("unknown option") << QStringList{"-x", "WIN"} << 2 << "";
    QTest::newRow("help") << QStringList{"--help"} << 0 << usage;
    QTest::newRow("short help before a file") << QStringList{"-h", "WIN"} << 0 << usage;
    QTest::newRow("-- then a file named -x") << QStringList{"--", "-x"} << 0 << "-x";
}

void TestMzdump::exitStatus() {
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, firstLine);
    // A file called "-x" in the working directory, reachable only after "--".
    QTemporaryDir here;
    WriteFile(here, "-x", MzHeader(0x40, 0x40), 64);
    const QMap<QString, QString> names = {
        {"WIN", windows}, {"DOS", dos}, {"TEXT", notExe}, {"MISSING", missing}, {"-x", "-x"}};
    QStringList real;
    for (const QString& argument : arguments)
        real << (argument == "-x" && !arguments.contains("--") ? argument
                                                               : names.value(argument, argument));
    if (names.contains(firstLine))
        firstLine = "Выбрали файл - " + names.value(firstLine);

    QProcess process;
    process.setWorkingDirectory(here.path());
    process.start(MZDUMP_PATH, real);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), code);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    QCOMPARE(out.section('\n', 0, 0), firstLine);
    if (code == 2)
        QVERIFY(!process.readAllStandardError().isEmpty());
}

void TestMzdump::messagesGoToStandardError() {
    const Run run = Mzdump({missing, readOnly});
    QCOMPARE(run.code, 1);
    QCOMPARE(QString::fromUtf8(run.err),
             "ReadDosHeader.Ошибка открытия файла " + missing + " (файл не найден)\n" +
                 "ReadDosHeader.Ошибка открытия файла " + readOnly + " (файл только для чтения)\n");
    QCOMPARE(QString::fromUtf8(run.out), "Выбрали файл - " + missing +
                                             "\nОшибка ReadDosHeader\nВыбрали файл - " + readOnly +
                                             "\nОшибка ReadDosHeader\n");
}

void TestMzdump::pipeIsRefusedAndLeftAlone() {
    // A pipe holding a header that a writer put there for its own reader.
    const QString fifo = dir.filePath("pipe.exe");
    QVERIFY(::mkfifo(fifo.toUtf8().constData(), 0644) == 0);
    const int fd = ::open(fifo.toUtf8().constData(), O_RDWR | O_NONBLOCK);
    QVERIFY(fd >= 0);
    const QByteArray header = MzHeader(0x40, 0x40);
    QCOMPARE(::write(fd, header.constData(), header.size()), ssize_t(header.size()));

    const Run run = Mzdump({fifo, dos});
    QByteArray left(header.size() + 1, '\0');
    const ssize_t got = ::read(fd, left.data(), left.size());
    ::close(fd);
    QCOMPARE(got, ssize_t(header.size()));
    QCOMPARE(run.code, 1);
    QCOMPARE(QString::fromUtf8(run.err), "ReadDosHeader.Ошибка открытия файла " + fifo +
                                             " (это именованный канал, а не файл)\n");
    const QStringList out = QString::fromUtf8(run.out).split('\n');
    QCOMPARE(out.size(), 2 + 26 + 1); // the chosen-file lines, and a final newline
    QCOMPARE(out[1], QString(mz::kReaderFailedLine));
    QCOMPARE(out[2], "Выбрали файл - " + dos);
    QCOMPARE(out[27], QString(mz::kDosLine));
}

void TestMzdump::closedPipeEndsQuietly() {
    QStringList many;
    for (int i = 0; i < 5000; ++i)
        many << windows;
    QProcess shell;
    QStringList arguments = {"-c", "\"$0\" \"$@\" | head -n 3; echo \"status ${PIPESTATUS[0]}\"",
                             MZDUMP_PATH};
    shell.start("bash", arguments + many);
    QVERIFY(shell.waitForFinished(30000));
    const QStringList out = QString::fromUtf8(shell.readAllStandardOutput()).split('\n');
    QCOMPARE(out.size(), 5);
    QCOMPARE(out[0], "Выбрали файл - " + windows);
    QCOMPARE(out[2], QString("e_cblp     = 0000"));
    // Neither a message nor death by a signal (which the shell shows as 128+).
    QCOMPARE(out[3], QString("status 1"));
    QCOMPARE(shell.readAllStandardError(), QByteArray());
}

QTEST_MAIN(TestMzdump)
#include "tst_mzdump.moc"

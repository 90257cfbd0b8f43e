// The report: field lines, the verdict's rules and the length measurement.

#include "FileLayer.h"
#include "Fixtures.h"
#include "Report.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace fixtures;

namespace {

std::vector<std::string> Inspect(const std::string& path) {
    mz::VectorLines lines;
    if (!mz::InspectFile(path, lines))
        qFatal("the reader refused %s", path.c_str());
    return lines.lines;
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT

private slots:
    void workedExample();
    void verdict_data();
    void verdict();
    void hexDigits_data();
    void hexDigits();
    void fileReplacedBeforeMeasuring_data();
    void fileReplacedBeforeMeasuring();
    void lengthBeyond4GiBPattern();
    void failedReaderAddsItsLine();
};

void TestReport::workedExample() {
    QByteArray bytes(64, '\0');
    Put16(bytes, 0, 0x5A4D);
    Put16(bytes, 2, 0x0050);
    Put16(bytes, 4, 0x0002);
    Put16(bytes, 8, 0x0004);
    Put16(bytes, 10, 0x000F);
    Put16(bytes, 12, 0xFFFF);
    Put16(bytes, 16, 0x00B8);
    Put16(bytes, 24, 0x0040);
    Put16(bytes, 26, 0x001A);
    Put32(bytes, 60, 0x00000100);
    // e_res2 is not shown, so whatever it holds must not leak into the report.
    for (int offset = 40; offset < 60; ++offset)
        bytes[offset] = '\x7F';
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "example.exe", bytes, 435200);

    const std::vector<std::string> expected = {
        "e_magic    = 5A4D",
        "e_cblp     = 0050",
        "e_cp       = 0002",
        "e_crlc     = 0000",
        "e_cparhdr  = 0004",
        "e_minalloc = 000F",
        "e_maxalloc = FFFF",
        "e_ss       = 0000",
        "e_sp       = 00B8",
        "e_csum     = 0000",
        "e_ip       = 0000",
        "e_cs       = 0000",
        "e_lfarlc   = 0040",
        "e_ovno     = 001A",
        "e_res[0]   = 0000",
        "e_res[1]   = 0000",
        "e_res[2]   = 0000",
        "e_res[3]   = 0000",
        "e_oemid    = 0000",
        "e_oeminfo  = 0000",
        "_lfanew    = 00000100",
        "",
        "Длина файла = 435200",
        "",
        "Вероятно это  Win  *.exe файл",
    };
    const std::vector<std::string> lines = Inspect(path);
    QCOMPARE(lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        QCOMPARE(lines[i], expected[i]);
}

void TestReport::verdict_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("lfanewLine");
    QTest::addColumn<QString>("lengthLine"); // empty: the file is not measured
    QTest::addColumn<QString>("verdictLine");

    const QString notExe = mz::kNotExecutableLine;
    const QString dos = mz::kDosLine;
    const QString win = mz::kWindowsLine;

    QTest::newRow("empty file") << QByteArray() << qint64(0) << "_lfanew    = 00000000"
                                << "" << notExe;
    QTest::newRow("MZ only") << QByteArray("MZ") << qint64(2) << "_lfanew    = 00000000"
                             << "" << dos;
    QByteArray swapped = MzHeader(0x40, 0x40);
    swapped[0] = 'Z';
    swapped[1] = 'M';
    QTest::newRow("ZM, signature swapped") << swapped << qint64(512) << "_lfanew    = 00000040"
                                           << "" << notExe;
    QTest::newRow("e_lfarlc 0x3F") << MzHeader(0x3F, 0x40) << qint64(512) << "_lfanew    = 00000040"
                                   << "" << dos;
    QTest::newRow("e_lfarlc 0x40") << MzHeader(0x40, 0x40) << qint64(512) << "_lfanew    = 00000040"
                                   << "Длина файла = 512" << win;
    QTest::newRow("e_lfarlc 0xFFFF")
        << MzHeader(0xFFFF, 0x40) << qint64(512) << "_lfanew    = 00000040"
        << "Длина файла = 512" << win;
    QTest::newRow("e_lfanew 0x3F") << MzHeader(0x40, 0x3F) << qint64(512) << "_lfanew    = 0000003F"
                                   << "" << dos;
    QTest::newRow("e_lfanew 0x40") << MzHeader(0x40, 0x40) << qint64(64) << "_lfanew    = 00000040"
                                   << "Длина файла = 64" << win;
    QTest::newRow("e_lfanew 0xFFFFFFFF")
        << MzHeader(0x40, 0xFFFFFFFFu) << qint64(512) << "_lfanew    = FFFFFFFF"
        << "" << dos;
    QTest::newRow("e_lfanew 0x80000000")
        << MzHeader(0x40, 0x80000000u) << qint64(512) << "_lfanew    = 80000000"
        << "" << dos;
    QTest::newRow("e_lfanew 0x7FFFFFFF")
        << MzHeader(0x40, 0x7FFFFFFFu) << qint64(512) << "_lfanew    = 7FFFFFFF"
        << "Длина файла = 512" << dos;
    QTest::newRow("length equal to e_lfanew")
        << MzHeader(0x40, 0x80) << qint64(0x80) << "_lfanew    = 00000080"
        << "Длина файла = 128" << win;
    QTest::newRow("e_lfanew one past the end")
        << MzHeader(0x40, 0x80) << qint64(0x7F) << "_lfanew    = 00000080"
        << "Длина файла = 127" << dos;
}

void TestReport::verdict() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, size);
    QFETCH(QString, lfanewLine);
    QFETCH(QString, lengthLine);
    QFETCH(QString, verdictLine);
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "case.exe", bytes.left(int(size)), size);

    const std::vector<std::string> lines = Inspect(path);
    QCOMPARE(lines.size(), size_t(lengthLine.isEmpty() ? 23 : 25));
    QCOMPARE(QString::fromStdString(lines[20]), lfanewLine);
    QCOMPARE(lines[21], std::string());
    if (!lengthLine.isEmpty()) {
        QCOMPARE(QString::fromStdString(lines[22]), lengthLine);
        QCOMPARE(lines[23], std::string());
    }
    QCOMPARE(QString::fromStdString(lines.back()), verdictLine);
}

void TestReport::hexDigits_data() {
    QTest::addColumn<uint>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero, four digits") << 0u << 4 << "0000";
    QTest::newRow("uppercase letters") << 0xABCDu << 4 << "ABCD";
    QTest::newRow("padded") << 0xAu << 8 << "0000000A";
    QTest::newRow("all bits") << 0xFFFFFFFFu << 8 << "FFFFFFFF";
    QTest::newRow("wider than asked is not cut") << 0x12345u << 4 << "12345";
}

void TestReport::hexDigits() {
    QFETCH(uint, value);
    QFETCH(int, digits);
    QFETCH(QString, text);
    std::string appended = "= ";
    mz::AppendHexDigits(appended, value, digits);
    QCOMPARE(QString::fromStdString(appended), "= " + text);
}

void TestReport::fileReplacedBeforeMeasuring_data() {
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("errorText");

    QTest::newRow("removed") << "nothing" << ENOENT << "файл не найден";
    QTest::newRow("replaced by a directory") << "directory" << EISDIR << "это папка, а не файл";
    QTest::newRow("replaced by a named pipe")
        << "pipe" << ESPIPE << "это именованный канал, а не файл";
    QTest::newRow("made read-only") << "read-only" << EACCES << "файл только для чтения";
}

void TestReport::fileReplacedBeforeMeasuring() {
    QFETCH(QString, replacement);
    QFETCH(int, error);
    QFETCH(QString, errorText);
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "changing.exe", MzHeader(0x40, 0x40), 512);
    MessageRecorder recorder;
    mz::IMAGE_DOS_HEADER header;
    std::memset(&header, 0, sizeof header);
    QVERIFY(mz::ReadDosHeader(path, header));
    if (replacement == "read-only") {
        QVERIFY(::chmod(path.c_str(), 0444) == 0);
    } else {
        QVERIFY(QFile::remove(QString::fromStdString(path)));
        if (replacement == "directory")
            QVERIFY(QDir().mkdir(QString::fromStdString(path)));
        if (replacement == "pipe")
            QVERIFY(::mkfifo(path.c_str(), 0644) == 0);
    }

    mz::VectorLines lines;
    lines.Append(mz::kChosenFileLabel + path);
    QElapsedTimer clock;
    clock.start();
    try {
        mz::ReportHeader(header, path, lines);
        QFAIL("the length measurement must throw");
    } catch (const mz::FileIOError& thrown) {
        QCOMPARE(thrown.error(), error);
        QCOMPARE(thrown.refusal().stage, mz::Stage::Length);
        QCOMPARE(std::string(thrown.what()),
                 "Ошибка ввода-вывода " + std::to_string(error) + " при обращении к файлу " + path);
        QCOMPARE(QString::fromStdString(thrown.refusal().reason()), errorText);
    }
    QVERIFY2(clock.elapsed() < 2000, "the measurement must not wait on the file");
    QCOMPARE(lines.lines.size(), size_t(23)); // the chosen-file line and the first 22
    QCOMPARE(lines.lines[21], std::string("_lfanew    = 00000040"));
    QCOMPARE(lines.lines[22], std::string());
    QVERIFY(recorder.messages.empty());
    // Nothing may have been made in place of what went away.
    QCOMPARE(QFileInfo::exists(QString::fromStdString(path)), replacement != "nothing");
}

void TestReport::lengthBeyond4GiBPattern() {
    QTemporaryDir dir;
    const qint64 size = 3LL << 30;
    const std::string path = WriteFile(dir, "huge.exe", MzHeader(0x40, 0x100), size);
    struct stat status {};
    QVERIFY(::stat(path.c_str(), &status) == 0);
    QVERIFY2(status.st_blocks * 512 < (1 << 20), "the fixture must be sparse");

    const std::vector<std::string> lines = Inspect(path);
    QCOMPARE(lines.size(), size_t(25));
    QCOMPARE(lines[22], std::string("Длина файла = 3221225472"));
    QCOMPARE(lines[24], std::string(mz::kWindowsLine));
}

void TestReport::failedReaderAddsItsLine() {
    QTemporaryDir dir;
    MessageRecorder recorder;
    mz::VectorLines lines;
    QVERIFY(!mz::InspectFile(dir.filePath("absent.exe").toStdString(), lines));
    QCOMPARE(lines.lines, std::vector<std::string>{"Ошибка ReadDosHeader"});
    QCOMPARE(recorder.messages.size(), size_t(1));
}

QTEST_APPLESS_MAIN(TestReport)
#include "tst_report.moc"

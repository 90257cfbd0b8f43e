// The report: field lines, the verdict's rules and the length measurement,
// and the inspection value they are formatted from.

#include "Fixtures.h"
#include "Inspection.h"
#include "Report.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <thread>

using namespace fixtures;

namespace {

// The texts as the user reads them; every comparison below uses these.
const QString kNotExe = "Это не *.exe файл";
const QString kDos = "Скорее всего,это DOS *.exe файл";
const QString kWin = "Вероятно это  Win  *.exe файл";
const QString kReaderFailed = "Ошибка ReadDosHeader";

// The report of `path` through the value alone: no hook, nothing thrown.
std::vector<std::string> Inspect(const std::string& path) {
    // Going through the value lets the caller index the returned lines freely: a missing judgement
    // or a refusal ends the process in qFatal, so a report that stops early never gets past this
    // helper.
    const mz::Inspection inspection = mz::InspectPath(path);
    if (!inspection.judgement || inspection.refusal)
        qFatal("the inspection of %s did not reach its verdict", path.c_str());
    mz::VectorLines lines;
    mz::AppendReport(inspection, lines);
    return lines.lines;
}

// The same report through the reader and the report as the window's
// handler calls them.
std::vector<std::string> ReadAndReport(const std::string& path) {
    // Constructed ahead of the reader so that it is in place for the whole call.
    // failedReaderAddsItsLine relies on the same order when it counts one message for a refused
    // file.
    MessageRecorder recorder;
    mz::IMAGE_DOS_HEADER header;
    // The struct has no initial values of its own, so it is cleared first. A file of two bytes is
    // expected to report zeros for the fields it doesn't reach.
    std::memset(&header, 0, sizeof header);
    mz::VectorLines lines;
    if (!mz::ReadDosHeader(path, header))
        qFatal("the reader refused %s", path.c_str());
    mz::ReportHeader(header, path, lines);
    return lines.lines;
}

// Decodes each line from UTF-8, so that Cyrillic text can be compared with the QString constants
// and reads properly in a failure message.
QStringList Strings(const std::vector<std::string>& lines) {
    QStringList list;
    for (const std::string& line : lines)
        list << QString::fromStdString(line);
    return list;
}

// Builds a header from bytes in memory, which lets appendReport test the lines without a file on
// disk.
mz::IMAGE_DOS_HEADER Decoded(const QByteArray& bytes) {
    mz::IMAGE_DOS_HEADER header;
    std::memset(&header, 0, sizeof header);
    mz::DecodeDosHeader(reinterpret_cast<const unsigned char*>(bytes.constData()),
                        std::size_t(bytes.size()), header);
    return header;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot named like a test plus
// _data fills that test's table first, and the test then runs once for each row, so a pair must be
// renamed together.
class TestReport : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void workedExample();
    void verdict_data();
    void verdict();
    void appendReport_data();
    void appendReport();
    void hexDigits_data();
    void hexDigits();
    void fileReplacedBeforeMeasuring_data();
    void fileReplacedBeforeMeasuring();
    void lengthBeyond4GiBPattern();
    void failedReaderAddsItsLine();
    void inspectionsOnSeveralThreads();
};

// The texts every front end takes from the core.
void TestReport::texts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The expected side is written out here or taken from the constants at the top, never from the
    // core, so a changed text in the core fails its own row.
    QTest::newRow("not-an-executable line")
        << mz::VerdictLine(mz::Verdict::NotExecutable) << kNotExe;
    QTest::newRow("DOS line") << mz::VerdictLine(mz::Verdict::Dos) << kDos;
    QTest::newRow("Windows line") << mz::VerdictLine(mz::Verdict::Windows) << kWin;
    QTest::newRow("length label") << mz::kLengthLabel << "Длина файла = ";
    QTest::newRow("reader's failure line") << mz::kReaderFailedLine << kReaderFailed;
    QTest::newRow("chosen file label") << mz::kChosenFileLabel << "Выбрали файл - ";
    QTest::newRow("no file chosen") << mz::kNoFileChosenLine << "Файл не выбрали";
    QTest::newRow("verdict name, not-exe")
        << mz::VerdictName(mz::Verdict::NotExecutable) << "not-exe";
    QTest::newRow("verdict name, dos") << mz::VerdictName(mz::Verdict::Dos) << "dos";
    QTest::newRow("verdict name, windows") << mz::VerdictName(mz::Verdict::Windows) << "windows";
}

void TestReport::texts() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void TestReport::workedExample() {
    // The second argument of Put16 and Put32 is a byte offset into the 64-byte header: offset 16
    // comes out as e_sp and offset 24 as e_lfarlc. Offsets left alone stay zero, which is why
    // e_crlc and e_ss are expected as 0000.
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
    // With e_lfarlc at 0x40 and this value at 0x100, which is 256 and well inside 435200 bytes,
    // the file gets the Windows verdict and its length is measured.
    Put32(bytes, 60, 0x00000100);
    // e_res2 is not shown, so whatever it holds must not leak into the report.
    for (int offset = 40; offset < 60; ++offset)
        bytes[offset] = '\x7F';
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "example.exe", bytes, 435200);

    // The full layout is 21 field lines, an empty line, the length, another empty line and the
    // verdict, 25 in all. The fixed indexes used by the other tests (20 for _lfanew, 22 for the
    // length) follow from this order.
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
    // The sizes are compared first because a failed QCOMPARE leaves the function, which keeps the
    // loop below from indexing past the end. The loop then names the first line that differs.
    QCOMPARE(lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        QCOMPARE(lines[i], expected[i]);
    // The reader and ReportHeader must give the same lines as the inspection value, so a change to
    // one route has to be matched in the other.
    QCOMPARE(ReadAndReport(path), expected);
}

void TestReport::verdict_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("lfanewLine");
    QTest::addColumn<QString>("lengthLine"); // empty: the file is not measured
    QTest::addColumn<QString>("verdictLine");

    const QString notExe = kNotExe;
    const QString dos = kDos;
    const QString win = kWin;

    // Nothing is read from an empty file, yet that is no refusal: the fields are reported as zero,
    // and a zero signature gives the not-an-executable line.
    QTest::newRow("empty file") << QByteArray() << qint64(0) << "_lfanew    = 00000000"
                                << "" << notExe;
    // The signature alone is enough for DOS. The missing e_lfarlc counts as zero, which is below
    // 0x40, so the length is not needed.
    QTest::newRow("MZ only") << QByteArray("MZ") << qint64(2) << "_lfanew    = 00000000"
                             << "" << dos;
    // Both offsets would pass for a Windows file, so the signature is the only thing that can
    // decide this row.
    QByteArray swapped = MzHeader(0x40, 0x40);
    swapped[0] = 'Z';
    swapped[1] = 'M';
    QTest::newRow("ZM, signature swapped") << swapped << qint64(512) << "_lfanew    = 00000040"
                                           << "" << notExe;
    // This row and the next sit on either side of the e_lfarlc limit: 0x3F settles on DOS without
    // measuring, while 0x40 goes on to the length.
    QTest::newRow("e_lfarlc 0x3F") << MzHeader(0x3F, 0x40) << qint64(512) << "_lfanew    = 00000040"
                                   << "" << dos;
    QTest::newRow("e_lfarlc 0x40") << MzHeader(0x40, 0x40) << qint64(512) << "_lfanew    = 00000040"
                                   << "Длина файла = 512" << win;
    QTest::newRow("e_lfarlc 0xFFFF")
        << MzHeader(0xFFFF, 0x40) << qint64(512) << "_lfanew    = 00000040"
        << "Длина файла = 512" << win;
    // An e_lfanew inside the 64-byte header also settles on DOS without a measurement; 0x40 is the
    // first value that passes.
    QTest::newRow("e_lfanew 0x3F") << MzHeader(0x40, 0x3F) << qint64(512) << "_lfanew    = 0000003F"
                                   << "" << dos;
    QTest::newRow("e_lfanew 0x40") << MzHeader(0x40, 0x40) << qint64(64) << "_lfanew    = 00000040"
                                   << "Длина файла = 64" << win;
    // The outcome is that of a signed 32-bit reading: 0xFFFFFFFF is -1 and so below 0x40, giving
    // DOS with no length line. The field line still prints the raw bits.
    QTest::newRow("e_lfanew 0xFFFFFFFF")
        << MzHeader(0x40, 0xFFFFFFFFu) << qint64(512) << "_lfanew    = FFFFFFFF"
        << "" << dos;
    QTest::newRow("e_lfanew 0x80000000")
        << MzHeader(0x40, 0x80000000u) << qint64(512) << "_lfanew    = 80000000"
        << "" << dos;
    // The largest positive signed value passes the lower limit, so the file is measured. Its 512
    // bytes are fewer than 2147483647, and the verdict is DOS after all, this time with a length
    // line.
    QTest::newRow("e_lfanew 0x7FFFFFFF")
        << MzHeader(0x40, 0x7FFFFFFFu) << qint64(512) << "_lfanew    = 7FFFFFFF"
        << "Длина файла = 512" << dos;
    // A length equal to e_lfanew is enough for Windows: 128 against 0x80. The next row is one byte
    // shorter, 127 against 128, and becomes DOS.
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
    // left() returns the whole array when size exceeds it, so a row with size 512 passes its
    // header unchanged and leaves the final length to the last argument.
    const std::string path = WriteFile(dir, "case.exe", bytes.left(int(size)), size);

    const mz::Inspection inspection = mz::InspectPath(path);
    QVERIFY(inspection.header);
    QVERIFY(inspection.judgement);
    QVERIFY(!inspection.refusal);
    // An empty lengthLine stands for "not measured", so the same column checks the flag here and
    // the number of lines further down.
    QCOMPARE(inspection.judgement->measured, !lengthLine.isEmpty());
    if (inspection.judgement->measured)
        QCOMPARE(inspection.judgement->length, size);
    QCOMPARE(QString(mz::VerdictLine(inspection.judgement->verdict)), verdictLine);

    const std::vector<std::string> lines = Inspect(path);
    // 23 is the 21 field lines, an empty line and the verdict; a measured file adds the length and
    // one more empty line.
    QCOMPARE(lines.size(), size_t(lengthLine.isEmpty() ? 23 : 25));
    QCOMPARE(QString::fromStdString(lines[20]), lfanewLine);
    QCOMPARE(lines[21], std::string());
    if (!lengthLine.isEmpty()) {
        QCOMPARE(QString::fromStdString(lines[22]), lengthLine);
        QCOMPARE(lines[23], std::string());
    }
    QCOMPARE(QString::fromStdString(lines.back()), verdictLine);
    QCOMPARE(ReadAndReport(path), lines);
}

// The lines are a function of the value alone: no file is read here.
void TestReport::appendReport_data() {
    QTest::addColumn<bool>("header");
    QTest::addColumn<int>("verdict");       // -1: not judged
    QTest::addColumn<qint64>("length");     // -1: not measured
    QTest::addColumn<int>("stage");         // -1: not refused
    QTest::addColumn<QStringList>("after"); // the lines after the field block, if any

    const int open = int(mz::Stage::Open);
    QTest::newRow("refused at the open")
        << false << -1 << qint64(-1) << open << QStringList{kReaderFailed};
    QTest::newRow("refused at the read")
        << false << -1 << qint64(-1) << int(mz::Stage::Read) << QStringList{kReaderFailed};
    // The empty line after the fields is already there when the length is refused, but neither a
    // length nor a verdict follows, and the reader's failure line is not added either.
    QTest::newRow("refused at the length")
        << true << -1 << qint64(-1) << int(mz::Stage::Length) << QStringList{""};
    QTest::newRow("judged without the length")
        << true << int(mz::Verdict::Dos) << qint64(-1) << -1 << QStringList{"", kDos};
    // 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit value can hold; cut to
    // 32 bits it would print as 0.
    QTest::newRow("judged on the length")
        << true << int(mz::Verdict::Windows) << qint64(4294967296) << -1
        << QStringList{"", "Длина файла = 4294967296", "", kWin};
    QTest::newRow("not an executable")
        << true << int(mz::Verdict::NotExecutable) << qint64(-1) << -1 << QStringList{"", kNotExe};
    // With no header, judgement or refusal, nothing is appended, not even an empty line.
    QTest::newRow("nothing known") << false << -1 << qint64(-1) << -1 << QStringList{};
}

void TestReport::appendReport() {
    QFETCH(bool, header);
    QFETCH(int, verdict);
    QFETCH(qint64, length);
    QFETCH(int, stage);
    QFETCH(QStringList, after);
    mz::Inspection inspection;
    // This one header serves every row that has a header, whatever its verdict. The
    // not-an-executable row keeps a valid 5A4D signature, so the test fails if the report works
    // out the verdict from the fields instead of taking it from the judgement.
    QByteArray bytes = MzHeader(0x40, 0xFFFFFFFEu);
    Put16(bytes, 36, 0xBEEF); // e_oemid, in line 19
    if (header)
        inspection.header = Decoded(bytes);
    if (verdict >= 0) {
        mz::Judgement judgement;
        judgement.verdict = mz::Verdict(verdict);
        judgement.measured = length >= 0;
        // Unmeasured rows store -1 here while measured is false. No length line is expected for
        // them, so the flag decides, not the number.
        judgement.length = length;
        inspection.judgement = judgement;
    }
    // ENOENT is used for every stage, since the expected lines differ by stage and header and not
    // by cause.
    if (stage >= 0)
        inspection.refusal = mz::RefusalAt(mz::Stage(stage), mz::Cause{ENOENT}, "/x.exe");

    mz::VectorLines lines;
    // A line already present must survive in first place, which shows that the report appends and
    // doesn't clear its target.
    lines.Append("before");
    mz::AppendReport(inspection, lines);
    QStringList got = Strings(lines.lines);
    QCOMPARE(got.takeFirst(), QString("before"));
    if (header) {
        QVERIFY(got.size() >= 21);
        QCOMPARE(got[0], QString("e_magic    = 5A4D"));
        QCOMPARE(got[12], QString("e_lfarlc   = 0040"));
        QCOMPARE(got[18], QString("e_oemid    = BEEF"));
        QCOMPARE(got[20], QString("_lfanew    = FFFFFFFE"));
        got = got.mid(21);
    }
    QCOMPARE(got, after);
}

void TestReport::hexDigits_data() {
    QTest::addColumn<uint>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero, four digits") << 0u << 4 << "0000";
    QTest::newRow("uppercase letters") << 0xABCDu << 4 << "ABCD";
    QTest::newRow("padded") << 0xAu << 8 << "0000000A";
    QTest::newRow("all bits") << 0xFFFFFFFFu << 8 << "FFFFFFFF";
    // The digit count is a minimum width: five significant digits asked for as four still come out
    // as five.
    QTest::newRow("wider than asked is not cut") << 0x12345u << 4 << "12345";
}

void TestReport::hexDigits() {
    QFETCH(uint, value);
    QFETCH(int, digits);
    QFETCH(QString, text);
    // The prefix shows that the digits are added to the string and don't replace it.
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
    // The file can still be read, and the reader has accepted it by then, but the length step is
    // expected to refuse it with EACCES once write permission is gone.
    QTest::newRow("made read-only") << "read-only" << EACCES << "файл только для чтения";
}

void TestReport::fileReplacedBeforeMeasuring() {
    QFETCH(QString, replacement);
    QFETCH(int, error);
    QFETCH(QString, errorText);
    QTemporaryDir dir;
    // Both offsets are 0x40 so that the verdict depends on the length. A lower value in either
    // would settle on DOS without measuring, and the change to the file would go unnoticed.
    const std::string path = WriteFile(dir, "changing.exe", MzHeader(0x40, 0x40), 512);
    MessageRecorder recorder;
    mz::IMAGE_DOS_HEADER header;
    std::memset(&header, 0, sizeof header);
    // The header is read while the file is still an ordinary one of 512 bytes. Only the later
    // length step meets the replacement, which is why stage Length is expected.
    QVERIFY(mz::ReadDosHeader(path, header));
    if (replacement == "read-only") {
        QVERIFY(::chmod(path.c_str(), 0444) == 0);
    } else {
        // The old name has to go first, because mkdir and mkfifo fail on a path that exists. The
        // "nothing" row matches neither branch below and leaves the path absent.
        QVERIFY(QFile::remove(QString::fromStdString(path)));
        if (replacement == "directory")
            QVERIFY(QDir().mkdir(QString::fromStdString(path)));
        if (replacement == "pipe")
            QVERIFY(::mkfifo(path.c_str(), 0644) == 0);
    }

    // The value says the same as what the report raises, and keeps the lines.
    const mz::Inspection judged = mz::InspectHeader(header, path);
    QVERIFY(judged.header);
    QVERIFY(!judged.judgement);
    QVERIFY(judged.refusal);
    QCOMPARE(judged.refusal->stage, mz::Stage::Length);
    QCOMPARE(judged.refusal->cause.error, error);
    QCOMPARE(QString::fromStdString(judged.refusal->reason()), errorText);
    mz::VectorLines value;
    mz::AppendReport(judged, value);
    // The 21 field lines and the empty line after them are kept although no verdict was reached.
    QCOMPARE(value.lines.size(), size_t(22));

    mz::VectorLines lines;
    lines.Append("Выбрали файл - " + path);
    // Opening a named pipe that nobody holds at the other end can block, so the time of the call
    // is checked along with its error.
    QElapsedTimer clock;
    clock.start();
    try {
        mz::ReportHeader(header, path, lines);
        // Reached only if ReportHeader returns normally; otherwise control goes to the handler,
        // which checks the error, the stage and the texts.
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
    // Skipping the chosen-file line leaves exactly what AppendReport produced, so lines written
    // before the throw match those of the value.
    QCOMPARE(std::vector<std::string>(lines.lines.begin() + 1, lines.lines.end()), value.lines);
    QCOMPARE(lines.lines[21], std::string("_lfanew    = 00000040"));
    QCOMPARE(lines.lines[22], std::string());
    // The recorder has been alive since before the reader ran, so this covers the reader and the
    // report: the failure travels as an exception and no message is raised.
    QVERIFY(recorder.messages.empty());
    // Nothing may have been made in place of what went away.
    QCOMPARE(QFileInfo::exists(QString::fromStdString(path)), replacement != "nothing");
}

void TestReport::lengthBeyond4GiBPattern() {
    QTemporaryDir dir;
    // 3 GiB is 3221225472, above the signed 32-bit maximum of 2147483647, so a length held in such
    // a type would come out negative. The LL suffix matters for the same reason: 3 << 30 doesn't
    // fit in a 32-bit int.
    const qint64 size = 3LL << 30;
    const std::string path = WriteFile(dir, "huge.exe", MzHeader(0x40, 0x100), size);
    struct stat status {};
    QVERIFY(::stat(path.c_str(), &status) == 0);
    // st_blocks counts units of 512 bytes, so this requires less than 1 MiB to be really allocated
    // for the 3 GiB file.
    QVERIFY2(status.st_blocks * 512 < (1 << 20), "the fixture must be sparse");

    const std::vector<std::string> lines = Inspect(path);
    QCOMPARE(lines.size(), size_t(25));
    QCOMPARE(lines[22], std::string("Длина файла = 3221225472"));
    QCOMPARE(QString::fromStdString(lines[24]), kWin);
}

void TestReport::failedReaderAddsItsLine() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("absent.exe").toStdString();
    {
        // The inner block ends the recorder's life before InspectPath is called, so the second
        // half checks the value route with no recorder in place.
        MessageRecorder recorder;
        mz::VectorLines lines;
        QVERIFY(!mz::InspectFile(path, lines));
        QCOMPARE(Strings(lines.lines), QStringList{kReaderFailed});
        QCOMPARE(recorder.messages.size(), size_t(1));
    }
    const mz::Inspection inspection = mz::InspectPath(path);
    mz::VectorLines lines;
    mz::AppendReport(inspection, lines);
    QCOMPARE(Strings(lines.lines), QStringList{kReaderFailed});
}

// mzdump runs inspections on several threads: each must come out as it does
// alone, refusals and measured lengths included.
void TestReport::inspectionsOnSeveralThreads() {
    QTemporaryDir dir;
    // The order matters: the checks at the end use positions 0, 1 and 3. In dos.exe e_lfanew is
    // 0x1000, or 4096, one more than its 4095 bytes, so it is measured and still judged DOS.
    const std::vector<std::string> paths = {
        WriteFile(dir, "win.exe", MzHeader(0x40, 0x80), 4096),
        WriteFile(dir, "dos.exe", MzHeader(0x40, 0x1000), 4095),
        WriteFile(dir, "mz.exe", "MZ"),
        dir.filePath("absent.exe").toStdString(),
        WriteFile(dir, "empty.exe", ""),
    };
    // Refused names side by side in the same folder.
    const RefusedName pipe(Refused::NamedPipe, dir, "pipe.exe");
    const RefusedName readOnly(Refused::ReadOnly, dir, "ro.exe");
    const RefusedName folder(Refused::Directory, dir, "folder.exe");
    const RefusedName socket(Refused::Socket, dir, "socket.exe");
    std::vector<std::string> names = paths;
    for (const RefusedName* refused : {&pipe, &readOnly, &folder, &socket})
        names.push_back(refused->local());
    // Filled on this thread before any other starts and only read afterwards, so the threads can
    // share it without a lock.
    std::vector<std::vector<std::string>> alone;
    for (const std::string& name : names) {
        mz::VectorLines lines;
        mz::AppendReport(mz::InspectPath(name), lines);
        alone.push_back(lines.lines);
    }

    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    // Each thread writes only its own element and the vector is never resized while they run, so
    // no lock is needed. The counts are compared after the join, which keeps the Qt Test macros on
    // the main thread.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop goes on changing it; the rest is captured by reference and
        // outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // The offset by t starts each thread on a different name: thread 3 begins at
                // absent.exe and, with nine names, wraps to win.exe in its round 6. Over 300
                // rounds each thread visits every name at least 33 times.
                const std::size_t which = std::size_t(round + t) % names.size();
                mz::VectorLines lines;
                mz::AppendReport(mz::InspectPath(names[which]), lines);
                // The comparison adds 0 or 1, so the element ends up as the number of rounds that
                // differed from the single-threaded result.
                mismatches[std::size_t(t)] += lines.lines != alone[which];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        QCOMPARE(mismatches[std::size_t(t)], 0);
    // The threads were only compared with the baseline, so these checks make sure the baseline
    // itself is right and not merely repeatable.
    QCOMPARE(Strings(alone[3]), QStringList{kReaderFailed});
    for (std::size_t i = paths.size(); i < names.size(); ++i)
        QCOMPARE(Strings(alone[i]), QStringList{kReaderFailed});
    QCOMPARE(QString::fromStdString(alone[0].back()), kWin);
    QCOMPARE(QString::fromStdString(alone[1].back()), kDos);
}

// Runs the tests without creating an application object. The .moc include after it is needed
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(TestReport)
#include "tst_report.moc"

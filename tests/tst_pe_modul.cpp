// The reader: what it decodes, when it refuses, and that it leaves the file
// as it found it.

#include "Fixtures.h"
#include "PE_Modul.h"
#include "Report.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace fixtures;

namespace {

const std::string kOpenError = "ReadDosHeader.Ошибка открытия файла ";
const std::string kReadError = "ReadDosHeader.Ошибка чтения файла ";

mz::IMAGE_DOS_HEADER Zeroed() {
    mz::IMAGE_DOS_HEADER header;
    std::memset(&header, 0, sizeof header);
    return header;
}

enum class Refusal { Missing, Directory, ReadOnly, BrokenLink, RunningProgram, NamedPipe, Socket };

} // namespace

Q_DECLARE_METATYPE(Refusal)

class TestPeModul : public QObject {
    Q_OBJECT

private slots:
    void decodesLittleEndianFields();
    void shortFilesLeaveZeros_data();
    void shortFilesLeaveZeros();
    void refusals_data();
    void refusals();
    void pathIsUsedAsGiven();
    void unusualPaths_data();
    void unusualPaths();
    void readsOnceAtMost64Bytes();
    void interruptedReadIsRetried();
    void fileIsLeftUnchanged();
};

void TestPeModul::decodesLittleEndianFields() {
    QTemporaryDir dir;
    QByteArray bytes;
    for (int i = 0; i < 100; ++i)
        bytes.append(static_cast<char>(i + 1));
    MessageRecorder recorder;
    auto header = Zeroed();
    QVERIFY(mz::ReadDosHeader(WriteFile(dir, "pattern.bin", bytes), header));
    QVERIFY(recorder.messages.empty());

    QCOMPARE(header.e_magic, std::uint16_t(0x0201));
    QCOMPARE(header.e_cblp, std::uint16_t(0x0403));
    QCOMPARE(header.e_lfarlc, std::uint16_t(0x1A19));
    QCOMPARE(header.e_res[0], std::uint16_t(0x1E1D));
    QCOMPARE(header.e_res[3], std::uint16_t(0x2423));
    QCOMPARE(header.e_oemid, std::uint16_t(0x2625));
    QCOMPARE(header.e_oeminfo, std::uint16_t(0x2827));
    QCOMPARE(header.e_res2[0], std::uint16_t(0x2A29));
    QCOMPARE(header.e_res2[9], std::uint16_t(0x3C3B));
    QCOMPARE(header.e_lfanew, std::int32_t(0x403F3E3D));
}

void TestPeModul::shortFilesLeaveZeros_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("magic");
    QTest::addColumn<int>("lfanew");

    QTest::newRow("empty file") << QByteArray() << 0 << 0;
    QTest::newRow("MZ only") << QByteArray("MZ") << 0x5A4D << 0;
    QTest::newRow("one byte") << QByteArray("M") << 0x004D << 0;
    QTest::newRow("lfanew cut after two bytes")
        << QByteArray(60, '\0').append("\x34\x12", 2) << 0 << 0x1234;
    QByteArray negative(64, '\0');
    Put32(negative, kLfanew, 0xFFFFFFFEu);
    QTest::newRow("negative lfanew") << negative << 0 << -2;
}

void TestPeModul::shortFilesLeaveZeros() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, magic);
    QFETCH(int, lfanew);
    QTemporaryDir dir;
    MessageRecorder recorder;
    mz::IMAGE_DOS_HEADER header = Zeroed();
    QVERIFY(mz::ReadDosHeader(WriteFile(dir, "short.bin", bytes), header));
    QVERIFY(recorder.messages.empty());

    QCOMPARE(int(header.e_magic), magic);
    QCOMPARE(int(header.e_lfanew), lfanew);
    mz::IMAGE_DOS_HEADER expected = Zeroed();
    expected.e_magic = header.e_magic;
    expected.e_lfanew = header.e_lfanew;
    QVERIFY(std::memcmp(&expected, &header, sizeof header) == 0);
}

void TestPeModul::refusals_data() {
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<bool>("openError");

    QTest::newRow("missing file") << Refusal::Missing << true;
    QTest::newRow("directory") << Refusal::Directory << true;
    QTest::newRow("read-only file") << Refusal::ReadOnly << true;
    QTest::newRow("broken link") << Refusal::BrokenLink << true;
    QTest::newRow("running program") << Refusal::RunningProgram << true;
    QTest::newRow("named pipe") << Refusal::NamedPipe << false;
    QTest::newRow("socket") << Refusal::Socket << true;
}

void TestPeModul::refusals() {
    QFETCH(Refusal, refusal);
    QFETCH(bool, openError);
    QTemporaryDir dir;
    std::string path = dir.filePath("target").toStdString();
    QProcess running;
    int socketFd = -1;

    switch (refusal) {
    case Refusal::Missing:
        break;
    case Refusal::Directory:
        QVERIFY(QDir(dir.path()).mkdir("target"));
        break;
    case Refusal::ReadOnly:
        path = WriteFile(dir, "target", MzHeader(0x40, 0x40));
        QVERIFY(::chmod(path.c_str(), 0444) == 0);
        break;
    case Refusal::BrokenLink:
        QVERIFY(::symlink(dir.filePath("nowhere").toStdString().c_str(), path.c_str()) == 0);
        break;
    case Refusal::RunningProgram:
        QVERIFY(QFile::copy("/bin/sleep", QString::fromStdString(path)));
        QVERIFY(::chmod(path.c_str(), 0755) == 0);
        running.start(QString::fromStdString(path), {"30"});
        QVERIFY(running.waitForStarted());
        break;
    case Refusal::NamedPipe:
        QVERIFY(::mkfifo(path.c_str(), 0644) == 0);
        break;
    case Refusal::Socket: {
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(path.size() < sizeof address.sun_path);
        std::strcpy(address.sun_path, path.c_str());
        QVERIFY(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        break;
    }
    }

    MessageRecorder recorder;
    mz::IMAGE_DOS_HEADER header = Zeroed();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!mz::ReadDosHeader(path, header));
    QVERIFY2(clock.elapsed() < 2000, "the reader must not wait on the file");

    QCOMPARE(recorder.messages.size(), size_t(1));
    QCOMPARE(recorder.messages.front(), (openError ? kOpenError : kReadError) + path);
    // Neither the name nor a link's target may come into existence.
    if (refusal == Refusal::Missing)
        QVERIFY(!QFileInfo::exists(QString::fromStdString(path)));
    if (refusal == Refusal::BrokenLink)
        QVERIFY(!QFileInfo::exists(dir.filePath("nowhere")));

    if (running.state() != QProcess::NotRunning) {
        running.kill();
        running.waitForFinished();
    }
    if (socketFd >= 0)
        ::close(socketFd);
}

void TestPeModul::pathIsUsedAsGiven() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("папка с пробелами"));
    const QString name = "папка с пробелами/<b>Программа &amp; ко.exe";
    const std::string path = WriteFile(dir, name, "MZ");
    MessageRecorder recorder;
    mz::IMAGE_DOS_HEADER header = Zeroed();
    QVERIFY(mz::ReadDosHeader(path, header));
    QCOMPARE(header.e_magic, std::uint16_t(0x5A4D));

    const std::string missing = path + " нет";
    QVERIFY(!mz::ReadDosHeader(missing, header));
    QCOMPARE(recorder.messages.size(), size_t(1));
    QCOMPARE(recorder.messages.front(), kOpenError + missing);
}

void TestPeModul::unusualPaths_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opens");
    QTest::newRow("4,000 characters") << "long" << true;
    QTest::newRow("newline in the name") << "newline" << true;
    QTest::newRow("symbolic link loop") << "loop" << false;
    QTest::newRow("through a file as if a folder") << "not-a-folder" << false;
}

void TestPeModul::unusualPaths() {
    QFETCH(QString, kind);
    QFETCH(bool, opens);
    QTemporaryDir dir;
    std::string path;
    if (kind == "long") {
        QString folder = dir.path();
        while (folder.size() < 4000 - 260)
            folder += '/' + QString(200, 'd');
        QVERIFY(QDir().mkpath(folder));
        path = (folder + '/' + QString(4000 - folder.size() - 5, 'x') + ".exe").toStdString();
        QFile file(QString::fromStdString(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(MzHeader(0x40, 0x40));
        file.close();
        QCOMPARE(QString::fromStdString(path).size(), 4000);
    } else if (kind == "newline") {
        path = WriteFile(dir, "two\nlines.exe", MzHeader(0x40, 0x40));
    } else if (kind == "loop") {
        path = dir.filePath("a").toStdString();
        const std::string other = dir.filePath("b").toStdString();
        QVERIFY(::symlink(other.c_str(), path.c_str()) == 0);
        QVERIFY(::symlink(path.c_str(), other.c_str()) == 0);
    } else {
        path = WriteFile(dir, "plain", "MZ") + "/inner.exe";
    }

    MessageRecorder recorder;
    mz::VectorLines lines;
    QCOMPARE(mz::InspectFile(path, lines), opens);
    if (opens) {
        QVERIFY(recorder.messages.empty());
        QCOMPARE(lines.lines.size(), size_t(25));
        QCOMPARE(lines.lines.back(), std::string(mz::kWindowsLine));
    } else {
        QCOMPARE(recorder.messages, std::vector<std::string>{kOpenError + path});
    }
}

namespace {
int readCalls = 0;
std::size_t largestRead = 0;
ssize_t CountingRead(int fd, void* buffer, std::size_t count) {
    ++readCalls;
    largestRead = std::max(largestRead, count);
    return mz::DefaultSystemCalls().read(fd, buffer, count);
}

int interruptionsLeft = 0;
ssize_t InterruptedRead(int fd, void* buffer, std::size_t count) {
    if (interruptionsLeft > 0) {
        --interruptionsLeft;
        errno = EINTR;
        return -1;
    }
    return mz::DefaultSystemCalls().read(fd, buffer, count);
}
} // namespace

void TestPeModul::readsOnceAtMost64Bytes() {
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "big.exe", MzHeader(0x40, 0x100), 1 << 20);
    SystemCallsGuard guard;
    mz::Sys().read = &CountingRead;
    readCalls = 0;
    largestRead = 0;
    mz::VectorLines lines;
    QVERIFY(mz::InspectFile(path, lines));
    QCOMPARE(readCalls, 1);
    QCOMPARE(largestRead, size_t(64));
}

void TestPeModul::interruptedReadIsRetried() {
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "a.exe", "MZ");
    SystemCallsGuard guard;
    mz::Sys().read = &InterruptedRead;
    interruptionsLeft = 2;
    MessageRecorder recorder;
    mz::IMAGE_DOS_HEADER header = Zeroed();
    QVERIFY(mz::ReadDosHeader(path, header));
    QVERIFY(recorder.messages.empty());
    QCOMPARE(header.e_magic, std::uint16_t(0x5A4D));
    QCOMPARE(interruptionsLeft, 0);
}

void TestPeModul::fileIsLeftUnchanged() {
    QTemporaryDir dir;
    const QByteArray bytes = MzHeader(0x40, 0x80) + QByteArray(200, 'x');
    const std::string path = WriteFile(dir, "keep.exe", bytes);
    // Old times, so that a read which touched the access time would show.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    QVERIFY(::utimensat(AT_FDCWD, path.c_str(), old, 0) == 0);
    struct stat before {};
    QVERIFY(::stat(path.c_str(), &before) == 0);

    mz::VectorLines lines;
    QVERIFY(mz::InspectFile(path, lines));
    QCOMPARE(lines.lines.back(), std::string(mz::kWindowsLine));

    struct stat after {};
    QVERIFY(::stat(path.c_str(), &after) == 0);
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QCOMPARE(after.st_atim.tv_sec, before.st_atim.tv_sec);
    QCOMPARE(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    QCOMPARE(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    QCOMPARE(after.st_mode, before.st_mode);
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

QTEST_APPLESS_MAIN(TestPeModul)
#include "tst_pe_modul.moc"

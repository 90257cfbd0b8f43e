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
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace fixtures;

namespace {

const std::string kOpenError = "ReadDosHeader.Ошибка открытия файла ";
const std::string kReadError = "ReadDosHeader.Ошибка чтения файла ";

mz::IMAGE_DOS_HEADER Zeroed() {
    mz::IMAGE_DOS_HEADER header;
    std::memset(&header, 0, sizeof header);
    return header;
}

enum class Refusal {
    Missing,
    Directory,
    ReadOnly,
    BrokenLink,
    RunningProgram,
    NamedPipe,
    Socket,
    CharacterDevice,
    ThroughAFile,
    LinkLoop,
    NameTooLong,
    NoPermission,
    NotReadable,
    UnreadableNoWriteBit,
    ReadOnlyFileSystem,
    ImmutableFile,
    ReadOnlyBlockDevice,
    BlockDeviceFlaggedReadOnly,
    ReadOnlyMount,
    ReadOnlyLoopDevice,
    ReadFails,
};

// Seams for what a test running as root cannot make for real: the kernel's
// answer to the reopen, a block device's status, a failing disk.
int failingOpenError = 0;
int FailingReopen(int, const char*, int) {
    errno = failingOpenError;
    return -1;
}
mode_t blockDeviceMode = 0444;
int BlockDeviceStat(int fd, struct stat* status) {
    const int result = mz::DefaultSystemCalls().fstat(fd, status);
    status->st_mode = S_IFBLK | blockDeviceMode;
    return result;
}
// The kernel's access answer for one kind of access (R_OK, W_OK), the rest
// as the kernel says.
int failingAccessMode = 0;
int failingAccessError = 0;
int FailingAccess(int directory, const char* path, int mode, int flags) {
    if (mode & failingAccessMode) {
        errno = failingAccessError;
        return -1;
    }
    return mz::DefaultSystemCalls().faccessat(directory, path, mode, flags);
}
int ReadOnlyFlag(int, unsigned long request, void* argument) {
    if (request != BLKROGET)
        return mz::DefaultSystemCalls().ioctl(-1, request, argument);
    *static_cast<int*>(argument) = 1;
    return 0;
}

// Runs a command; its standard output, or nothing when it failed.
std::optional<QString> Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// A file made immutable (chattr +i) for one test, and made plain again.
class Immutable {
public:
    explicit Immutable(const std::string& path)
        : path_(QString::fromStdString(path)), set_(Run("chattr", {"+i", path_}).has_value()) {}
    ~Immutable() {
        if (set_)
            Run("chattr", {"-i", path_});
    }
    bool set() const { return set_; }

private:
    QString path_;
    bool set_;
};

// A file system mounted for one test and taken away at its end, whatever
// happens in between.
class Mount {
public:
    Mount(const std::string& type, const std::string& options, const std::string& target)
        : target_(target),
          mounted_(::mount(type.c_str(), target.c_str(), type.c_str(), 0, options.c_str()) == 0) {}
    ~Mount() {
        if (mounted_)
            ::umount2(target_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    bool remountReadOnly() {
        return ::mount(nullptr, target_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string target_;
    bool mounted_;
};

// A read-only loop device over a file, detached at the end of the test.
class LoopDevice {
public:
    explicit LoopDevice(const QString& backing)
        : device_(Run("losetup", {"-r", "-f", "--show", backing}).value_or(QString())) {}
    ~LoopDevice() {
        if (!device_.isEmpty())
            Run("losetup", {"-d", device_});
    }
    QString device() const { return device_; }

private:
    QString device_;
};
// Every open the layer makes, by name; reopens through the descriptor folder
// are named by the number they reopen.
struct Open {
    std::string name;
    int flags;
    bool reopen;
};
std::vector<Open> opens;
int CountingOpen(const char* path, int flags) {
    opens.push_back({path, flags, false});
    return mz::DefaultSystemCalls().open(path, flags);
}
int CountingOpenAt(int directory, const char* path, int flags) {
    opens.push_back({path, flags, directory != AT_FDCWD});
    return mz::DefaultSystemCalls().openat(directory, path, flags);
}

ssize_t FailingRead(int, void*, std::size_t) {
    errno = EIO;
    return -1;
}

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
    void pipeKeepsItsDataAndItsWaiters();
    void terminalKeepsWhatWasTypedAhead();
    void accessTimeAskedOnlyWhereAllowed_data();
    void accessTimeAskedOnlyWhereAllowed();
    void pathIsUsedAsGiven();
    void unusualPaths_data();
    void unusualPaths();
    void readsOnceAtMost64Bytes();
    void interruptedReadIsRetried();
    void fileIsLeftUnchanged();
    void overlayLowerFileIsNotCopiedUp();
    void watcherSeesNoWrite();
    void runningProgramStaysStartable();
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
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing file") << Refusal::Missing << true << "файл не найден";
    QTest::newRow("broken link") << Refusal::BrokenLink << true << "файл не найден";
    QTest::newRow("directory") << Refusal::Directory << true << "это папка, а не файл";
    QTest::newRow("read-only file") << Refusal::ReadOnly << true << "файл только для чтения";
    QTest::newRow("read-only file system")
        << Refusal::ReadOnlyFileSystem << true << "файл только для чтения";
    QTest::newRow("read-only block device")
        << Refusal::ReadOnlyBlockDevice << true << "файл только для чтения";
    QTest::newRow("no permission") << Refusal::NoPermission << true << "доступ запрещён";
    QTest::newRow("not readable") << Refusal::NotReadable << true << "доступ запрещён";
    QTest::newRow("not readable, no write bit")
        << Refusal::UnreadableNoWriteBit << true << "доступ запрещён";
    QTest::newRow("immutable file") << Refusal::ImmutableFile << true << "доступ запрещён";
    QTest::newRow("block device flagged read-only")
        << Refusal::BlockDeviceFlaggedReadOnly << true << "файл только для чтения";
    QTest::newRow("read-only mount") << Refusal::ReadOnlyMount << true << "файл только для чтения";
    QTest::newRow("read-only loop device")
        << Refusal::ReadOnlyLoopDevice << true << "файл только для чтения";
    QTest::newRow("running program")
        << Refusal::RunningProgram << true << "файл занят запущенной программой";
    QTest::newRow("named pipe") << Refusal::NamedPipe << true << "это именованный канал, а не файл";
    QTest::newRow("socket") << Refusal::Socket << true << "это сокет, а не файл";
    QTest::newRow("character device")
        << Refusal::CharacterDevice << true << "это символьное устройство, а не файл";
    QTest::newRow("through a file as if a folder")
        << Refusal::ThroughAFile << true << "часть пути не является папкой";
    QTest::newRow("symbolic link loop")
        << Refusal::LinkLoop << true << "слишком много символических ссылок";
    QTest::newRow("name too long") << Refusal::NameTooLong << true << "слишком длинное имя файла";
    QTest::newRow("read fails") << Refusal::ReadFails << false << "ошибка ввода-вывода устройства";
}

void TestPeModul::refusals() {
    QFETCH(Refusal, refusal);
    QFETCH(bool, openError);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    std::string path = dir.filePath("target").toStdString();
    QProcess running;
    int socketFd = -1;
    std::optional<Mount> mount;
    std::optional<LoopDevice> loop;
    std::optional<Immutable> immutable;
    SystemCallsGuard guard;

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
        // The list of running programs is kept for up to a second.
        QThread::msleep(1100);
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
    case Refusal::CharacterDevice:
        path = "/dev/null";
        break;
    case Refusal::ThroughAFile:
        path = WriteFile(dir, "plain", "MZ") + "/inner.exe";
        break;
    case Refusal::LinkLoop: {
        const std::string other = dir.filePath("other").toStdString();
        QVERIFY(::symlink(other.c_str(), path.c_str()) == 0);
        QVERIFY(::symlink(path.c_str(), other.c_str()) == 0);
        break;
    }
    case Refusal::NameTooLong:
        path = dir.filePath(QString(300, 'x')).toStdString();
        break;
    case Refusal::NoPermission:
    case Refusal::ReadOnlyFileSystem:
        // What the kernel says of writing the file: someone else's, or on a
        // file system mounted read-only.
        path = WriteFile(dir, "target", MzHeader(0x40, 0x40));
        failingAccessMode = W_OK;
        failingAccessError = refusal == Refusal::NoPermission ? EACCES : EROFS;
        mz::Sys().faccessat = &FailingAccess;
        break;
    case Refusal::NotReadable:
        // Writable, but the read-only open itself is refused.
        path = WriteFile(dir, "target", MzHeader(0x40, 0x40));
        failingOpenError = EACCES;
        mz::Sys().openat = &FailingReopen;
        break;
    case Refusal::UnreadableNoWriteBit:
        // Mode 000 for anyone but root: not readable is what counts.
        path = WriteFile(dir, "target", MzHeader(0x40, 0x40));
        QVERIFY(::chmod(path.c_str(), 0) == 0);
        if (::geteuid() == 0) {
            failingAccessMode = R_OK | W_OK;
            failingAccessError = EACCES;
            mz::Sys().faccessat = &FailingAccess;
        }
        break;
    case Refusal::ImmutableFile:
        path = WriteFile(dir, "target", MzHeader(0x40, 0x40));
        immutable.emplace(path);
        if (!immutable->set())
            QSKIP("chattr +i is not allowed here");
        break;
    case Refusal::ReadOnlyBlockDevice:
    case Refusal::BlockDeviceFlaggedReadOnly:
        path = WriteFile(dir, "target", MzHeader(0x40, 0x40));
        blockDeviceMode = refusal == Refusal::ReadOnlyBlockDevice ? 0444 : 0664;
        mz::Sys().fstat = &BlockDeviceStat;
        mz::Sys().ioctl = &ReadOnlyFlag;
        break;
    case Refusal::ReadOnlyMount:
        QVERIFY(QDir(dir.path()).mkdir("mount"));
        mount.emplace("tmpfs", "size=1m", dir.filePath("mount").toStdString());
        if (!mount->mounted())
            QSKIP("cannot mount a tmpfs here (needs root)");
        path = WriteFile(dir, "mount/target", MzHeader(0x40, 0x40));
        QVERIFY(mount->remountReadOnly());
        break;
    case Refusal::ReadOnlyLoopDevice:
        WriteFile(dir, "image", MzHeader(0x40, 0x40), 64 * 1024);
        loop.emplace(dir.filePath("image"));
        if (loop->device().isEmpty())
            QSKIP("no read-only loop device here (needs root and losetup)");
        path = loop->device().toStdString();
        break;
    case Refusal::ReadFails:
        path = WriteFile(dir, "target", MzHeader(0x40, 0x40));
        mz::Sys().read = &FailingRead;
        break;
    }

    MessageRecorder recorder;
    mz::IMAGE_DOS_HEADER header = Zeroed();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!mz::ReadDosHeader(path, header));
    QVERIFY2(clock.elapsed() < 2000, "the reader must not wait on the file");

    QCOMPARE(recorder.refusals.size(), size_t(1));
    const mz::Refusal& got = recorder.refusals.front();
    QCOMPARE(got.message, (openError ? kOpenError : kReadError) + path);
    QCOMPARE(got.stage, openError ? mz::Stage::Open : mz::Stage::Read);
    QCOMPARE(QString::fromStdString(got.reason()), reason);
    QVERIFY(got.cause.error != 0);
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

void TestPeModul::pipeKeepsItsDataAndItsWaiters() {
    QTemporaryDir dir;
    const std::string full = dir.filePath("full").toStdString();
    const std::string waiting = dir.filePath("waiting").toStdString();
    QVERIFY(::mkfifo(full.c_str(), 0644) == 0 && ::mkfifo(waiting.c_str(), 0644) == 0);
    // A writer that has put bytes in the pipe and still holds it open.
    const int writer = ::open(full.c_str(), O_RDWR | O_NONBLOCK);
    QVERIFY(writer >= 0);
    const QByteArray data = MzHeader(0x40, 0x40) + "tail";
    QCOMPARE(::write(writer, data.constData(), data.size()), ssize_t(data.size()));
    // A reader blocked in open, waiting for a writer to come.
    std::atomic<bool> readerOpened{false};
    std::thread reader([&] {
        const int fd = ::open(waiting.c_str(), O_RDONLY);
        readerOpened = true;
        if (fd >= 0)
            ::close(fd);
    });

    MessageRecorder recorder;
    mz::IMAGE_DOS_HEADER header = Zeroed();
    QVERIFY(!mz::ReadDosHeader(full, header));
    QVERIFY(!mz::ReadDosHeader(waiting, header));
    QCOMPARE(recorder.refusals.size(), size_t(2));
    QTest::qWait(200);
    const bool releasedByReader = readerOpened;

    // Release the waiting reader before any check can leave it hanging.
    const int release = ::open(waiting.c_str(), O_WRONLY | O_NONBLOCK);
    reader.join();
    if (release >= 0)
        ::close(release);
    QVERIFY2(!releasedByReader, "a reader blocked in open was released");

    QByteArray left(data.size() + 16, '\0');
    const ssize_t got = ::read(writer, left.data(), left.size());
    ::close(writer);
    QCOMPARE(got, ssize_t(data.size()));
    left.truncate(got);
    QCOMPARE(left, data);
}

void TestPeModul::terminalKeepsWhatWasTypedAhead() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
    const std::string terminal = ::ptsname(master);
    const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(slave >= 0);
    const char typed[] = "typed ahead\n";
    QCOMPARE(::write(master, typed, sizeof typed - 1), ssize_t(sizeof typed - 1));
    QTest::qWait(50);

    MessageRecorder recorder;
    mz::IMAGE_DOS_HEADER header = Zeroed();
    QVERIFY(!mz::ReadDosHeader(terminal, header));
    QCOMPARE(recorder.refusals.size(), size_t(1));
    QCOMPARE(recorder.refusals.front().reason(),
             std::string("это символьное устройство, а не файл"));

    char left[64] = {};
    const ssize_t got = ::read(slave, left, sizeof left);
    ::close(slave);
    ::close(master);
    QCOMPARE(QByteArray(left, int(std::max<ssize_t>(got, 0))), QByteArray(typed));
}

void TestPeModul::accessTimeAskedOnlyWhereAllowed_data() {
    QTest::addColumn<bool>("owner");
    QTest::newRow("the file's owner") << true;
    QTest::newRow("another user") << false;
}

// One probe that opens nothing, then one real open; O_NOATIME only where the
// kernel grants it, so no open is ever refused for asking it.
void TestPeModul::accessTimeAskedOnlyWhereAllowed() {
    QFETCH(bool, owner);
    if (!owner && ::geteuid() != 0)
        QSKIP("needs root to act as another user");
    QTemporaryDir dir;
    QVERIFY(::chmod(dir.path().toUtf8().constData(), 0755) == 0);
    const std::string path = WriteFile(dir, "shared.exe", "MZ");
    QVERIFY(::chmod(path.c_str(), 0666) == 0);

    // Another user is a child process that gives up root; it reports by its
    // exit status what it saw. Forked after the parent has inspected files,
    // it also shows that a child reopens among its own descriptors.
    const pid_t child = owner ? 0 : ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (!owner &&
            (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(10);
        SystemCallsGuard guard;
        mz::Sys().open = &CountingOpen;
        mz::Sys().openat = &CountingOpenAt;
        opens.clear();
        mz::IMAGE_DOS_HEADER header = Zeroed();
        const bool read = mz::ReadDosHeader(path, header);
        // The layer's own look at /proc aside: the probe and the reopen.
        std::vector<Open> ofFile;
        bool writes = false;
        for (const Open& open : opens) {
            writes = writes || (open.flags & O_ACCMODE) != O_RDONLY;
            if (open.name == path || open.reopen)
                ofFile.push_back(open);
        }
        int status = 0;
        if (!read)
            status = 11;
        else if (ofFile.size() != 2 || writes)
            status = 12;
        else if ((ofFile[0].flags & O_PATH) == 0 || !ofFile[1].reopen)
            status = 13;
        else if (((ofFile[1].flags & O_NOATIME) != 0) != owner)
            status = 14;
        if (!owner)
            ::_exit(status);
        QCOMPARE(status, 0);
        return;
    }
    int status = -1;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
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
    QTest::newRow("4,000 characters") << "long";
    QTest::newRow("newline in the name") << "newline";
}

void TestPeModul::unusualPaths() {
    QFETCH(QString, kind);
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
    } else {
        path = WriteFile(dir, "two\nlines.exe", MzHeader(0x40, 0x40));
    }

    MessageRecorder recorder;
    mz::VectorLines lines;
    QVERIFY(mz::InspectFile(path, lines));
    QVERIFY(recorder.messages.empty());
    QCOMPARE(lines.lines.size(), size_t(25));
    QCOMPARE(lines.lines.back(), std::string(mz::kWindowsLine));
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

// A read-write open of a lower-layer file would copy it whole into the upper
// layer.
void TestPeModul::overlayLowerFileIsNotCopiedUp() {
    QTemporaryDir dir;
    QDir root(dir.path());
    for (const char* folder : {"lower", "upper", "work", "merged"})
        QVERIFY(root.mkdir(folder));
    const QByteArray bytes = MzHeader(0x40, 0x80);
    WriteFile(dir, "lower/a.exe", bytes, 1 << 20);
    const std::string options = "lowerdir=" + dir.filePath("lower").toStdString() +
                                ",upperdir=" + dir.filePath("upper").toStdString() +
                                ",workdir=" + dir.filePath("work").toStdString();
    Mount overlay("overlay", options, dir.filePath("merged").toStdString());
    if (!overlay.mounted())
        QSKIP("cannot mount an overlay here (needs root)");

    MessageRecorder recorder;
    mz::VectorLines lines;
    QVERIFY(mz::InspectFile(dir.filePath("merged/a.exe").toStdString(), lines));
    QVERIFY(recorder.messages.empty());
    QCOMPARE(lines.lines.size(), size_t(25));
    QCOMPARE(lines.lines[22], std::string("Длина файла = 1048576"));
    QCOMPARE(QDir(dir.filePath("upper")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

// Watchers (sync tools, build systems) see a reader, never a writer.
void TestPeModul::watcherSeesNoWrite() {
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "watched.exe", MzHeader(0x40, 0x80), 4096);
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watcher >= 0);
    QVERIFY(::inotify_add_watch(watcher, path.c_str(), IN_ALL_EVENTS) >= 0);

    mz::VectorLines lines;
    QVERIFY(mz::InspectFile(path, lines));
    QCOMPARE(lines.lines.size(), size_t(25));

    std::uint32_t seen = 0;
    alignas(inotify_event) char buffer[4096];
    ssize_t got;
    while ((got = ::read(watcher, buffer, sizeof buffer)) > 0) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            seen |= event->mask;
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watcher);
    QVERIFY((seen & IN_OPEN) && (seen & IN_ACCESS) && (seen & IN_CLOSE_NOWRITE));
    QCOMPARE(seen & (IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB), std::uint32_t(0));
}

// Two copies of a program inspected over and over: one runs all the while
// and is refused as running every time; the other is started again and again
// meanwhile, and every start succeeds. A write open of it would make a start
// fail with "Text file busy" whenever it fell inside the open.
void TestPeModul::runningProgramStaysStartable() {
    QTemporaryDir dir;
    const QString running = dir.filePath("running");
    const QString started = dir.filePath("started");
    for (const QString& copy : {running, started}) {
        QVERIFY(QFile::copy("/bin/sleep", copy));
        QVERIFY(::chmod(copy.toUtf8().constData(), 0755) == 0);
    }
    QProcess longRun;
    longRun.start(running, {"30"});
    QVERIFY(longRun.waitForStarted());
    // The list of running programs is kept for up to a second.
    QThread::msleep(1100);

    MessageRecorder recorder;
    std::atomic<bool> done{false};
    int inspections = 0;
    int startedReported = 0;
    std::thread inspector([&] {
        const std::string runningPath = running.toStdString();
        const std::string startedPath = started.toStdString();
        while (!done) {
            mz::IMAGE_DOS_HEADER header = Zeroed();
            if (mz::ReadDosHeader(runningPath, header))
                break;
            ++inspections;
            startedReported += mz::ReadDosHeader(startedPath, header);
        }
    });
    int starts = 0;
    int failedStarts = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1500) {
        QProcess start;
        start.start(started, {"0"});
        if (start.waitForStarted() && start.waitForFinished() && start.exitCode() == 0)
            ++starts;
        else
            ++failedStarts;
    }
    done = true;
    inspector.join();
    longRun.kill();
    longRun.waitForFinished();

    QCOMPARE(failedStarts, 0);
    QVERIFY(starts > 10);
    QVERIFY(inspections > 10);
    QVERIFY(startedReported > 0);
    // Every refusal, of either copy, says the program runs.
    QCOMPARE(recorder.refusals.size(), size_t(2 * inspections - startedReported));
    for (const mz::Refusal& refusal : recorder.refusals) {
        QCOMPARE(refusal.reason(), std::string("файл занят запущенной программой"));
        QCOMPARE(refusal.cause.error, ETXTBSY);
    }
    QCOMPARE(recorder.refusals.front().message,
             "ReadDosHeader.Ошибка открытия файла " + running.toStdString());
}

QTEST_APPLESS_MAIN(TestPeModul)
#include "tst_pe_modul.moc"

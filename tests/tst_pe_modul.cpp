// The reader: what it decodes, when it refuses, and that it leaves the file
// as it found it.

#include "Fixtures.h"
#include "Inspection.h"
#include "PE_Modul.h"
#include "Report.h"
#include "SystemCalls.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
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

// Refusals that the system decides, made for real where a test may (or
// skipped), through the seam where it may not.
enum class Refusal {
    NoPermission,
    NotReadable,
    UnreadableNoWriteBit,
    ReadOnlyFileSystem,
    ImmutableFile,
    AppendOnlyFile,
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
int BlockDeviceStat(int fd, const char* path, int flags, unsigned int mask, struct statx* status) {
    const int result = mz::DefaultSystemCalls().statx(fd, path, flags, mask, status);
    status->stx_mode = S_IFBLK | blockDeviceMode;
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

// A file given an attribute (chattr +i, +a) for one test, and made plain
// again.
class Attribute {
public:
    Attribute(const std::string& path, const QString& attribute)
        : path_(QString::fromStdString(path)), attribute_(attribute),
          set_(Run("chattr", {"+" + attribute_, path_}).has_value()) {}
    ~Attribute() {
        if (set_)
            Run("chattr", {"-" + attribute_, path_});
    }
    bool set() const { return set_; }

private:
    QString path_;
    QString attribute_;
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
Q_DECLARE_METATYPE(mz::Stage)

class TestPeModul : public QObject {
    Q_OBJECT

private slots:
    void decodesLittleEndianFields();
    void fieldTable_data();
    void fieldTable();
    void shortFilesLeaveZeros_data();
    void shortFilesLeaveZeros();
    void refusals_data();
    void refusals();
    void refusedByTheSystem_data();
    void refusedByTheSystem();
    void nameWithNulIsRefused();
    void reasonTable_data();
    void reasonTable();
    void errorTextIsAlwaysRussian();
    void messages_data();
    void messages();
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
    void processListAskedOnlyForWhatCanRun_data();
    void processListAskedOnlyForWhatCanRun();
    void withoutProc_data();
    void withoutProc();
    void nameSwappedWithoutProc();
    void descriptorFolderShortageIsOneFilesRefusal();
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

void TestPeModul::fieldTable_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<QString>("label"); // empty: not in the report

    struct Row {
        const char* name;
        int offset, width, count;
        bool isSigned;
        const char* label;
    };
    const Row rows[] = {
        {"e_magic", 0, 2, 1, false, "e_magic"},
        {"e_cblp", 2, 2, 1, false, "e_cblp"},
        {"e_cp", 4, 2, 1, false, "e_cp"},
        {"e_crlc", 6, 2, 1, false, "e_crlc"},
        {"e_cparhdr", 8, 2, 1, false, "e_cparhdr"},
        {"e_minalloc", 10, 2, 1, false, "e_minalloc"},
        {"e_maxalloc", 12, 2, 1, false, "e_maxalloc"},
        {"e_ss", 14, 2, 1, false, "e_ss"},
        {"e_sp", 16, 2, 1, false, "e_sp"},
        {"e_csum", 18, 2, 1, false, "e_csum"},
        {"e_ip", 20, 2, 1, false, "e_ip"},
        {"e_cs", 22, 2, 1, false, "e_cs"},
        {"e_lfarlc", 24, 2, 1, false, "e_lfarlc"},
        {"e_ovno", 26, 2, 1, false, "e_ovno"},
        {"e_res", 28, 2, 4, false, "e_res"},
        {"e_oemid", 36, 2, 1, false, "e_oemid"},
        {"e_oeminfo", 38, 2, 1, false, "e_oeminfo"},
        {"e_res2", 40, 2, 10, false, ""},
        {"e_lfanew", 60, 4, 1, true, "_lfanew"},
    };
    int index = 0;
    for (const Row& row : rows) {
        QTest::newRow(row.name) << index++ << row.name << row.offset << row.width << row.count
                                << row.isSigned << row.label;
    }
}

// The one table that the decoding, the report's labels and the JSON keys
// come from, against the format's layout.
void TestPeModul::fieldTable() {
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(int, offset);
    QFETCH(int, width);
    QFETCH(int, count);
    QFETCH(bool, isSigned);
    QFETCH(QString, label);
    const auto& fields = mz::DosHeaderFields();
    QCOMPARE(fields.size(), size_t(19));
    const mz::DosHeaderField& field = fields[std::size_t(index)];
    QCOMPARE(QString(field.name), name);
    QCOMPARE(int(field.offset), offset);
    QCOMPARE(int(field.width), width);
    QCOMPARE(int(field.count), count);
    QCOMPARE(field.isSigned, isSigned);
    QCOMPARE(QString(field.label ? field.label : ""), label);

    // Each value is the little-endian number at its offset; all bits set
    // read as -1 only where the field is signed.
    unsigned char pattern[64];
    for (int i = 0; i < 64; ++i)
        pattern[i] = static_cast<unsigned char>(i + 1);
    mz::IMAGE_DOS_HEADER header = Zeroed();
    mz::DecodeDosHeader(pattern, sizeof pattern, header);
    unsigned char ones[64];
    std::memset(ones, 0xFF, sizeof ones);
    mz::IMAGE_DOS_HEADER full = Zeroed();
    mz::DecodeDosHeader(ones, sizeof ones, full);
    for (int i = 0; i < count; ++i) {
        qint64 expected = 0;
        for (int byte = width - 1; byte >= 0; --byte)
            expected = expected << 8 | (offset + i * width + byte + 1);
        QCOMPARE(qint64(field.Value(header, std::size_t(i))), expected);
        QCOMPARE(qint64(field.Value(full, std::size_t(i))),
                 isSigned ? qint64(-1) : (qint64(1) << (8 * width)) - 1);
    }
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

namespace {

// The reader refuses `path` at the open (or the read): once through
// ReadDosHeader, whose box the recorder takes, and once as InspectPath's
// value, with the same message, stage and reason and no box.
void CheckRefused(const std::string& path, bool openError, const QString& reason) {
    const std::string message = (openError ? kOpenError : kReadError) + path;
    const mz::Stage stage = openError ? mz::Stage::Open : mz::Stage::Read;
    {
        MessageRecorder recorder;
        mz::IMAGE_DOS_HEADER header = Zeroed();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!mz::ReadDosHeader(path, header));
        QVERIFY2(clock.elapsed() < 2000, "the reader must not wait on the file");
        QCOMPARE(recorder.refusals.size(), size_t(1));
        const mz::Refusal& got = recorder.refusals.front();
        QCOMPARE(got.message, message);
        QCOMPARE(got.stage, stage);
        QCOMPARE(QString::fromStdString(got.reason()), reason);
        QVERIFY(got.cause.error != 0);
    }
    // The value shows nothing itself: no box, whoever listens for one.
    MessageRecorder listener;
    const mz::Inspection inspection = mz::InspectPath(path);
    QVERIFY(listener.refusals.empty());
    QVERIFY(!inspection.header);
    QVERIFY(!inspection.judgement);
    QVERIFY(inspection.refusal);
    QCOMPARE(inspection.refusal->message, message);
    QCOMPARE(inspection.refusal->stage, stage);
    QCOMPARE(QString::fromStdString(inspection.refusal->reason()), reason);
}

} // namespace

void TestPeModul::refusals_data() {
    QTest::addColumn<Refused>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing file") << Refused::Missing << "файл не найден";
    QTest::newRow("broken link") << Refused::BrokenLink << "файл не найден";
    QTest::newRow("directory") << Refused::Directory << "это папка, а не файл";
    QTest::newRow("read-only file") << Refused::ReadOnly << "файл только для чтения";
    QTest::newRow("running program")
        << Refused::RunningProgram << "файл занят запущенной программой";
    QTest::newRow("named pipe") << Refused::NamedPipe << "это именованный канал, а не файл";
    QTest::newRow("socket") << Refused::Socket << "это сокет, а не файл";
    QTest::newRow("character device")
        << Refused::CharacterDevice << "это символьное устройство, а не файл";
    QTest::newRow("through a file as if a folder")
        << Refused::ThroughAFile << "часть пути не является папкой";
    QTest::newRow("symbolic link loop")
        << Refused::LinkLoop << "слишком много символических ссылок";
    QTest::newRow("name too long") << Refused::NameTooLong << "слишком длинное имя файла";
}

void TestPeModul::refusals() {
    QFETCH(Refused, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const RefusedName name(kind, dir);
    CheckRefused(name.local(), true, reason);
    // Neither the name nor a link's target may come into existence.
    if (kind == Refused::Missing)
        QVERIFY(!QFileInfo::exists(name.path()));
    if (kind == Refused::BrokenLink)
        QVERIFY(!QFileInfo::exists(dir.filePath("nowhere-refused.exe")));
}

void TestPeModul::refusedByTheSystem_data() {
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<bool>("openError");
    QTest::addColumn<QString>("reason");

    QTest::newRow("read-only file system")
        << Refusal::ReadOnlyFileSystem << true << "файл только для чтения";
    QTest::newRow("read-only block device")
        << Refusal::ReadOnlyBlockDevice << true << "файл только для чтения";
    QTest::newRow("no permission") << Refusal::NoPermission << true << "доступ запрещён";
    QTest::newRow("not readable") << Refusal::NotReadable << true << "доступ запрещён";
    QTest::newRow("not readable, no write bit")
        << Refusal::UnreadableNoWriteBit << true << "доступ запрещён";
    QTest::newRow("immutable file") << Refusal::ImmutableFile << true << "доступ запрещён";
    QTest::newRow("append-only file") << Refusal::AppendOnlyFile << true << "доступ запрещён";
    QTest::newRow("block device flagged read-only")
        << Refusal::BlockDeviceFlaggedReadOnly << true << "файл только для чтения";
    QTest::newRow("read-only mount") << Refusal::ReadOnlyMount << true << "файл только для чтения";
    QTest::newRow("read-only loop device")
        << Refusal::ReadOnlyLoopDevice << true << "файл только для чтения";
    QTest::newRow("read fails") << Refusal::ReadFails << false << "ошибка ввода-вывода устройства";
}

void TestPeModul::refusedByTheSystem() {
    QFETCH(Refusal, refusal);
    QFETCH(bool, openError);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    std::string path;
    std::optional<Mount> mount;
    std::optional<LoopDevice> loop;
    std::optional<Attribute> attribute;
    SystemCallsGuard guard;

    switch (refusal) {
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
    case Refusal::AppendOnlyFile:
        path = WriteFile(dir, "target", MzHeader(0x40, 0x40));
        attribute.emplace(path, refusal == Refusal::ImmutableFile ? "i" : "a");
        if (!attribute->set())
            QSKIP("chattr is not allowed here");
        break;
    case Refusal::ReadOnlyBlockDevice:
    case Refusal::BlockDeviceFlaggedReadOnly:
        path = WriteFile(dir, "target", MzHeader(0x40, 0x40));
        blockDeviceMode = refusal == Refusal::ReadOnlyBlockDevice ? 0444 : 0664;
        mz::Sys().statx = &BlockDeviceStat;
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

    CheckRefused(path, openError, reason);
}

// The system would open the name up to the NUL, which is another file.
void TestPeModul::nameWithNulIsRefused() {
    QTemporaryDir dir;
    const std::string shorter = WriteFile(dir, "a.exe", MzHeader(0x40, 0x80), 4096);
    const std::string path = shorter + std::string(1, '\0') + "other.exe";
    CheckRefused(path, true, "в имени файла есть нулевой байт");
    // Nor is the name measured for the verdict.
    const mz::Inspection judged = mz::InspectHeader(*mz::InspectPath(shorter).header, path);
    QVERIFY(judged.refusal);
    QCOMPARE(judged.refusal->stage, mz::Stage::Length);
    QCOMPARE(QString::fromStdString(judged.refusal->reason()),
             QString("в имени файла есть нулевой байт"));
}

void TestPeModul::reasonTable_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("rule");
    QTest::addColumn<QString>("reason");

    const int none = int(mz::Rule::None);
    QTest::newRow("nothing to say") << 0 << none << "";
    QTest::newRow("ENOENT") << ENOENT << none << "файл не найден";
    QTest::newRow("EACCES") << EACCES << none << "доступ запрещён";
    QTest::newRow("EPERM") << EPERM << none << "доступ запрещён";
    QTest::newRow("ETXTBSY") << ETXTBSY << none << "файл занят запущенной программой";
    QTest::newRow("EIO") << EIO << none << "ошибка ввода-вывода устройства";
    QTest::newRow("EISDIR") << EISDIR << none << "это папка, а не файл";
    QTest::newRow("EROFS, as the missing write bit") << EROFS << none << "файл только для чтения";
    QTest::newRow("rule: no write bit")
        << EACCES << int(mz::Rule::NoWriteBit) << "файл только для чтения";
    QTest::newRow("rule: folder") << EISDIR << int(mz::Rule::Directory) << "это папка, а не файл";
    QTest::newRow("rule: named pipe")
        << ESPIPE << int(mz::Rule::NamedPipe) << "это именованный канал, а не файл";
    QTest::newRow("rule: socket") << ENXIO << int(mz::Rule::Socket) << "это сокет, а не файл";
    QTest::newRow("rule: character device")
        << ENOTBLK << int(mz::Rule::CharacterDevice) << "это символьное устройство, а не файл";
    QTest::newRow("a rule wins over its error number")
        << ENOENT << int(mz::Rule::Directory) << "это папка, а не файл";
    QTest::newRow("rule: no /proc")
        << EOPNOTSUPP << int(mz::Rule::NoDescriptorFolder)
        << "нет /proc, а открыть проверенный файл иначе система не даёт";
    QTest::newRow("rule: NUL in the name")
        << EINVAL << int(mz::Rule::NulInName) << "в имени файла есть нулевой байт";
    QTest::newRow("EMFILE") << EMFILE << none << "процесс открыл слишком много файлов";
    QTest::newRow("EREMOTEIO") << EREMOTEIO << none << "ошибка ввода-вывода на удалённой стороне";
    QTest::newRow("ENOTCONN") << ENOTCONN << none << "нет соединения с файловой системой";
    QTest::newRow("EHOSTDOWN") << EHOSTDOWN << none << "узел сети выключен";
    QTest::newRow("EUCLEAN") << EUCLEAN << none << "структура файловой системы повреждена";
    QTest::newRow("EBADMSG") << EBADMSG << none << "данные повреждены";
    QTest::newRow("ENOKEY") << ENOKEY << none << "нет ключа для расшифровки файла";
    QTest::newRow("ENOTTY") << ENOTTY << none << "устройство не поддерживает эту операцию";
    QTest::newRow("ENOMEDIUM") << ENOMEDIUM << none << "в устройстве нет носителя";
    QTest::newRow("a number with no wording") << 4000 << none << "неизвестная ошибка (номер 4000)";
}

// Whatever number a call returns, its text is Russian: never the C
// library's English, never "Success" for 0.
void TestPeModul::errorTextIsAlwaysRussian() {
    QCOMPARE(QString::fromStdString(mz::ErrorText(0)), QString("неизвестная ошибка (номер 0)"));
    for (int error = 0; error < 256; ++error) {
        const QString text = QString::fromStdString(mz::ErrorText(error));
        QVERIFY2(!text.isEmpty(), qPrintable(QString::number(error)));
        for (const QChar letter : text)
            QVERIFY2(!(letter.toLatin1() >= 'A' && letter.toLatin1() <= 'z'),
                     qPrintable(QString::number(error) + ": " + text));
    }
}

void TestPeModul::reasonTable() {
    QFETCH(int, error);
    QFETCH(int, rule);
    QFETCH(QString, reason);
    const mz::Cause cause{error, mz::Rule(rule)};
    QCOMPARE(QString::fromStdString(mz::Reason(cause)), reason);
    // A refusal's reason is its cause's, whatever its stage and message.
    const mz::Refusal refusal{mz::Stage::Length, cause, "any"};
    QCOMPARE(QString::fromStdString(refusal.reason()), reason);
}

void TestPeModul::messages_data() {
    QTest::addColumn<mz::Stage>("stage");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stageName");

    QTest::newRow("open") << mz::Stage::Open << ENOENT
                          << "ReadDosHeader.Ошибка открытия файла /tmp/a b.exe"
                          << "open";
    QTest::newRow("read") << mz::Stage::Read << EIO
                          << "ReadDosHeader.Ошибка чтения файла /tmp/a b.exe"
                          << "read";
    QTest::newRow("length")
        << mz::Stage::Length << ENOENT
        << QString("Ошибка ввода-вывода %1 при обращении к файлу /tmp/a b.exe").arg(ENOENT)
        << "length";
    QTest::newRow("length, rule")
        << mz::Stage::Length << EISDIR
        << QString("Ошибка ввода-вывода %1 при обращении к файлу /tmp/a b.exe").arg(EISDIR)
        << "length";
}

void TestPeModul::messages() {
    QFETCH(mz::Stage, stage);
    QFETCH(int, error);
    QFETCH(QString, message);
    QFETCH(QString, stageName);
    const mz::Refusal refusal = mz::RefusalAt(stage, mz::Cause{error}, "/tmp/a b.exe");
    QCOMPARE(QString::fromStdString(refusal.message), message);
    QCOMPARE(refusal.stage, stage);
    QCOMPARE(refusal.cause.error, error);
    QCOMPARE(QString(mz::StageName(stage)), stageName);
    // What the length error raises says the same.
    QCOMPARE(QString(mz::FileIOError(refusal).what()), message);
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
    QTest::addColumn<bool>("inspectedBefore");
    QTest::newRow("the file's owner") << true << false;
    QTest::newRow("another user") << false << false;
    // The ids are not asked per file: a process that gives up the owner's id
    // after an inspection must still read, and stop asking what it may not.
    QTest::newRow("another user, after inspecting as the owner") << false << true;
}

// One probe that opens nothing, then one real open; O_NOATIME only where the
// kernel grants it, so no open is ever refused for asking it.
void TestPeModul::accessTimeAskedOnlyWhereAllowed() {
    QFETCH(bool, owner);
    QFETCH(bool, inspectedBefore);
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
        mz::IMAGE_DOS_HEADER header = Zeroed();
        if (inspectedBefore && !mz::ReadDosHeader(path, header))
            ::_exit(15);
        if (!owner &&
            (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(10);
        if (inspectedBefore && !mz::ReadDosHeader(path, header))
            ::_exit(16);
        SystemCallsGuard guard;
        mz::Sys().open = &CountingOpen;
        mz::Sys().openat = &CountingOpenAt;
        opens.clear();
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
    QCOMPARE(lines.lines.back(), std::string("Вероятно это  Win  *.exe файл"));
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
    QCOMPARE(lines.lines.back(), std::string("Вероятно это  Win  *.exe файл"));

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
    const OverlayFile overlay(dir, MzHeader(0x40, 0x80), 1 << 20);
    if (!overlay.mounted())
        QSKIP("cannot mount an overlay here (needs root)");

    MessageRecorder recorder;
    mz::VectorLines lines;
    QVERIFY(mz::InspectFile(overlay.path().toStdString(), lines));
    QVERIFY(recorder.messages.empty());
    QCOMPARE(lines.lines.size(), size_t(25));
    QCOMPARE(lines.lines[22], std::string("Длина файла = 1048576"));
    QCOMPARE(overlay.copiedUp(), QStringList());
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

// Only a file that can have been started is looked for among the running
// programs; the others, most files a user inspects, cost no look at /proc.
void TestPeModul::processListAskedOnlyForWhatCanRun_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("asked");
    QTest::newRow("no execute bit") << 0644 << false;
    QTest::newRow("owner may run it") << 0744 << true;
    QTest::newRow("only others may run it") << 0641 << true;
}

void TestPeModul::processListAskedOnlyForWhatCanRun() {
    QFETCH(int, mode);
    QFETCH(bool, asked);
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "a.exe", MzHeader(0x40, 0x40), 512);
    QVERIFY(::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0);
    // Past the time a list of running programs is kept.
    QThread::msleep(1100);
    SystemCallsGuard guard;
    mz::Sys().open = &CountingOpen;
    opens.clear();
    const mz::Inspection inspection = mz::InspectPath(path);
    QVERIFY(inspection.judgement);
    const bool looked = std::any_of(opens.begin(), opens.end(),
                                    [](const Open& open) { return open.name == "/proc"; });
    QCOMPARE(looked, asked);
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

namespace {

// /proc as a bare chroot has it: missing; or its descriptor folder failing
// once for want of descriptors.
int hiddenProcError = ENOENT;
const char* hiddenProc = "/proc";
int procFailuresLeft = 0;
int WithoutProcOpen(const char* path, int flags) {
    if (std::strncmp(path, hiddenProc, std::strlen(hiddenProc)) == 0 && procFailuresLeft != 0) {
        if (procFailuresLeft > 0)
            --procFailuresLeft;
        errno = hiddenProcError;
        return -1;
    }
    return CountingOpen(path, flags);
}
int HandleRefused(int, file_handle*, int) {
    errno = EPERM;
    return -1;
}
int NoHandles(int, const char*, file_handle*, int*, int) {
    errno = EOPNOTSUPP;
    return -1;
}

// Runs `body` in a forked child, where the layer has not yet looked for
// /proc, and returns its exit status (-1 if it did not exit).
template <typename Body> int InChild(Body body) {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

const char kNoProcReason[] = "нет /proc, а открыть проверенный файл иначе система не даёт";

} // namespace

void TestPeModul::withoutProc_data() {
    QTest::addColumn<QString>("handles");
    QTest::newRow("opened by its handle") << "allowed";
    QTest::newRow("handles not allowed") << "refused";
    QTest::newRow("file system without handles") << "none";
}

// Without /proc the checked inode is opened by its handle, or the file is
// refused with a reason that says so; its name is never opened again.
void TestPeModul::withoutProc() {
    QFETCH(QString, handles);
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "a.exe", MzHeader(0x40, 0x80), 4096);
    const bool byHandle = handles == "allowed" && ::geteuid() == 0;
    const int status = InChild([&] {
        mz::Sys().open = &WithoutProcOpen;
        mz::Sys().openat = &CountingOpenAt;
        procFailuresLeft = -1;
        hiddenProcError = ENOENT;
        if (handles == "refused")
            mz::Sys().openByHandle = &HandleRefused;
        if (handles == "none")
            mz::Sys().nameToHandle = &NoHandles;
        opens.clear();
        MessageRecorder recorder;
        mz::VectorLines lines;
        const bool read = mz::InspectFile(path, lines);
        for (const Open& open : opens)
            if (open.name == path && !(open.flags & O_PATH))
                return 10; // the name was opened again
        if (byHandle)
            return read && lines.lines.size() == 25 && lines.lines[22] == "Длина файла = 4096" &&
                           recorder.refusals.empty()
                       ? 0
                       : 11;
        if (read || recorder.refusals.size() != 1)
            return 12;
        const mz::Refusal& refusal = recorder.refusals.front();
        if (refusal.reason() != kNoProcReason || refusal.cause.error != EOPNOTSUPP ||
            refusal.message != "ReadDosHeader.Ошибка открытия файла " + path)
            return 13;
        return 0;
    });
    QCOMPARE(status, 0);
}

// A name swapped between a file and a named pipe while it is inspected
// without /proc: the pipe's blocked writer is never released, and the name,
// which always exists, is never reported missing.
void TestPeModul::nameSwappedWithoutProc() {
    QTemporaryDir dir;
    const std::string target = WriteFile(dir, "target", MzHeader(0x40, 0x80), 4096);
    const std::string other = dir.filePath("other").toStdString();
    QVERIFY(::mkfifo(other.c_str(), 0644) == 0);
    const int status = InChild([&] {
        mz::Sys().open = &WithoutProcOpen;
        procFailuresLeft = -1;
        hiddenProcError = ENOENT;
        std::atomic<bool> released{false};
        // Blocks until a reader opens the pipe, whatever name it has then.
        std::thread writer([&] {
            const int fd = ::open(other.c_str(), O_WRONLY);
            released = true;
            if (fd >= 0)
                ::close(fd);
        });
        QThread::msleep(50);
        std::atomic<bool> done{false};
        std::thread swapper([&] {
            while (!done)
                ::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
        });
        MessageRecorder recorder;
        int result = 0;
        for (int i = 0; i < 3000 && result == 0; ++i) {
            mz::IMAGE_DOS_HEADER header = Zeroed();
            recorder.refusals.clear();
            if (mz::ReadDosHeader(target, header))
                continue;
            const std::string reason =
                recorder.refusals.empty() ? "" : recorder.refusals[0].reason();
            if (reason != "это именованный канал, а не файл" &&
                (::geteuid() == 0 || reason != kNoProcReason))
                result = 20;
        }
        done = true;
        swapper.join();
        const bool wasReleased = released;
        // Let the writer go: the pipe is under one of the two names.
        for (const std::string& name : {target, other}) {
            const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
        writer.join();
        return result != 0 ? result : wasReleased ? 21 : 0;
    });
    QCOMPARE(status, 0);
}

// A descriptor folder that cannot be opened for want of descriptors fails
// that one file; the next one is read through /proc as usual.
void TestPeModul::descriptorFolderShortageIsOneFilesRefusal() {
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "a.exe", "MZ");
    const int status = InChild([&] {
        mz::Sys().open = &WithoutProcOpen;
        mz::Sys().openat = &CountingOpenAt;
        hiddenProcError = EMFILE;
        hiddenProc = "/proc/self/fd";
        procFailuresLeft = 1;
        MessageRecorder recorder;
        mz::IMAGE_DOS_HEADER header = Zeroed();
        if (mz::ReadDosHeader(path, header) || recorder.refusals.size() != 1)
            return 30;
        if (recorder.refusals[0].reason() != "процесс открыл слишком много файлов" ||
            recorder.refusals[0].cause.error != EMFILE)
            return 31;
        opens.clear();
        if (!mz::ReadDosHeader(path, header) || header.e_magic != 0x5A4D)
            return 32;
        const bool reopened =
            std::any_of(opens.begin(), opens.end(), [](const Open& open) { return open.reopen; });
        return reopened ? 0 : 33;
    });
    QCOMPARE(status, 0);
}

QTEST_APPLESS_MAIN(TestPeModul)
#include "tst_pe_modul.moc"

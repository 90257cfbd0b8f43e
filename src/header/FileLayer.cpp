#include "FileLayer.h"

#include "SystemCalls.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <linux/fs.h>
#include <linux/magic.h>
#include <mutex>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace mz {

namespace {

int SysOpen(const char* path, int flags) {
    return ::open(path, flags);
}

int SysOpenAt(int directory, const char* path, int flags) {
    return ::openat(directory, path, flags);
}

int SysIoctl(int fd, unsigned long request, void* argument) {
    return ::ioctl(fd, request, argument);
}

int SysNameToHandle(int directory, const char* path, file_handle* handle, int* mount, int flags) {
    return ::name_to_handle_at(directory, path, handle, mount, flags);
}

int SysOpenByHandle(int mount, file_handle* handle, int flags) {
    return ::open_by_handle_at(mount, handle, flags);
}

int SysStatx(int directory, const char* path, int flags, unsigned int mask, struct statx* status) {
    return ::statx(directory, path, flags, mask, status);
}

// The error number that comes nearest to each rule of ours, for those who
// show numbers (the length error's message, mzdump's JSON).
int NearestError(Rule rule) {
    // In the order of Rule.
    static constexpr int kErrors[] = {0,     EACCES,  EISDIR,     ESPIPE,
                                      ENXIO, ENOTBLK, EOPNOTSUPP, EINVAL};
    static_assert(std::size(kErrors) == kRuleCount, "an error number for each rule");
    return kErrors[static_cast<std::size_t>(rule)];
}

// Only regular files and block devices are ever opened for real: opening a
// FIFO would release its blocked readers and writers and take a writer's
// bytes, a terminal would lose what was typed ahead.
Rule KindRule(mode_t mode) {
    if (S_ISDIR(mode))
        return Rule::Directory;
    if (S_ISFIFO(mode))
        return Rule::NamedPipe;
    if (S_ISSOCK(mode))
        return Rule::Socket;
    if (S_ISCHR(mode))
        return Rule::CharacterDevice;
    return Rule::None;
}

int Refuse(Cause& cause, int error, Rule rule = Rule::None) {
    cause = Cause{error, rule};
    return -1;
}

// A descriptor's entry in /proc/self/fd names exactly the inode behind it;
// reopening it is the one way to open what an O_PATH probe holds. The folder
// is opened once and held; a forked child drops its parent's (its
// /proc/self is the parent's), and the ids are asked once and again after a
// fork. A folder that cannot be opened for now (too many open files) is that
// file's failure, not a reason to stop looking for /proc.
constexpr int kNotYetOpened = -2;
constexpr uid_t kUnknownUser = static_cast<uid_t>(-1);
std::atomic<int> descriptorFolder{kNotYetOpened};
std::atomic<uid_t> effectiveUser{kUnknownUser};

// One executable a visible process runs from, and that process.
struct Program {
    dev_t device;
    ino_t inode;
    pid_t process;
    bool operator<(const Program& other) const {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

struct RunningPrograms {
    std::mutex lock;
    // Sorted by inode; taken at `taken` on the coarse monotonic clock.
    std::vector<Program> programs;
    std::int64_t taken = 0;
    bool known = false;
};
RunningPrograms& Running() {
    static RunningPrograms running;
    return running;
}

void PrepareFork() {
    Running().lock.lock();
}
void AfterForkInParent() {
    Running().lock.unlock();
}
void AfterForkInChild() {
    Running().lock.unlock();
    const int folder = descriptorFolder.exchange(kNotYetOpened);
    if (folder >= 0)
        ::close(folder);
    effectiveUser = kUnknownUser;
}

void WatchForks() {
    static const bool watching =
        ::pthread_atfork(&PrepareFork, &AfterForkInParent, &AfterForkInChild) == 0;
    (void)watching;
}

uid_t EffectiveUser(bool askAgain = false) {
    uid_t user = effectiveUser.load(std::memory_order_relaxed);
    if (user == kUnknownUser || askAgain) {
        WatchForks();
        user = ::geteuid();
        effectiveUser.store(user, std::memory_order_relaxed);
    }
    return user;
}

// The kernel lets only the owner (and root) keep the access time untouched;
// asking for it anyway would cost everyone else a refused open per file. The
// ids are asked once, not per file: again after a fork, when the kernel
// refuses O_NOATIME (the process has lost the owner's id), and with every
// new look at the running programs, at most a second apart (it may have
// taken on the owner's id).
bool MayKeepAccessTime(const struct stat& status) {
    const uid_t user = EffectiveUser();
    return user == 0 || user == status.st_uid;
}

// -1 with errno ENOENT when there is no /proc (a bare chroot); -1 with
// another errno when it exists but cannot be opened now.
int DescriptorFolder() {
    int folder = descriptorFolder.load(std::memory_order_acquire);
    if (folder >= 0)
        return folder;
    WatchForks();
    folder = Sys().open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return -1;
    // Only the real procfs names inodes by descriptor; a folder that merely
    // looks like it would hand over whatever it holds.
    struct statfs system {};
    if (::fstatfs(folder, &system) != 0 || system.f_type != PROC_SUPER_MAGIC) {
        ::close(folder);
        errno = ENOENT;
        return -1;
    }
    int expected = kNotYetOpened;
    if (!descriptorFolder.compare_exchange_strong(expected, folder, std::memory_order_acq_rel)) {
        ::close(folder);
        folder = expected;
    }
    return folder;
}

void DescriptorName(int fd, char (&name)[16]) {
    *std::to_chars(name, name + sizeof name - 1, fd).ptr = '\0';
}

// Root in a user namespace may still be refused O_NOATIME; then the same open
// without it. A refusal may also mean that the process has given up the
// owner's id since its ids were last asked: ask them again.
template <typename Open> int OpenKeepingAccessTime(int flags, Open open) {
    int fd = open(flags);
    if (fd < 0 && errno == EPERM && (flags & O_NOATIME)) {
        EffectiveUser(true);
        fd = open(flags & ~O_NOATIME);
    }
    return fd;
}

int Reopen(int folder, int probe, int flags) {
    char name[16];
    DescriptorName(probe, name);
    return OpenKeepingAccessTime(flags, [&](int how) { return Sys().openat(folder, name, how); });
}

// A file handle names an inode on one file system as the O_PATH probe does,
// and opening it takes that very inode, with no name looked up again. The
// kernel wants a descriptor on the same mount to find it by: the folder the
// name was found in, opened as a folder only (never anything else), whose
// mount must be the probe's.
struct Handle {
    file_handle head;
    unsigned char bytes[MAX_HANDLE_SZ];
};

int MountOf(int fd, Handle& handle) {
    handle.head.handle_bytes = MAX_HANDLE_SZ;
    int mount = -1;
    if (Sys().nameToHandle(fd, "", &handle.head, &mount, AT_EMPTY_PATH) != 0)
        return -1;
    return mount;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Errors that say this process has run out of something rather than that
// the way by handle is closed here.
bool IsShortage(int error) {
    return error == EMFILE || error == ENFILE || error == ENOMEM;
}

// The way by handle is closed here: the file is refused for the missing
// /proc, unless this process has only run short of something for now.
int RefuseWithoutProc(Cause& cause, int error) {
    if (IsShortage(error))
        return Refuse(cause, error);
    return Refuse(cause, NearestError(Rule::NoDescriptorFolder), Rule::NoDescriptorFolder);
}

int ReopenByHandle(const std::string& path, int probe, int flags, const struct stat& checked,
                   Cause& cause) {
    Handle handle;
    const int mount = MountOf(probe, handle);
    if (mount < 0)
        return RefuseWithoutProc(cause, errno);
    const int folder =
        Sys().open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
    if (folder < 0)
        return RefuseWithoutProc(cause, errno);
    Handle folderHandle;
    int fd = -1;
    int error = 0;
    if (MountOf(folder, folderHandle) == mount) {
        fd = OpenKeepingAccessTime(
            flags, [&](int how) { return Sys().openByHandle(folder, &handle.head, how); });
        error = errno;
    } else {
        error = EXDEV;
    }
    CloseFile(folder);
    if (fd < 0)
        return error == ESTALE ? Refuse(cause, error) : RefuseWithoutProc(cause, error);
    struct stat opened {};
    if (Sys().fstat(fd, &opened) != 0 || opened.st_dev != checked.st_dev ||
        opened.st_ino != checked.st_ino) {
        CloseFile(fd);
        return RefuseWithoutProc(cause, 0);
    }
    return fd;
}

// The kernel's access check on the probed inode itself; kernels before
// faccessat2 take no empty name, and then its entry in the descriptor folder
// stands for it.
std::atomic<bool> emptyNameRefused{false};
constexpr int kCannotAsk = -2;
int MayAccess(int probe, int mode) {
    if (!emptyNameRefused.load(std::memory_order_relaxed)) {
        const int result = Sys().faccessat(probe, "", mode, AT_EACCESS | AT_EMPTY_PATH);
        if (result == 0 || (errno != EINVAL && errno != ENOSYS))
            return result;
        emptyNameRefused = true;
    }
    const int folder = DescriptorFolder();
    if (folder < 0)
        return errno == ENOENT ? kCannotAsk : -1;
    char name[16];
    DescriptorName(probe, name);
    return Sys().faccessat(folder, name, mode, AT_EACCESS);
}

std::int64_t CoarseNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}
constexpr std::int64_t kRunningFreshFor = 1000000000; // one second

// The executables of every process this user may look into: /proc/PID/exe
// of a process of another user (root aside) cannot be followed, one in
// another PID namespace is not listed. Without /proc, nothing.
// Returns 0, or the error that kept the list from being taken.
int ScanRunningPrograms(std::vector<Program>& programs) {
    programs.clear();
    const int proc = Sys().open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return errno == ENOENT ? 0 : errno;
    DIR* entries = ::fdopendir(proc);
    if (!entries) {
        const int error = errno;
        ::close(proc);
        return error;
    }
    while (const dirent* entry = ::readdir(entries)) {
        pid_t process = 0;
        const char* end = entry->d_name + std::strlen(entry->d_name);
        const auto parsed = std::from_chars(entry->d_name, end, process);
        if (parsed.ec != std::errc() || parsed.ptr != end || process <= 0)
            continue;
        char name[sizeof entry->d_name + 8];
        std::snprintf(name, sizeof name, "%s/exe", entry->d_name);
        struct stat program {};
        if (::fstatat(proc, name, &program, 0) == 0)
            programs.push_back({program.st_dev, program.st_ino, process});
    }
    ::closedir(entries);
    std::sort(programs.begin(), programs.end());
    return 0;
}

// Whether `process` still runs from this very inode: a program that has
// ended since the list was taken, its inode perhaps given to a new file,
// must not keep that file refused.
bool StillRuns(const Program& program) {
    char name[32];
    std::snprintf(name, sizeof name, "/proc/%d/exe", static_cast<int>(program.process));
    struct stat now {};
    return ::stat(name, &now) == 0 && now.st_dev == program.device && now.st_ino == program.inode;
}

// Asked of the system rather than tripped over by a write open. The list is
// kept for up to a second, so that many files cost one look at the process
// list; a program started within that second is not on it yet. A file found
// on it is confirmed with the processes that ran it.
// Returns 0, ETXTBSY for a running program, or the error that kept the list
// from being taken (then the file is refused: it might be running).
int RunningProgramRefusal(const struct stat& status) {
    WatchForks();
    RunningPrograms& running = Running();
    const std::lock_guard<std::mutex> hold(running.lock);
    const std::int64_t now = CoarseNow();
    if (!running.known || now - running.taken >= kRunningFreshFor) {
        running.known = false;
        EffectiveUser(true);
        if (const int error = ScanRunningPrograms(running.programs); error != 0)
            return error;
        running.taken = now;
        running.known = true;
    }
    const Program file{status.st_dev, status.st_ino, 0};
    const auto [first, last] =
        std::equal_range(running.programs.begin(), running.programs.end(), file);
    return std::any_of(first, last, &StillRuns) ? ETXTBSY : 0;
}

// What a write open would have been refused, found out without one. A file
// with no write bit is read-only even for root; one this user may not even
// read is refused for that, as its open would be.
int WriteRefusal(int probe, const struct stat& status, Cause& cause) {
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        if (MayAccess(probe, R_OK) == -1 && errno == EACCES)
            return Refuse(cause, EACCES);
        return Refuse(cause, NearestError(Rule::NoWriteBit), Rule::NoWriteBit);
    }
    if (const int access = MayAccess(probe, W_OK); access == kCannotAsk)
        return Refuse(cause, NearestError(Rule::NoDescriptorFolder), Rule::NoDescriptorFolder);
    else if (access != 0)
        return Refuse(cause, errno);
    // Only a file with an execute bit can have been started (root too needs
    // one), so the others cost no look at the process list: a process per
    // file then starts in a fraction of the time. A program whose bits were
    // taken away after it started is not seen.
    if (S_ISREG(status.st_mode) && (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
        if (const int error = RunningProgramRefusal(status); error != 0)
            return Refuse(cause, error);
    return 0;
}

// What fstat says of the probe, and the file's attributes (append-only,
// fs-verity) in the same call; fstat alone where statx is not to be had.
int ProbeStatus(int probe, struct stat& status, std::uint64_t& attributes) {
    struct statx extended {};
    if (Sys().statx(probe, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS,
                    &extended) != 0) {
        if (errno != ENOSYS)
            return -1;
        attributes = 0;
        return Sys().fstat(probe, &status);
    }
    status = {};
    status.st_dev = makedev(extended.stx_dev_major, extended.stx_dev_minor);
    status.st_ino = extended.stx_ino;
    status.st_mode = extended.stx_mode;
    status.st_nlink = extended.stx_nlink;
    status.st_uid = extended.stx_uid;
    status.st_gid = extended.stx_gid;
    status.st_rdev = makedev(extended.stx_rdev_major, extended.stx_rdev_minor);
    status.st_size = static_cast<off_t>(extended.stx_size);
    status.st_blksize = static_cast<blksize_t>(extended.stx_blksize);
    status.st_blocks = static_cast<blkcnt_t>(extended.stx_blocks);
    attributes = extended.stx_attributes & extended.stx_attributes_mask;
    return 0;
}

int BlockDeviceRefusal(int fd, Cause& cause) {
    int readOnly = 0;
    if (Sys().ioctl(fd, BLKROGET, &readOnly) != 0)
        return Refuse(cause, errno);
    if (readOnly != 0)
        return Refuse(cause, EROFS);
    return 0;
}

} // namespace

int OpenForReading(const std::string& path, Cause& cause, struct stat& status) {
    // An O_PATH descriptor opens nothing: no FIFO end, no terminal, no device
    // driver is touched, and no name swapped in later can be taken instead.
    const int probe = Sys().open(path.c_str(), O_PATH | O_CLOEXEC);
    if (probe < 0)
        return Refuse(cause, errno);
    std::uint64_t attributes = 0;
    if (ProbeStatus(probe, status, attributes) != 0) {
        const int error = errno;
        CloseFile(probe);
        return Refuse(cause, error);
    }
    if (const Rule rule = KindRule(status.st_mode); rule != Rule::None) {
        CloseFile(probe);
        return Refuse(cause, NearestError(rule), rule);
    }
    // A plain write open of an append-only or fs-verity file is refused by
    // the kernel, and the access check does not say so.
    if (attributes & (STATX_ATTR_APPEND | STATX_ATTR_VERITY)) {
        CloseFile(probe);
        return Refuse(cause, EPERM);
    }
    if (WriteRefusal(probe, status, cause) != 0) {
        CloseFile(probe);
        return -1;
    }
    // Read-only: no copy-up on an overlay, no "text file busy" for whoever
    // starts the program meanwhile, no write event for a watcher. No O_CREAT,
    // so a missing name never becomes a file; O_NONBLOCK, so a device can
    // neither stall the open nor the read.
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (MayKeepAccessTime(status))
        flags |= O_NOATIME;
    // Without /proc (a bare chroot) the inode is opened by its handle where
    // the system allows it; the name is never opened again.
    const int folder = DescriptorFolder();
    int fd = -1;
    if (folder >= 0) {
        fd = Reopen(folder, probe, flags);
        if (fd < 0)
            Refuse(cause, errno);
    } else if (errno == ENOENT) {
        fd = ReopenByHandle(path, probe, flags, status, cause);
    } else {
        Refuse(cause, errno);
    }
    CloseFile(probe);
    if (fd < 0)
        return -1;
    if (S_ISBLK(status.st_mode) && BlockDeviceRefusal(fd, cause) != 0) {
        CloseFile(fd);
        return -1;
    }
    return fd;
}

SystemCalls DefaultSystemCalls() {
    return SystemCalls{&SysOpen,         &::read,          &::fstat,     &::lseek,
                       &::close,         &SysOpenAt,       &::faccessat, &SysIoctl,
                       &SysNameToHandle, &SysOpenByHandle, &SysStatx};
}

SystemCalls& Sys() {
    static SystemCalls calls = DefaultSystemCalls();
    return calls;
}

ssize_t ReadOnce(int fd, void* buffer, std::size_t count) {
    ssize_t got;
    do {
        got = Sys().read(fd, buffer, count);
    } while (got < 0 && errno == EINTR);
    return got;
}

void CloseFile(int fd) {
    const int saved = errno;
    Sys().close(fd);
    errno = saved;
}

HeadBytes ReadFileHead(const std::string& path, unsigned char* buffer, std::size_t capacity) {
    HeadBytes head;
    Cause cause;
    struct stat status {};
    const int fd = OpenForReading(path, cause, status);
    if (fd < 0) {
        head.failure = Failure{Stage::Open, cause};
        return head;
    }
    const ssize_t got = ReadOnce(fd, buffer, capacity);
    const int error = errno;
    CloseFile(fd);
    if (got < 0)
        head.failure = Failure{Stage::Read, Cause{error}};
    else
        head.size = static_cast<std::size_t>(got);
    return head;
}

FileLength MeasureFileLength(const std::string& path) {
    FileLength length;
    struct stat status {};
    Cause cause;
    const int fd = OpenForReading(path, cause, status);
    if (fd < 0) {
        length.failure = cause;
        return length;
    }
    // A block device's size is where its end is; a regular file's, what
    // fstat said of the very inode just opened.
    const off_t end = S_ISREG(status.st_mode) ? status.st_size : Sys().lseek(fd, 0, SEEK_END);
    if (end < 0) {
        length.failure = Cause{errno};
        CloseFile(fd);
        return length;
    }
    if (Sys().close(fd) != 0) {
        length.failure = Cause{errno};
        return length;
    }
    length.bytes = static_cast<std::int64_t>(end);
    return length;
}

} // namespace mz

#include "FileLayer.h"

#include "SystemCalls.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace mz {

namespace {

int SysOpen(const char* path, int flags) {
    return ::open(path, flags);
}

int SysOpenAt(int directory, const char* path, int flags) {
    return ::openat(directory, path, flags);
}

// The error number that comes nearest to each rule of ours, for those who
// show numbers (the length error's message, mzdump's JSON).
int NearestError(Rule rule) {
    switch (rule) {
    case Rule::None:
        return 0;
    case Rule::NoWriteBit:
        return EACCES;
    case Rule::Directory:
        return EISDIR;
    case Rule::NamedPipe:
        return ESPIPE;
    case Rule::Socket:
        return ENXIO;
    case Rule::CharacterDevice:
        return ENOTBLK;
    }
    return 0;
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
    if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return Rule::NoWriteBit;
    return Rule::None;
}

int Refuse(Cause& cause, int error, Rule rule = Rule::None) {
    cause = Cause{error, rule};
    return -1;
}

// The kernel lets only the owner (and root) keep the access time untouched;
// asking for it anyway would cost everyone else a refused open per file.
bool MayKeepAccessTime(const struct stat& status) {
    const uid_t user = ::geteuid();
    return user == 0 || user == status.st_uid;
}

// The folder of this process's descriptors: a descriptor's entry there names
// exactly the inode behind it, and a lookup from here costs a fraction of one
// from the root. Held between calls, but only by the process that opened it:
// a forked child would otherwise look among its parent's descriptors. -1
// without /proc. Inspections may run on several threads at once.
int DescriptorFolder() {
    static std::mutex guard;
    static int folder = -1;
    static pid_t owner = 0;
    const std::lock_guard<std::mutex> lock(guard);
    const pid_t process = ::getpid();
    if (owner != process) {
        if (folder >= 0)
            ::close(folder);
        folder = ::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
        owner = process;
    }
    return folder;
}

// Root in a user namespace may still be refused O_NOATIME; then the same open
// without it.
template <typename Open> int OpenKeepingAccessTime(int flags, Open open) {
    int fd = open(flags);
    if (fd < 0 && errno == EPERM && (flags & O_NOATIME))
        fd = open(flags & ~O_NOATIME);
    return fd;
}

int Reopen(int folder, int probe, int flags) {
    char name[16] = {};
    std::to_chars(name, name + sizeof name - 1, probe);
    return OpenKeepingAccessTime(flags, [&](int how) { return Sys().openat(folder, name, how); });
}

int ReopenByName(const std::string& path, int flags, const struct stat& checked) {
    const int fd =
        OpenKeepingAccessTime(flags, [&](int how) { return Sys().open(path.c_str(), how); });
    if (fd < 0)
        return -1;
    struct stat opened {};
    if (Sys().fstat(fd, &opened) != 0 || opened.st_dev != checked.st_dev ||
        opened.st_ino != checked.st_ino) {
        CloseFile(fd);
        errno = ENOENT;
        return -1;
    }
    return fd;
}

} // namespace

int OpenForReadWrite(const std::string& path, Cause& cause, struct stat& status) {
    // An O_PATH descriptor opens nothing: no FIFO end, no terminal, no device
    // driver is touched, and no name swapped in later can be taken instead.
    const int probe = Sys().open(path.c_str(), O_PATH | O_CLOEXEC);
    if (probe < 0)
        return Refuse(cause, errno);
    if (Sys().fstat(probe, &status) != 0) {
        const int error = errno;
        CloseFile(probe);
        return Refuse(cause, error);
    }
    if (const Rule rule = KindRule(status.st_mode); rule != Rule::None) {
        CloseFile(probe);
        return Refuse(cause, NearestError(rule), rule);
    }
    // No O_CREAT, so a missing name never becomes a file; O_NONBLOCK, so a
    // device can neither stall the open nor the read.
    int flags = O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (MayKeepAccessTime(status))
        flags |= O_NOATIME;
    // Without /proc (a bare chroot) the name is opened again, and the result
    // kept only if it is the inode that was checked.
    const int folder = DescriptorFolder();
    const int fd = folder >= 0 ? Reopen(folder, probe, flags) : ReopenByName(path, flags, status);
    const int error = errno;
    CloseFile(probe);
    if (fd < 0)
        return Refuse(cause, error);
    return fd;
}

SystemCalls DefaultSystemCalls() {
    return SystemCalls{&SysOpen, &::read, &::fstat, &::lseek, &::close, &SysOpenAt};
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
    const int fd = OpenForReadWrite(path, cause, status);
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
    const int fd = OpenForReadWrite(path, cause, status);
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

namespace {

// strerror_r comes as the XSI call, which fills the buffer, or as GNU's,
// which may return a text of its own; strerror itself is not thread-safe.
[[maybe_unused]] const char* ErrorTextOf(int result, const char* buffer) {
    return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* ErrorTextOf(const char* result, const char*) {
    return result;
}

} // namespace

std::string PlatformErrorText(int error) {
    char buffer[256] = {};
    const char* text = ErrorTextOf(::strerror_r(error, buffer, sizeof buffer), buffer);
    return text ? text : std::string();
}

} // namespace mz

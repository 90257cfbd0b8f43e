#include "FileLayer.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>
#include <utility>

namespace mz {

namespace {

int SysOpen(const char* path, int flags) {
    return ::open(path, flags);
}

int SysOpenAt(int directory, const char* path, int flags) {
    return ::openat(directory, path, flags);
}

MessageHook& Hook() {
    static MessageHook hook = [](const Refusal& refusal) {
        std::fprintf(stderr, "%s (%s)\n", refusal.message.c_str(), refusal.reason.c_str());
    };
    return hook;
}

// Russian wording for the errors a user can meet here or while writing
// output; anything rarer falls back to the C library's text.
const char* RussianErrorText(int error) {
    switch (error) {
    case ENOENT:
        return "файл не найден";
    case EACCES:
    case EPERM:
        return "доступ запрещён";
    case EISDIR:
        return "это папка, а не файл";
    case ETXTBSY:
        return "файл занят запущенной программой";
    case ELOOP:
        return "слишком много символических ссылок";
    case ENAMETOOLONG:
        return "слишком длинное имя файла";
    case ENOTDIR:
        return "часть пути не является папкой";
    case ESPIPE:
        return "у файла нет длины";
    case ENXIO:
        return "устройство или адрес недоступны";
    case ENODEV:
        return "нет такого устройства";
    case ENOTBLK:
        return "требуется блочное устройство";
    case ENOMEDIUM:
        return "в устройстве нет носителя";
    case EROFS:
        return "файловая система только для чтения";
    case EBUSY:
        return "файл или устройство заняты";
    case EIO:
        return "ошибка ввода-вывода устройства";
    case EOVERFLOW:
    case EFBIG:
        return "файл слишком велик";
    case ENOSPC:
        return "на устройстве не осталось места";
    case EDQUOT:
        return "превышена дисковая квота";
    case EPIPE:
        return "канал закрыт читающей стороной";
    case EAGAIN:
        return "ресурс временно недоступен";
    case EINTR:
        return "системный вызов прерван";
    case ENOMEM:
        return "недостаточно памяти";
    case EMFILE:
        return "процесс открыл слишком много файлов";
    case ENFILE:
        return "в системе открыто слишком много файлов";
    case EBADF:
        return "неверный дескриптор файла";
    case EINVAL:
        return "недопустимый аргумент";
    case ESTALE:
        return "файл на сетевом диске больше недоступен";
    case ETIMEDOUT:
        return "время ожидания истекло";
    case ENOLCK:
        return "нет свободных блокировок";
    case EOPNOTSUPP:
        return "операция не поддерживается";
    default:
        return nullptr;
    }
}

// What each rule of ours says, and the errno that comes nearest to it; in
// the order of Rule.
struct RuleFacts {
    int error;
    const char* reason;
};
constexpr RuleFacts kRuleFacts[] = {
    {0, nullptr},
    {EACCES, "файл только для чтения"},
    {EISDIR, "это папка, а не файл"},
    {ESPIPE, "это именованный канал, а не файл"},
    {ENXIO, "это сокет, а не файл"},
    {ENOTBLK, "это символьное устройство, а не файл"},
};
static_assert(std::size(kRuleFacts) == static_cast<std::size_t>(Rule::CharacterDevice) + 1,
              "one entry for each rule");

const RuleFacts& FactsOf(Rule rule) {
    return kRuleFacts[static_cast<std::size_t>(rule)];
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
// without /proc.
int DescriptorFolder() {
    static int folder = -1;
    static pid_t owner = 0;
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
        return Refuse(cause, FactsOf(rule).error, rule);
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

const char* StageName(Stage stage) {
    switch (stage) {
    case Stage::Open:
        return "open";
    case Stage::Read:
        return "read";
    case Stage::Length:
        return "length";
    }
    return "open";
}

std::string Reason(const Cause& cause) {
    if (const char* text = FactsOf(cause.rule).reason)
        return text;
    // Whether the bit is missing or the whole file system is mounted
    // read-only, the user can do the same about it.
    if (cause.error == EROFS)
        return FactsOf(Rule::NoWriteBit).reason;
    return ErrorText(cause.error);
}

Refusal MakeRefusal(Stage stage, Cause cause, std::string message) {
    Refusal refusal;
    refusal.stage = stage;
    refusal.cause = cause;
    refusal.message = std::move(message);
    refusal.reason = Reason(cause);
    return refusal;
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

std::string ErrorText(int error) {
    if (const char* text = RussianErrorText(error))
        return text;
    return std::strerror(error);
}

FileIOError::FileIOError(Refusal refusal)
    : std::runtime_error(refusal.message), refusal_(std::move(refusal)) {}

namespace {

[[noreturn]] void ThrowLengthError(int error, const std::string& path, Rule rule = Rule::None) {
    throw FileIOError(MakeRefusal(Stage::Length, Cause{error, rule},
                                  "Ошибка ввода-вывода " + std::to_string(error) +
                                      " при обращении к файлу " + path));
}

} // namespace

std::int64_t CheckedFileLength(const std::string& path) {
    struct stat status {};
    Cause cause;
    const int fd = OpenForReadWrite(path, cause, status);
    if (fd < 0)
        ThrowLengthError(cause.error, path, cause.rule);
    // A block device's size is where its end is; a regular file's, what
    // fstat said of the very inode just opened.
    const off_t end = S_ISREG(status.st_mode) ? status.st_size : Sys().lseek(fd, 0, SEEK_END);
    if (end < 0) {
        const int error = errno;
        CloseFile(fd);
        ThrowLengthError(error, path);
    }
    if (Sys().close(fd) != 0)
        ThrowLengthError(errno, path);
    return static_cast<std::int64_t>(end);
}

MessageHook SetMessageHook(MessageHook hook) {
    return std::exchange(Hook(), std::move(hook));
}

void ShowMessage(const Refusal& refusal) {
    if (Hook())
        Hook()(refusal);
}

} // namespace mz

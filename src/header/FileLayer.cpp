#include "FileLayer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace mz {

namespace {

int SysOpen(const char* path, int flags) {
    return ::open(path, flags);
}

MessageHook& Hook() {
    static MessageHook hook = [](const std::string& text) {
        std::fprintf(stderr, "%s\n", text.c_str());
    };
    return hook;
}

// Russian wording for the errors a user can meet here; anything rarer falls
// back to the C library's text.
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
        return "у файла нет длины (канал или устройство)";
    case ENXIO:
        return "устройство или сокет недоступны";
    case EROFS:
        return "файловая система только для чтения";
    case EBUSY:
        return "файл или устройство заняты";
    case EIO:
        return "ошибка ввода-вывода устройства";
    case EOVERFLOW:
        return "файл слишком велик";
    default:
        return nullptr;
    }
}

// The open shared by the reader and the length measurement; `status` is what
// fstat said of the opened file.
int OpenChecked(const std::string& path, struct stat& status) {
    // No O_CREAT, so a missing name never becomes a file; O_NONBLOCK, so a
    // FIFO or a device can neither stall the open nor the read.
    const int flags = O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // Reading must not even touch the access time; O_NOATIME is allowed only
    // to the owner, so others fall back to a plain open.
    int fd = Sys().open(path.c_str(), flags | O_NOATIME);
    if (fd < 0 && errno == EPERM)
        fd = Sys().open(path.c_str(), flags);
    if (fd < 0)
        return -1;
    if (Sys().fstat(fd, &status) != 0) {
        const int error = errno;
        CloseFile(fd);
        errno = error;
        return -1;
    }
    if (S_ISREG(status.st_mode) && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        CloseFile(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

} // namespace

SystemCalls DefaultSystemCalls() {
    return SystemCalls{&SysOpen, &::read, &::fstat, &::lseek, &::close};
}

SystemCalls& Sys() {
    static SystemCalls calls = DefaultSystemCalls();
    return calls;
}

int OpenForReadWrite(const std::string& path) {
    struct stat status {};
    return OpenChecked(path, status);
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

FileIOError::FileIOError(int error, std::string path)
    : std::runtime_error("Ошибка ввода-вывода " + std::to_string(error) + " (" + ErrorText(error) +
                         ") при обращении к файлу " + path),
      error_(error), path_(std::move(path)) {}

std::int64_t CheckedFileLength(const std::string& path) {
    struct stat status {};
    const int fd = OpenChecked(path, status);
    if (fd < 0)
        throw FileIOError(errno, path);
    // Anything but a regular file is asked by seeking to its end: a pipe then
    // fails (ESPIPE) instead of passing off a zero as its length, and a block
    // device gives its size.
    const off_t end = S_ISREG(status.st_mode) ? status.st_size : Sys().lseek(fd, 0, SEEK_END);
    if (end < 0) {
        const int error = errno;
        CloseFile(fd);
        throw FileIOError(error, path);
    }
    if (Sys().close(fd) != 0)
        throw FileIOError(errno, path);
    return static_cast<std::int64_t>(end);
}

MessageHook SetMessageHook(MessageHook hook) {
    return std::exchange(Hook(), std::move(hook));
}

void ShowMessage(const std::string& text) {
    if (Hook())
        Hook()(text);
}

} // namespace mz

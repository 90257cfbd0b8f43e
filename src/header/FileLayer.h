#pragma once

// The small layer between the header core and the operating system: opening
// a file the way the inspector must, one bounded read, the checked length
// measurement and the message hook. Everything above it is portable C++.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace mz {

// The system calls the layer makes, gathered so that tests and the fuzzer can
// inject faults (a file removed mid-inspection, an interrupted read) without
// touching the real filesystem's rules. Defaults are the plain libc calls.
struct SystemCalls {
    int (*open)(const char* path, int flags);
    ssize_t (*read)(int fd, void* buffer, std::size_t count);
    int (*fstat)(int fd, struct stat* status);
    off_t (*lseek)(int fd, off_t offset, int whence);
    int (*close)(int fd);
};

SystemCalls& Sys();
SystemCalls DefaultSystemCalls();

// Opens an existing file for reading and writing without ever creating,
// truncating or blocking. A regular file with no write bit counts as
// read-only and is refused even for root, who would otherwise pass.
// Returns a descriptor, or -1 with errno set.
int OpenForReadWrite(const std::string& path);

// One read of at most `count` bytes from the current position; EINTR is
// retried because it says nothing about the file. Returns bytes read or -1.
ssize_t ReadOnce(int fd, void* buffer, std::size_t count);

void CloseFile(int fd);

// The operating system's wording for an error number, in Russian where we
// know it.
std::string ErrorText(int error);

// An input/output failure of the checked length measurement.
class FileIOError : public std::runtime_error {
public:
    FileIOError(int error, std::string path);
    int error() const { return error_; }
    const std::string& path() const { return path_; }

private:
    int error_;
    std::string path_;
};

// Opens `path` under the same rules as the reader, takes its length in bytes
// and closes it; any failure throws FileIOError. 64-bit, so files of 2 GiB
// and more report their real length.
std::int64_t CheckedFileLength(const std::string& path);

// A modal notice with one OK button in the window; a recorder in tests; a line
// on standard error for the command line. Must return only once dismissed.
using MessageHook = std::function<void(const std::string& text)>;
// Returns the hook it replaces, so that a caller can put it back.
MessageHook SetMessageHook(MessageHook hook);
void ShowMessage(const std::string& text);

} // namespace mz

#pragma once

// The small layer between the header core and the operating system: opening
// a file the way the inspector must, one bounded read, the checked length
// measurement, the reasons for a refusal and the message hook. Everything
// above it is portable C++.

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
    int (*openat)(int directory, const char* path, int flags);
    // Whether this process may write the file: the kernel's answer, which
    // also knows read-only mounts and immutable files.
    int (*faccessat)(int directory, const char* path, int mode, int flags);
    // A block device's own read-only flag (BLKROGET).
    int (*ioctl)(int fd, unsigned long request, void* argument);
};

SystemCalls& Sys();
SystemCalls DefaultSystemCalls();

// Where an inspection stopped.
enum class Stage { Open, Read, Length };
const char* StageName(Stage stage); // "open", "read", "length"

// Refusals that are rules of ours rather than the kernel's answer.
enum class Rule { None, NoWriteBit, Directory, NamedPipe, Socket, CharacterDevice };

// Why the layer refused or failed: an errno, or a rule with the errno that
// comes nearest to it (EACCES, EISDIR, ESPIPE, ENXIO, ENOTBLK).
struct Cause {
    int error = 0;
    Rule rule = Rule::None;
};

// The one table of reasons every front end shows, in Russian.
std::string Reason(const Cause& cause);

// A failure as the user must see it: the exact message and why.
struct Refusal {
    Stage stage = Stage::Open;
    Cause cause;
    std::string message;
    std::string reason;
};

Refusal MakeRefusal(Stage stage, Cause cause, std::string message);

// Opens an existing regular file or block device for reading only, without
// ever creating, truncating or blocking, and without opening anything else at
// all: the kind is checked on the very inode that is then opened. A file this
// process could not open for writing is refused as before, found out without
// a write open: one with no write bit (even for root, who would otherwise
// pass), one the kernel would not let it write (read-only mount, immutable),
// a read-only block device, and the file of a running program. Returns a
// descriptor, or -1 with `cause` set; `status` is what fstat said of the file.
int OpenForReading(const std::string& path, Cause& cause, struct stat& status);

// One read of at most `count` bytes from the current position; EINTR is
// retried because it says nothing about the file. Returns bytes read or -1.
ssize_t ReadOnce(int fd, void* buffer, std::size_t count);

void CloseFile(int fd);

// The operating system's wording for an error number, in Russian where we
// know it.
std::string ErrorText(int error);

// An input/output failure of the checked length measurement; what() is the
// refusal's message.
class FileIOError : public std::runtime_error {
public:
    explicit FileIOError(Refusal refusal);
    const Refusal& refusal() const { return refusal_; }
    int error() const { return refusal_.cause.error; }

private:
    Refusal refusal_;
};

// Opens `path` under the same rules as the reader, takes its length in bytes
// and closes it; any failure throws FileIOError. 64-bit, so files of 2 GiB
// and more report their real length.
std::int64_t CheckedFileLength(const std::string& path);

// A modal notice with one OK button in the window; a recorder in tests; a line
// on standard error for the command line. Must return only once dismissed.
using MessageHook = std::function<void(const Refusal& refusal)>;
// Returns the hook it replaces, so that a caller can put it back.
MessageHook SetMessageHook(MessageHook hook);
void ShowMessage(const Refusal& refusal);

} // namespace mz

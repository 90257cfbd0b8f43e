#pragma once

// The POSIX side of the file layer, for the layer itself, its tests and the
// fuzzer; nothing above the layer includes it.

#include "Refusal.h"

#include <cstddef>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

struct file_handle;
struct statx;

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
    // Without /proc: the probed inode's handle, and the open of that handle.
    int (*nameToHandle)(int directory, const char* path, struct file_handle* handle, int* mount,
                        int flags);
    int (*openByHandle)(int mount, struct file_handle* handle, int flags);
    // What the probe is: fstat's answer and the file's attributes at once.
    int (*statx)(int directory, const char* path, int flags, unsigned int mask,
                 struct statx* status);
};

SystemCalls& Sys();
SystemCalls DefaultSystemCalls();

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

} // namespace mz

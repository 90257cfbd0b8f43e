/*
 * Wraps the POSIX calls behind the command line's output streams and name lists. Reads and writes
 * interrupted by a signal are repeated, and other failures are handed back as errno values for the
 * caller to report.
 */
#include "System.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mzcli {

Sink StandardOutputSink() {
    if (::isatty(STDOUT_FILENO) == 1)
        return Sink::Terminal;
    struct stat status;
    if (::fstat(STDOUT_FILENO, &status) == 0 && S_ISFIFO(status.st_mode))
        return Sink::Pipe;
    return Sink::Other;
}

std::size_t AtomicPipeWrite() {
    return PIPE_BUF;
}

int WriteAll(Stream stream, std::string_view data) {
    const int fd = stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO;
    // A write may take only a part: if 4 of 10 bytes go out, the next call gets the other 6.
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int OpenList(const std::string& name, int& error) {
    // Descriptor 0 was not opened here, so CloseList leaves it open.
    if (name == "-")
        return STDIN_FILENO;
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        error = errno;
    return fd;
}

long ReadList(int handle, char* buffer, std::size_t size, int& error) {
    ssize_t got;
    do {
        got = ::read(handle, buffer, size);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        error = errno;
    return static_cast<long>(got);
}

bool ListReady(int handle) {
    // The zero timeout makes poll answer at once, with 0 while nothing has arrived.
    struct pollfd poll = {handle, POLLIN, 0};
    return ::poll(&poll, 1, 0) != 0; // an error, too, is an answer Read gives at once
}

void CloseList(int handle) {
    if (handle != STDIN_FILENO)
        ::close(handle);
}

} // namespace mzcli

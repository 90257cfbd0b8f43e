#include "Output.h"

#include "FileLayer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace mzdump {

namespace {

[[noreturn]] void OutputFailed(int error) {
    if (error != EPIPE)
        std::fprintf(stderr, "mzdump: ошибка записи в стандартный вывод (%s)\n",
                     mz::ErrorText(error).c_str());
    std::_Exit(1);
}

} // namespace

Output::Output() : interactive_(::isatty(STDOUT_FILENO) == 1) {
    buffer_.reserve(kFlushAt + 4096);
}

void Output::Flush() {
    const char* data = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            OutputFailed(errno);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    buffer_.clear();
}

void ToStandardError(Output& out, const std::string& line) {
    out.Flush();
    std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace mzdump

/*
 * Chooses the buffer limit by the kind of standard output and carries out the writes. A failed
 * write ends the process inside Write, so Flush and its callers have no error to handle.
 */
#include "Output.h"

#include "CommandLine.h"
#include "System.h"

#include <cerrno>
#include <cstdlib>

namespace mzdump {

namespace {
constexpr std::size_t kFileWrite = 1 << 16;
}

Output::Output() {
    const mzcli::Sink sink = mzcli::StandardOutputSink();
    interactive_ = sink == mzcli::Sink::Terminal;
    limit_ = sink == mzcli::Sink::Pipe ? mzcli::AtomicPipeWrite() : kFileWrite;
    buffer_.reserve(limit_);
}

void Output::Write(std::string_view data) {
    const int error = mzcli::WriteAll(mzcli::Stream::Out, data);
    if (error == 0)
        return;
    if (error != EPIPE)
        mzcli::ErrorLine("mzdump", mzcli::WriteFailedLine(error));
    // _Exit runs no destructors or atexit handlers.
    std::_Exit(1);
}

void Output::Flush() {
    if (buffer_.empty())
        return;
    Write(buffer_);
    buffer_.clear();
}

void Output::ErrorLine(std::string_view line) {
    Flush();
    mzcli::ErrorLine("mzdump", line);
}

} // namespace mzdump

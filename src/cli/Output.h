#pragma once

// Standard output for many reports: one buffer, written with write(2) when it
// fills, before anything goes to standard error, and before the program waits
// for more names, so that nothing sits unseen while mzdump is idle.

#include <cstddef>
#include <string>
#include <string_view>

namespace mzdump {

class Output {
public:
    Output();
    void Write(std::string_view text) {
        buffer_.append(text.data(), text.size());
        if (buffer_.size() >= kFlushAt)
            Flush();
    }
    void Write(char c) {
        buffer_ += c;
        if (buffer_.size() >= kFlushAt)
            Flush();
    }
    // Writes out what is buffered. A write error ends the program: quietly
    // with status 1 when the reader has gone (EPIPE), else with one line in
    // Russian on standard error.
    void Flush();
    // After each file, when a person is watching.
    void EndOfFile() {
        if (interactive_)
            Flush();
    }

private:
    static constexpr std::size_t kFlushAt = 1 << 16;
    std::string buffer_;
    bool interactive_;
};

// One line on standard error, after what is already on standard output.
void ToStandardError(Output& out, const std::string& line);

} // namespace mzdump

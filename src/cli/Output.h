#pragma once

// Standard output for many reports, written in whole records: every write
// ends where a file's record ends, so that runs sharing a pipe or a file
// never cut into each other's records. Into a pipe a write holds at most what
// the pipe keeps whole (PIPE_BUF) unless a single record is longer, which then
// goes alone in one write. A file shared by several runs needs nothing more:
// a shared open file (`>` before xargs) moves its one offset past each write
// as a whole, and one opened for appending (`>>`) appends each write whole.

#include <cstddef>
#include <string>
#include <string_view>

namespace mzdump {

class Output {
public:
    Output();
    // One file's whole record.
    void Record(std::string_view record) {
        if (!buffer_.empty() && buffer_.size() + record.size() > limit_)
            Flush();
        if (record.size() >= limit_)
            Write(record);
        else
            buffer_.append(record);
        if (interactive_)
            Flush();
    }
    // Writes out what is buffered. A write error ends the program: quietly
    // with status 1 when the reader has gone (EPIPE), else with one line in
    // Russian on standard error.
    void Flush();
    // One line on standard error (without "mzdump: " and newline), after all
    // the records before it, in one write.
    void ErrorLine(std::string_view line);

private:
    void Write(std::string_view data);

    std::string buffer_;
    std::size_t limit_;
    bool interactive_;
};

} // namespace mzdump

#pragma once

// The command line's few calls to the operating system: what standard output
// is, writing the standard streams, and reading a list of names. Everything
// else in the command line is portable C++; another platform puts its own
// definitions of these beside System_posix.cpp.

#include <cstddef>
#include <string>
#include <string_view>

namespace mzcli {

enum class Stream { Out, Err };

// What standard output is, for how much to write at a time.
enum class Sink {
    Terminal, // a person is watching: each record at once
    Pipe,     // writes are kept whole only up to AtomicPipeWrite() bytes
    Other,    // a file (several runs may share it), a socket, a device
};
Sink StandardOutputSink();

// The largest write a pipe keeps whole when several processes write to it.
std::size_t AtomicPipeWrite();

// Writes all of `data` to the stream, in one call where the system takes it
// all at once. Returns 0, or the error number of the write that failed.
int WriteAll(Stream stream, std::string_view data);

// A list of names given by name ("-" is standard input). Open returns a
// handle, or -1 with `error` set; Read returns the bytes read, 0 at the end,
// or -1 with `error` set; Ready says whether a Read would return at once.
int OpenList(const std::string& name, int& error);
long ReadList(int handle, char* buffer, std::size_t size, int& error);
bool ListReady(int handle);
void CloseList(int handle);

} // namespace mzcli

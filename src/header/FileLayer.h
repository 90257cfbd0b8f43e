#pragma once

// The one place that knows the operating system: opening a file the way the
// inspector must, one bounded read from its start, and the length as the
// report must take it. Everything above it is portable C++; each call is
// safe from several threads at once.

#include "Refusal.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace mz {

// Where and why the layer could not do what was asked.
struct Failure {
    Stage stage = Stage::Open;
    Cause cause;
};

struct HeadBytes {
    std::size_t size = 0;           // bytes delivered, when there is no failure
    std::optional<Failure> failure; // at the open or at the read
};

// Opens `path` (UTF-8, used as given) under the reader's rules, which never
// create, truncate, block or open anything but a file whose kind and
// permissions pass; makes one read of at most `capacity` bytes from its start
// into `buffer`, and closes it. Fewer bytes than asked at the end of the file
// is no failure.
HeadBytes ReadFileHead(const std::string& path, unsigned char* buffer, std::size_t capacity);

struct FileLength {
    std::int64_t bytes = 0;
    std::optional<Cause> failure;
};

// Opens `path` under the same rules, takes its length in bytes and closes it.
// 64-bit, so files of 2 GiB and more report their real length.
FileLength MeasureFileLength(const std::string& path);

} // namespace mz

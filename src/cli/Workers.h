#pragma once

// Worker processes for mzdump -j, where the system can start them: each
// inspects the names sent to it, in the order sent, and sends back each
// file's result. Separate processes, unlike threads of one, share no table of
// open files, so the opens and closes that are most of the work do not wait
// for each other in the kernel. Names go in blocks and results come back
// read in bulk, so that the few system calls of a file are not doubled by
// the talk with its worker.

#include "Records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mzdump {

// Bytes read from a pipe, taken in pieces: one read for many of them.
class PipeReader {
public:
    explicit PipeReader(int fd = -1) : fd_(fd) {}
    // False at the end of the pipe or on an error, before `size` bytes.
    bool Take(void* into, std::size_t size);
    bool Empty() const { return taken_ == buffer_.size(); }

private:
    bool Fill();

    int fd_;
    std::string buffer_;
    std::size_t taken_ = 0;
};

class Workers {
public:
    // A block holds at most this many names, or this many bytes; each worker
    // has at most kBlocksAhead blocks waiting, which its pipe holds whole, so
    // that sending never blocks.
    static constexpr std::size_t kBlockNames = 16;
    static constexpr std::size_t kBlockBytes = 24 * 1024;
    static constexpr std::size_t kBlocksAhead = 2;

    // Starts `count` workers; false (and none started) where the system
    // cannot, and then the caller uses threads.
    bool Start(unsigned count, bool json);
    ~Workers();

    // A name in a block: its held size and whole length, then its bytes.
    struct NameHeader {
        std::uint64_t size, length;
    };
    static void AddName(std::string& block, const std::string& name, std::size_t length) {
        const NameHeader header = {name.size(), length};
        block.append(reinterpret_cast<const char*>(&header), sizeof header);
        block += name;
    }
    // False when the worker has died.
    bool SendBlock(unsigned worker, const std::string& block);
    // The result of the oldest name sent to `worker` and not yet received;
    // false when the worker has died.
    bool Receive(unsigned worker, Result& result);

private:
    struct Worker {
        int names = -1;   // the parent's end of the pipe of names
        int results = -1; // the parent's end of the pipe of results
        long process = -1;
        PipeReader reader; // of results
    };

    std::vector<Worker> workers_;
};

} // namespace mzdump

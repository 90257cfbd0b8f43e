#pragma once

// The files of one run, inspected by N workers ahead of the output, and
// written strictly in the order they were given: each file's record, then its
// line on standard error. With one worker the files are inspected right
// here, one after the other; with more, the same records come out, byte for
// byte. The workers are processes where the system has them (file i goes to
// worker i mod N, whose results come back in the order sent), else threads.
// Either way they run at most a fixed number of files ahead, so memory stays
// bounded however long the run.

#include "Output.h"
#include "Records.h"
#include "Workers.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mzdump {

class Pipeline {
public:
    Pipeline(Output& out, bool json, unsigned jobs);
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // A name to inspect; see InspectName for `length`.
    void Add(const std::string& name, std::size_t length);
    // Writes out every file added so far, waiting for those still inspected.
    void Drain();
    // 0 when every file so far got a complete report, else 1.
    int code() const { return code_; }
    void Fail() { code_ = 1; }

private:
    struct Slot {
        std::string name;
        std::size_t length = 0;
        Result result;
        bool done = false;
    };

    void Work();
    void Present(const Result& result);
    void WriteHead(std::unique_lock<std::mutex>& lock);

    Output& out_;
    const bool json_;
    int code_ = 0;
    Result alone_; // the one worker's, when there is no other; or the latest received
    Workers processes_;
    unsigned processCount_ = 0; // 0 without worker processes
    struct Block {
        unsigned worker;
        std::size_t files;
    };
    std::vector<Block> blocks_; // a ring of the blocks sent and not yet written out
    std::size_t firstBlock_ = 0, blockCount_ = 0;
    std::vector<std::size_t> blocksOf_; // per worker, of those
    std::string block_;                 // being made
    std::size_t blockFiles_ = 0;
    unsigned nextWorker_ = 0;
    void SendBlock();
    [[noreturn]] void WorkerDied();
    void WriteOldestBlock();

    std::vector<Slot> slots_; // a ring: file i in slots_[i % size]
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::size_t added_ = 0, taken_ = 0, written_ = 0; // counts of files
    std::size_t idle_ = 0;                            // workers waiting for files
    bool waiting_ = false;                            // the output waits for the oldest file
    bool stopping_ = false;
};

} // namespace mzdump

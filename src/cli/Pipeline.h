#pragma once

// The files of one run, inspected by N workers ahead of the output, and
// written strictly in the order they were given: each file's record, then its
// line on standard error. With one worker the files are inspected right
// here, one after the other; with more, the same records come out, byte for
// byte. The workers run at most a fixed number of files ahead, so memory stays
// bounded however long the run.

#include "Output.h"
#include "Records.h"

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
    Result alone_; // the one worker's, when there is no other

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

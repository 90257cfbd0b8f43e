#include "Pipeline.h"

#include <utility>

namespace mzdump {

namespace {
// Files in flight per worker: enough that no worker waits while the output
// catches up, few enough that a run holds a few hundred kilobytes at most.
constexpr std::size_t kAheadPerWorker = 16;
} // namespace

Pipeline::Pipeline(Output& out, bool json, unsigned jobs) : out_(out), json_(json) {
    if (jobs <= 1)
        return;
    slots_.resize(jobs * kAheadPerWorker);
    workers_.reserve(jobs);
    for (unsigned i = 0; i < jobs; ++i)
        workers_.emplace_back(&Pipeline::Work, this);
}

Pipeline::~Pipeline() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void Pipeline::Present(const Result& result) {
    out_.Record(result.record);
    if (!result.error.empty())
        out_.ErrorLine(result.error);
    if (!result.complete)
        code_ = 1;
}

void Pipeline::Add(const std::string& name, std::size_t length) {
    if (workers_.empty()) {
        InspectName(name, length, json_, alone_);
        Present(alone_);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    while (added_ - written_ == slots_.size())
        WriteHead(lock);
    Slot& slot = slots_[added_ % slots_.size()];
    slot.name.assign(name);
    slot.length = length;
    slot.done = false;
    ++added_;
    lock.unlock();
    work_.notify_one();
}

// Waits for the oldest file in flight and writes it out; the lock is let go
// while writing, so that the workers go on.
void Pipeline::WriteHead(std::unique_lock<std::mutex>& lock) {
    Slot& head = slots_[written_ % slots_.size()];
    done_.wait(lock, [&head] { return head.done; });
    lock.unlock();
    Present(head.result);
    lock.lock();
    ++written_;
}

void Pipeline::Drain() {
    if (!workers_.empty()) {
        std::unique_lock<std::mutex> lock(mutex_);
        while (written_ < added_)
            WriteHead(lock);
    }
    out_.Flush();
}

void Pipeline::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return stopping_ || taken_ < added_; });
        if (taken_ == added_)
            return; // stopping, and nothing left
        Slot& slot = slots_[taken_ % slots_.size()];
        ++taken_;
        lock.unlock();
        InspectName(slot.name, slot.length, json_, slot.result);
        lock.lock();
        slot.done = true;
        done_.notify_all();
    }
}

} // namespace mzdump

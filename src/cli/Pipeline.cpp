#include "Pipeline.h"

#include <algorithm>
#include <cstdlib>

namespace mzdump {

namespace {
// Files in flight per worker: enough that no worker waits while the output
// catches up, few enough that a run holds a few hundred kilobytes at most.
constexpr std::size_t kAheadPerWorker = 16;
// Files a worker takes at a time.
constexpr std::size_t kBatch = 4;
} // namespace

Pipeline::Pipeline(Output& out, bool json, unsigned jobs) : out_(out), json_(json) {
    if (jobs <= 1)
        return;
    if (processes_.Start(jobs, json)) {
        processCount_ = jobs;
        blocks_.resize(jobs * Workers::kBlocksAhead);
        blocksOf_.assign(jobs, 0);
        return;
    }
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

// What was written stays whole; the files after it are not reported.
void Pipeline::WorkerDied() {
    out_.ErrorLine("рабочий процесс неожиданно завершился");
    std::_Exit(1);
}

// The oldest block's results, in order.
void Pipeline::WriteOldestBlock() {
    const Block block = blocks_[firstBlock_];
    for (std::size_t i = 0; i < block.files; ++i) {
        if (!processes_.Receive(block.worker, alone_))
            WorkerDied();
        Present(alone_);
    }
    firstBlock_ = (firstBlock_ + 1) % blocks_.size();
    --blockCount_;
    --blocksOf_[block.worker];
}

// The block being made, to the next worker once it has room for it. Blocks
// go round the workers, so the oldest blocks are written out first.
void Pipeline::SendBlock() {
    if (blockFiles_ == 0)
        return;
    while (blocksOf_[nextWorker_] == Workers::kBlocksAhead)
        WriteOldestBlock();
    if (!processes_.SendBlock(nextWorker_, block_))
        WorkerDied();
    blocks_[(firstBlock_ + blockCount_) % blocks_.size()] = {nextWorker_, blockFiles_};
    ++blockCount_;
    ++blocksOf_[nextWorker_];
    nextWorker_ = (nextWorker_ + 1) % processCount_;
    block_.clear();
    blockFiles_ = 0;
}

void Pipeline::Add(const std::string& name, std::size_t length) {
    if (processCount_ > 0) {
        Workers::AddName(block_, name, length);
        if (++blockFiles_ == Workers::kBlockNames || block_.size() >= Workers::kBlockBytes)
            SendBlock();
        return;
    }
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
    // Waking a worker costs more than a file: only an idle one, and only once
    // a batch is waiting or the output needs this file next.
    const bool wake = idle_ > 0 && (added_ - taken_ >= kBatch || written_ + 1 == added_);
    lock.unlock();
    if (wake)
        work_.notify_one();
}

// Waits for the oldest file in flight and writes it out; the lock is let go
// while writing, so that the workers go on.
void Pipeline::WriteHead(std::unique_lock<std::mutex>& lock) {
    Slot& head = slots_[written_ % slots_.size()];
    if (!head.done) {
        if (taken_ < added_ && idle_ > 0)
            work_.notify_all(); // files left unclaimed below a batch
        waiting_ = true;
        done_.wait(lock, [&head] { return head.done; });
        waiting_ = false;
    }
    lock.unlock();
    Present(head.result);
    lock.lock();
    ++written_;
}

void Pipeline::Drain() {
    if (processCount_ > 0) {
        SendBlock();
        while (blockCount_ > 0)
            WriteOldestBlock();
    }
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
        ++idle_;
        work_.wait(lock, [this] { return stopping_ || taken_ < added_; });
        --idle_;
        if (taken_ == added_)
            return; // stopping, and nothing left
        // A few files at once, each fewer times through the lock.
        const std::size_t first = taken_;
        const std::size_t count = std::min<std::size_t>(kBatch, added_ - taken_);
        taken_ += count;
        lock.unlock();
        bool headDone = false;
        for (std::size_t i = first; i < first + count; ++i) {
            Slot& slot = slots_[i % slots_.size()];
            InspectName(slot.name, slot.length, json_, slot.result);
            lock.lock();
            slot.done = true;
            headDone = waiting_ && i == written_;
            lock.unlock();
            if (headDone)
                done_.notify_one();
        }
        lock.lock();
    }
}

} // namespace mzdump

#include "DropQueue.h"

#include <algorithm>
#include <utility>

namespace {

// The longest run of inspections between two turns of the event loop.
constexpr int kSliceMs = 25;
// A drop that takes longer shows its progress.
constexpr int kProgressAfterMs = 500;

} // namespace

DropQueue::DropQueue(QObject* parent) : QObject(parent) {
    sliceTimer_.setSingleShot(true);
    connect(&sliceTimer_, &QTimer::timeout, this, &DropQueue::RunSlice);
}

void DropQueue::AddDrop(std::vector<FileName> files) {
    if (files.empty())
        return;
    Job job;
    job.files = std::move(files);
    jobs_.push_back(std::move(job));
    if (jobs_.size() == 1)
        sliceTimer_.start(0);
}

bool DropQueue::AddClick() {
    if (jobs_.empty())
        return true;
    if (!jobs_.back().files.empty())
        jobs_.emplace_back();
    return false;
}

void DropQueue::CancelDrop() {
    if (!jobs_.empty() && !jobs_.front().files.empty())
        jobs_.front().cancelled = true;
}

void DropQueue::SilenceDrop() {
    if (!jobs_.empty())
        jobs_.front().silenced = true;
}

// One turn of the queue: the front drop's next files for at most kSliceMs, or
// the dialog for a click that waited. A box shown for a file runs the event
// loop, and so this again: that turn leaves the work to the running one.
void DropQueue::RunSlice() {
    if (inSlice_ || jobs_.empty())
        return;
    inSlice_ = true;
    if (jobs_.front().files.empty()) {
        jobs_.pop_front();
        emit ClickTurn();
    } else {
        RunDropSlice(jobs_.front());
    }
    inSlice_ = false;
    if (!jobs_.empty())
        sliceTimer_.start(0);
}

void DropQueue::RunDropSlice(Job& job) {
    if (job.done == 0)
        jobClock_.start();
    QElapsedTimer slice;
    slice.start();
    // Most of a file's cost is putting its lines into the pane, which happens
    // at the end of the slice; the last slices tell how many files fit.
    const std::size_t files = std::max(1, static_cast<int>(kSliceMs / msPerFile_));
    const std::size_t first = job.done;
    const bool several = job.files.size() > 1;
    while (!job.cancelled && job.done < job.files.size() && job.done - first < files &&
           slice.elapsed() < kSliceMs) {
        const FileName& file = job.files[job.done++];
        emit FileTurn(file, several, job.silenced);
    }
    emit SliceDone();
    if (job.done > first && slice.elapsed() < 2 * kSliceMs) // a box skews it
        msPerFile_ = std::max(0.001, slice.nsecsElapsed() / 1e6 / (job.done - first));
    const int total = static_cast<int>(job.files.size());
    if (job.cancelled || job.done == job.files.size()) {
        const int left = total - static_cast<int>(job.done);
        jobs_.pop_front();
        emit DropDone(left);
    } else if (job.showsProgress || jobClock_.elapsed() >= kProgressAfterMs) {
        job.showsProgress = true;
        emit Progress(static_cast<int>(job.done), total);
    }
}

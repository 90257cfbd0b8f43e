/*
 * Runs the worker processes and the protocol between them and the parent. Each worker has two
 * pipes: blocks of names go in through one, framed results come out through the other, both in
 * order, so no result needs to carry its file's name or number. Headers cross as raw structs,
 * which works because fork gives both sides the same program. A worker lives until its pipe of
 * names ends, which the destructor brings about by closing the parent's ends.
 */
#include "Workers.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace mzdump {

namespace {

// A block is sent once it reaches kBlockBytes, so its last name and 16-byte header may pass that
// mark. With PATH_MAX 4096 the sum is 2 * (24576 + 4096 + 16) = 57376.
static_assert(Workers::kBlocksAhead * (Workers::kBlockBytes + PATH_MAX + 16) <= 65536,
              "the blocks waiting for a worker fit in a pipe, so that sending never blocks");

bool WriteFull(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, so the loop cannot spin without progress.
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

using NameHeader = Workers::NameHeader;
// A result: the sizes of its record and its error line, whether complete.
struct ResultHeader {
    std::uint32_t record, error, complete;
};

// The worker's whole life: names in, results out, until the names end. The
// results of all the names read at once go back in one write.
[[noreturn]] void Serve(int names, int results, bool json) {
    PipeReader in(names);
    std::string name, out;
    Result result;
    NameHeader header;
    while (in.Take(&header, sizeof header)) {
        name.resize(header.size);
        if (header.size > 0 && !in.Take(&name[0], header.size))
            break;
        // The whole length travels with the held bytes, so a name cut short is refused here just
        // as it would be in the parent.
        InspectName(name, header.length, json, result);
        const ResultHeader frame = {static_cast<std::uint32_t>(result.record.size()),
                                    static_cast<std::uint32_t>(result.error.size()),
                                    result.complete ? 1u : 0u};
        out.append(reinterpret_cast<const char*>(&frame), sizeof frame);
        out += result.record;
        out += result.error;
        // With the buffer used up, the next Take may wait for the parent, which may itself be
        // waiting for these results, so they must go out first.
        if (in.Empty()) {
            if (!WriteFull(results, out.data(), out.size()))
                break; // the run has ended
            out.clear();
        }
    }
    ::_exit(0);
}

} // namespace

bool PipeReader::Fill() {
    buffer_.resize(1 << 16);
    ssize_t got;
    do {
        got = ::read(fd_, &buffer_[0], buffer_.size());
    } while (got < 0 && errno == EINTR);
    // At the end or on an error the buffer becomes empty, so Empty() holds and a later Take tries
    // to read again instead of returning old bytes.
    buffer_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    taken_ = 0;
    return got > 0;
}

bool PipeReader::Take(void* into, std::size_t size) {
    auto* at = static_cast<char*>(into);
    while (size > 0) {
        if (Empty() && !Fill())
            return false;
        // A piece may straddle two reads: with 10 bytes left, a 16-byte header takes those 10,
        // then 6 from the next fill.
        const std::size_t part = std::min(size, buffer_.size() - taken_);
        std::memcpy(at, buffer_.data() + taken_, part);
        taken_ += part;
        at += part;
        size -= part;
    }
    return true;
}

bool Workers::Start(unsigned count, bool json) {
    for (unsigned i = 0; i < count; ++i) {
        int names[2], results[2];
        if (::pipe2(names, O_CLOEXEC) != 0)
            return false;
        if (::pipe2(results, O_CLOEXEC) != 0) {
            ::close(names[0]);
            ::close(names[1]);
            return false;
        }
        // Pipeline calls Start before it creates its own threads; fork would copy only the calling
        // one.
        const pid_t process = ::fork();
        if (process == 0) {
            // Only its own two ends: the parent's ends of the other workers
            // would keep their pipes open after the parent is gone.
            for (const Worker& other : workers_) {
                ::close(other.names);
                ::close(other.results);
            }
            ::close(names[1]);
            ::close(results[0]);
            // Serve never returns, so the child does not run the parent's code below.
            Serve(names[0], results[1], json);
        }
        ::close(names[0]);
        ::close(results[1]);
        if (process < 0) {
            ::close(names[1]);
            ::close(results[0]);
            return false;
        }
        Worker worker;
        worker.names = names[1];
        worker.results = results[0];
        worker.process = process;
        worker.reader = PipeReader(results[0]);
        workers_.push_back(std::move(worker));
    }
    return true;
}

Workers::~Workers() {
    // All pipes are closed before any wait, so the workers finish side by side. Closing the
    // results as well frees a worker stuck writing to a full pipe: its write fails and it exits.
    for (const Worker& worker : workers_) {
        ::close(worker.names); // the end of its names: it exits
        ::close(worker.results);
    }
    for (const Worker& worker : workers_) {
        int status;
        while (::waitpid(static_cast<pid_t>(worker.process), &status, 0) < 0 && errno == EINTR) {
        }
    }
}

bool Workers::SendBlock(unsigned worker, const std::string& block) {
    return WriteFull(workers_[worker].names, block.data(), block.size());
}

bool Workers::Receive(unsigned index, Result& result) {
    Worker& worker = workers_[index];
    ResultHeader header;
    bool whole = worker.reader.Take(&header, sizeof header);
    // The order is the one Serve writes: header, record, error line. When a Take fails midway,
    // result is left partly filled and must not be used.
    if (whole) {
        result.record.resize(header.record);
        result.error.resize(header.error);
        result.complete = header.complete != 0;
        whole = (header.record == 0 || worker.reader.Take(&result.record[0], header.record)) &&
                (header.error == 0 || worker.reader.Take(&result.error[0], header.error));
    }
    return whole;
}

} // namespace mzdump

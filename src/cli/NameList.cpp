#include "NameList.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace mzdump {

namespace {
constexpr std::size_t kChunk = 1 << 16;
}

NameList::NameList(int fd, std::function<void()> beforeWait)
    : fd_(fd), beforeWait_(std::move(beforeWait)) {}

bool NameList::Fill() {
    if (beforeWait_)
        beforeWait_();
    chunk_.resize(kChunk);
    ssize_t got;
    do {
        got = ::read(fd_, &chunk_[0], kChunk);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        if (got < 0)
            error_ = errno;
        ended_ = true;
        chunk_.clear();
        position_ = 0;
        return false;
    }
    chunk_.resize(static_cast<std::size_t>(got));
    position_ = 0;
    return true;
}

bool NameList::Next(std::string& name) {
    name.clear();
    bool any = false; // bytes of this name seen, so that a last name without NUL counts
    while (!ended_) {
        if (position_ == chunk_.size() && !Fill())
            break;
        const char* start = chunk_.data() + position_;
        const std::size_t left = chunk_.size() - position_;
        const void* nul = std::memchr(start, '\0', left);
        if (nul) {
            const std::size_t length =
                static_cast<std::size_t>(static_cast<const char*>(nul) - start);
            name.append(start, length);
            position_ += length + 1;
            return true;
        }
        name.append(start, left);
        position_ = chunk_.size();
        any = true;
    }
    return any && error_ == 0;
}

} // namespace mzdump

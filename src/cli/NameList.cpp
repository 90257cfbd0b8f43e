#include "NameList.h"

#include "System.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace mzdump {

namespace {
constexpr std::size_t kChunk = 1 << 16;
}

#ifdef _WIN32
// Linux's bound, so that both refuse the same names: mingw-w64's PATH_MAX is
// the old MAX_PATH (260), which the file layer's wide names are not held to.
const std::size_t NameList::kHeld = 4096;
#else
const std::size_t NameList::kHeld = PATH_MAX;
#endif

NameList::NameList(int handle, std::function<void()> beforeWait)
    : handle_(handle), beforeWait_(std::move(beforeWait)) {}

bool NameList::Fill() {
    if (beforeWait_ && !mzcli::ListReady(handle_))
        beforeWait_();
    chunk_.resize(kChunk);
    const long got = mzcli::ReadList(handle_, &chunk_[0], kChunk, error_);
    if (got <= 0) {
        ended_ = true;
        chunk_.clear();
        position_ = 0;
        return false;
    }
    chunk_.resize(static_cast<std::size_t>(got));
    position_ = 0;
    return true;
}

bool NameList::Next(std::string& name, std::size_t& length) {
    name.clear();
    length = 0;
    bool any = false; // bytes of this name seen, so that a last name without NUL counts
    while (!ended_) {
        if (position_ == chunk_.size() && !Fill())
            break;
        const char* start = chunk_.data() + position_;
        const std::size_t left = chunk_.size() - position_;
        const void* nul = std::memchr(start, '\0', left);
        const std::size_t part =
            nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - start) : left;
        name.append(start, std::min(part, kHeld - name.size()));
        length += part;
        if (nul) {
            position_ += part + 1;
            return true;
        }
        position_ = chunk_.size();
        any = true;
    }
    return any && error_ == 0;
}

} // namespace mzdump

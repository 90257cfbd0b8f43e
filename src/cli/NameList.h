#pragma once

// Names separated by NUL bytes, read from a descriptor as they arrive: never
// more than one chunk and the name being completed are held, so a list of any
// length starts at once and runs in constant memory.

#include <functional>
#include <string>

namespace mzdump {

class NameList {
public:
    // `beforeWait` runs each time the list is about to be read and might
    // block, so that output already produced is seen without delay.
    NameList(int fd, std::function<void()> beforeWait);
    // The next name, with true; false at the end of the list or when reading
    // it failed (then error() is the errno). The last name needs no NUL.
    bool Next(std::string& name);
    int error() const { return error_; }

private:
    bool Fill();

    int fd_;
    std::function<void()> beforeWait_;
    std::string chunk_;
    std::size_t position_ = 0;
    bool ended_ = false;
    int error_ = 0;
};

} // namespace mzdump

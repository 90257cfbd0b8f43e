#pragma once

// Names separated by NUL bytes, read as they arrive: never more than one
// chunk and the name being completed are held, so a list of any length starts
// at once and runs in constant memory. A name no system call would take (as
// long as PATH_MAX or longer) is held only up to that length, however long it
// is.

#include <cstddef>
#include <functional>
#include <string>

namespace mzdump {

class NameList {
public:
    // The longest part of a name that is held.
    static const std::size_t kHeld;

    // `handle` from mzcli::OpenList. `beforeWait` runs each time the list is
    // about to be read and no bytes are ready, so that output already
    // produced is seen without delay.
    NameList(int handle, std::function<void()> beforeWait);
    // The next name, with true; false at the end of the list or when reading
    // it failed (then error() is the errno). The last name needs no NUL.
    // `length` is the name's whole length; more than name.size() when the
    // name was longer than kHeld.
    bool Next(std::string& name, std::size_t& length);
    int error() const { return error_; }

private:
    bool Fill();

    int handle_;
    std::function<void()> beforeWait_;
    std::string chunk_;
    std::size_t position_ = 0;
    bool ended_ = false;
    int error_ = 0;
};

} // namespace mzdump

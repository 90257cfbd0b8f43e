#pragma once

// One file's inspection, formatted as what mzdump writes for it: its record
// for standard output and the line for standard error that follows it.

#include <cstddef>
#include <string>

namespace mzdump {

struct Result {
    std::string record;
    std::string error; // without "mzdump: " and the newline; empty if none
    bool complete = false;
};

// Inspects `name` and formats its record, the text report or a JSON line,
// into `result` (whose buffers are reused). `length` is the name's whole
// length: where it is more than name.size(), only the name's start was held
// and the name is refused as too long without being looked up.
void InspectName(const std::string& name, std::size_t length, bool json, Result& result);

// How such a name is shown: its start, cut at a character, and its length.
std::string CutName(const std::string& held, std::size_t length);

} // namespace mzdump

#pragma once

// One inspection as one line of JSON (JSON Lines), serialised straight from
// the inspection value: the header by the field table's names, the judgement,
// or the refusal.

#include "Inspection.h"

#include <string>

namespace mzdump {

// Appends the object for `inspection` of the file named `path` (its exact
// bytes), and a newline, to `out`.
void AppendJsonLine(const std::string& path, const mz::Inspection& inspection, std::string& out);

// How many bytes at the start of `text` are well-formed UTF-8.
std::size_t ValidPrefix(const std::string& text);

// `text` as valid UTF-8: each byte that does not belong to a well-formed
// sequence becomes U+FFFD. `valid` says whether `text` already was.
std::string DisplayableUtf8(const std::string& text, bool& valid);

std::string Base64(const std::string& bytes);

} // namespace mzdump

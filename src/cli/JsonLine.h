#pragma once

// One inspection as one line of JSON (JSON Lines), every fact taken from the
// core: the header as read, the judgement, or the refusal.

#include "FileLayer.h"
#include "PE_Modul.h"
#include "Report.h"

#include <string>

namespace mzdump {

struct Inspection {
    std::string path;                             // the name as given, its exact bytes
    const mz::IMAGE_DOS_HEADER* header = nullptr; // when the reader succeeded
    const mz::Judgement* judgement = nullptr;     // when the verdict was reached
    const mz::Refusal* error = nullptr;           // when the report is not complete
};

// The object, without the final newline.
std::string JsonLine(const Inspection& inspection);

// `text` as valid UTF-8: each byte that does not belong to a well-formed
// sequence becomes U+FFFD. `valid` says whether `text` already was.
std::string DisplayableUtf8(const std::string& text, bool& valid);

std::string Base64(const std::string& bytes);

} // namespace mzdump

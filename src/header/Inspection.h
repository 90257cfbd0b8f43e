#pragma once

// One inspection as a value: what the reader got, what the verdict said, and
// where and why it stopped. Front ends present it; nothing here shows a box,
// calls a hook or throws a FileIOError.

#include "PE_Modul.h"
#include "Refusal.h"
#include "Report.h"

#include <optional>
#include <string>

namespace mz {

struct Inspection {
    std::optional<IMAGE_DOS_HEADER> header; // the reader succeeded
    std::optional<Judgement> judgement;     // the verdict was reached
    std::optional<Refusal> refusal;         // the report is incomplete; its stage says where
};

// Reads, judges and measures as the reader and the report do. Safe to call
// from several threads at once.
Inspection InspectPath(const std::string& path);

// The reader's half: the header, or the refusal at the open or the read.
Inspection ReadPath(const std::string& path);

// The report's half, for a header already read from `path`: the verdict,
// measuring the file where it needs the length, or the refusal at the length
// stage.
Inspection InspectHeader(const IMAGE_DOS_HEADER& header, const std::string& path);

// Pure formatting: the 21 field lines and an empty line if the header was
// read; the length line and an empty line if the file was measured, then the
// verdict line, if judged; "Ошибка ReadDosHeader" if refused at the open or
// the read. The chosen file's line is the front end's, and so is presenting
// the refusal: one at the open or read before these lines, one at the length
// after them.
void AppendReport(const Inspection& inspection, LineList& lines);

} // namespace mz

/*
 * Turns one name into the text mzdump writes for it. InspectName inspects the file, or makes the
 * refusal itself when only the name's start was held, then formats the outcome as a JSON line or
 * as a labelled text report whose lines RecordLines appends to the record. The error line comes
 * from the refusal, if there is one.
 */
#include "Records.h"

#include "Inspection.h"
#include "JsonLine.h"

#include <algorithm>
#include <cerrno>

// Windows: the refusal's number as Linux gives it.
#include "LinuxErrorNumbers.h"

namespace mzdump {

namespace {

// The report's lines, into the record.
class RecordLines : public mz::LineList {
public:
    explicit RecordLines(std::string& record) : record_(record) {}
    void Append(std::string_view line) override {
        record_.append(line);
        record_ += '\n';
    }

private:
    std::string& record_;
};

constexpr std::size_t kShownStart = 64;

} // namespace

std::string CutName(const std::string& held, std::size_t length) {
    // If a held name of 100 bytes has a two-byte character at bytes 63 and 64, end steps back from
    // 64 to 63 and the character is dropped whole.
    std::size_t end = std::min(held.size(), kShownStart);
    while (end > 0 && end < held.size() && (static_cast<unsigned char>(held[end]) & 0xC0) == 0x80)
        --end; // not inside a character
    return held.substr(0, end) + "…[" + std::to_string(length) + " байт]";
}

void InspectName(const std::string& name, std::size_t length, bool json, Result& result) {
    result.record.clear();
    result.error.clear();
    std::string cut;
    mz::Inspection inspection;
    if (length > name.size()) {
        cut = CutName(name, length);
        inspection.refusal = mz::RefusalAt(mz::Stage::Open, mz::Cause{ENAMETOOLONG}, cut);
    } else {
        inspection = mz::InspectPath(name);
    }
    const std::string& shown = cut.empty() ? name : cut;
    if (json) {
        AppendJsonLine(shown, inspection, result.record);
    } else {
        result.record += mz::kChosenFileLabel;
        result.record += shown;
        result.record += '\n';
        RecordLines lines(result.record);
        mz::AppendReport(inspection, lines);
    }
    if (const std::optional<mz::Refusal>& refusal = inspection.refusal) {
        result.error += refusal->message;
        result.error += " (";
        result.error += refusal->reason();
        result.error += ')';
    }
    // This follows the judgement alone, not the absence of an error line.
    result.complete = inspection.judgement.has_value();
}

} // namespace mzdump

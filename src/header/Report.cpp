/*
 * Appends the report to a LineList and supplies its hex digits and verdict texts. InspectFile
 * reads the header, then ReportHeader judges it, appends the lines and throws if the length could
 * not be measured.
 */
#include "Report.h"

#include "Inspection.h"

#include <cstring>
#include <iterator>

namespace mz {

void AppendHexDigits(std::string& text, std::uint32_t value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    char reversed[8];
    int count = 0;
    // Runs at least once, so zero still yields a digit. The lowest digit comes first, hence the
    // reversed copy below; 32 bits fill at most the 8 places. With digits 4, 0x5A becomes 005A,
    // while a longer value is never cut.
    do {
        reversed[count++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    if (digits > count)
        text.append(static_cast<std::size_t>(digits - count), '0');
    while (count > 0)
        text += reversed[--count];
}

namespace {

// What each verdict says in the report and is called in mzdump's JSON; in
// the order of Verdict.
struct VerdictTexts {
    const char* line;
    const char* name;
};
constexpr VerdictTexts kVerdicts[] = {
    {kNotExecutableLine, "not-exe"},
    {kDosLine, "dos"},
    {kWindowsLine, "windows"},
};
static_assert(std::size(kVerdicts) == static_cast<std::size_t>(Verdict::Windows) + 1,
              "texts for each verdict");

const VerdictTexts& TextsOf(Verdict verdict) {
    return kVerdicts[static_cast<std::size_t>(verdict)];
}

} // namespace

const char* VerdictLine(Verdict verdict) {
    return TextsOf(verdict).line;
}

const char* VerdictName(Verdict verdict) {
    return TextsOf(verdict).name;
}

void ReportHeader(const IMAGE_DOS_HEADER& header, const std::string& path, LineList& lines) {
    const Inspection judged = InspectHeader(header, path);
    // Appended before the throw, so a caller that catches FileIOError still has the field lines.
    AppendReport(judged, lines);
    if (judged.refusal)
        throw FileIOError(*judged.refusal);
}

bool InspectFile(const std::string& path, LineList& lines) {
    IMAGE_DOS_HEADER header;
    std::memset(&header, 0, sizeof header);
    // A failed open or read returns false, a failed length measurement leaves as an exception, and
    // true says only that the report is complete, whatever the verdict.
    if (!ReadDosHeader(path, header)) {
        lines.Append(kReaderFailedLine);
        return false;
    }
    ReportHeader(header, path, lines);
    return true;
}

} // namespace mz

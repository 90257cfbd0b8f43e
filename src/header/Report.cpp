#include "Report.h"

#include "FileLayer.h"

#include <cstring>

namespace mz {

namespace {

constexpr std::uint16_t kMzSignature = 0x5A4D; // "MZ", read little-endian
// A relocation table or new header offset below the 64-byte header itself
// cannot belong to a new-format executable.
constexpr std::uint16_t kMinRelocationOffset = 0x40;
constexpr std::int32_t kMinNewHeaderOffset = 0x40;

constexpr std::size_t kLabelLength = 13; // so that every "=" stands in one column

struct FieldLine {
    const char* label;
    std::uint32_t (*value)(const IMAGE_DOS_HEADER&);
    int digits;
};

#define MZ_FIELD(label, expr, digits)                                                              \
    FieldLine {                                                                                    \
        label, [](const IMAGE_DOS_HEADER& h) -> std::uint32_t { return expr; }, digits             \
    }

// e_res2 is deliberately not shown; e_lfanew prints as its 32-bit pattern.
const FieldLine kFieldLines[] = {
    MZ_FIELD("e_magic    = ", h.e_magic, 4),
    MZ_FIELD("e_cblp     = ", h.e_cblp, 4),
    MZ_FIELD("e_cp       = ", h.e_cp, 4),
    MZ_FIELD("e_crlc     = ", h.e_crlc, 4),
    MZ_FIELD("e_cparhdr  = ", h.e_cparhdr, 4),
    MZ_FIELD("e_minalloc = ", h.e_minalloc, 4),
    MZ_FIELD("e_maxalloc = ", h.e_maxalloc, 4),
    MZ_FIELD("e_ss       = ", h.e_ss, 4),
    MZ_FIELD("e_sp       = ", h.e_sp, 4),
    MZ_FIELD("e_csum     = ", h.e_csum, 4),
    MZ_FIELD("e_ip       = ", h.e_ip, 4),
    MZ_FIELD("e_cs       = ", h.e_cs, 4),
    MZ_FIELD("e_lfarlc   = ", h.e_lfarlc, 4),
    MZ_FIELD("e_ovno     = ", h.e_ovno, 4),
    MZ_FIELD("e_res[0]   = ", h.e_res[0], 4),
    MZ_FIELD("e_res[1]   = ", h.e_res[1], 4),
    MZ_FIELD("e_res[2]   = ", h.e_res[2], 4),
    MZ_FIELD("e_res[3]   = ", h.e_res[3], 4),
    MZ_FIELD("e_oemid    = ", h.e_oemid, 4),
    MZ_FIELD("e_oeminfo  = ", h.e_oeminfo, 4),
    MZ_FIELD("_lfanew    = ", static_cast<std::uint32_t>(h.e_lfanew), 8),
};

#undef MZ_FIELD

} // namespace

void AppendHexDigits(std::string& text, std::uint32_t value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    char reversed[8];
    int count = 0;
    do {
        reversed[count++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    if (digits > count)
        text.append(static_cast<std::size_t>(digits - count), '0');
    while (count > 0)
        text += reversed[--count];
}

const char* VerdictLine(Verdict verdict) {
    switch (verdict) {
    case Verdict::NotExecutable:
        return kNotExecutableLine;
    case Verdict::Dos:
        return kDosLine;
    case Verdict::Windows:
        return kWindowsLine;
    }
    return kNotExecutableLine;
}

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
    case Verdict::NotExecutable:
        return "not-exe";
    case Verdict::Dos:
        return "dos";
    case Verdict::Windows:
        return "windows";
    }
    return "not-exe";
}

Judgement JudgeHeader(const IMAGE_DOS_HEADER& header, const std::string& path) {
    Judgement judgement;
    if (header.e_magic != kMzSignature)
        return judgement;
    judgement.verdict = Verdict::Dos;
    // Only here is the file touched again, and only for its length.
    if (header.e_lfarlc < kMinRelocationOffset || header.e_lfanew < kMinNewHeaderOffset)
        return judgement;
    judgement.measured = true;
    judgement.length = CheckedFileLength(path);
    if (judgement.length >= static_cast<std::int64_t>(header.e_lfanew))
        judgement.verdict = Verdict::Windows;
    return judgement;
}

void ReportHeader(const IMAGE_DOS_HEADER& header, const std::string& path, LineList& lines) {
    for (const FieldLine& field : kFieldLines) {
        std::string line;
        line.reserve(kLabelLength + 8);
        line.append(field.label);
        AppendHexDigits(line, field.value(header), field.digits);
        lines.Append(std::move(line));
    }
    lines.Append("");

    const Judgement judgement = JudgeHeader(header, path);
    if (judgement.measured) {
        lines.Append(std::string(kLengthLabel) + std::to_string(judgement.length));
        lines.Append("");
    }
    lines.Append(VerdictLine(judgement.verdict));
}

bool InspectFile(const std::string& path, LineList& lines) {
    IMAGE_DOS_HEADER header;
    std::memset(&header, 0, sizeof header);
    if (!ReadDosHeader(path, header)) {
        lines.Append(kReaderFailedLine);
        return false;
    }
    ReportHeader(header, path, lines);
    return true;
}

} // namespace mz

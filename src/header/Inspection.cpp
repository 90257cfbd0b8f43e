#include "Inspection.h"

#include "FileLayer.h"

#include <cerrno>
#include <charconv>
#include <vector>

namespace mz {

namespace {

constexpr std::uint16_t kMzSignature = 0x5A4D; // "MZ", read little-endian
// A relocation table or new header offset below the 64-byte header itself
// cannot belong to a new-format executable.
constexpr std::uint16_t kMinRelocationOffset = 0x40;
constexpr std::int32_t kMinNewHeaderOffset = 0x40;

constexpr std::size_t kLabelWidth = 11; // then "= ", so that every "=" stands in one column

struct FieldLine {
    std::string label;
    const DosHeaderField* field;
    std::size_t index;
    int digits;
};

// The report's lines in the table's order, labels built once.
const std::vector<FieldLine>& FieldLines() {
    static const std::vector<FieldLine> lines = [] {
        std::vector<FieldLine> built;
        for (const DosHeaderField& field : DosHeaderFields()) {
            if (!field.label)
                continue;
            for (std::size_t i = 0; i < field.count; ++i) {
                std::string label = field.label;
                if (field.count > 1)
                    label += "[" + std::to_string(i) + "]";
                label.resize(kLabelWidth, ' ');
                label += "= ";
                built.push_back({label, &field, i, static_cast<int>(field.width * 2)});
            }
        }
        return built;
    }();
    return lines;
}

// No file's name holds a NUL byte; the system would take the name only up to
// it, and so another file.
bool NameHoldsNul(const std::string& path) {
    return path.find('\0') != std::string::npos;
}

const Cause kNulInName{EINVAL, Rule::NulInName};

} // namespace

Inspection ReadPath(const std::string& path) {
    Inspection inspection;
    if (NameHoldsNul(path)) {
        inspection.refusal = RefusalAt(Stage::Open, kNulInName, path);
        return inspection;
    }
    unsigned char buffer[kDosHeaderSize] = {};
    const HeadBytes head = ReadFileHead(path, buffer, sizeof buffer);
    if (head.failure) {
        inspection.refusal = RefusalAt(head.failure->stage, head.failure->cause, path);
        return inspection;
    }
    IMAGE_DOS_HEADER header{};
    DecodeDosHeader(buffer, head.size, header);
    inspection.header = header;
    return inspection;
}

Inspection InspectHeader(const IMAGE_DOS_HEADER& header, const std::string& path) {
    Inspection inspection;
    inspection.header = header;
    Judgement judgement;
    if (header.e_magic != kMzSignature) {
        inspection.judgement = judgement;
        return inspection;
    }
    judgement.verdict = Verdict::Dos;
    // Only here is the file touched again, and only for its length.
    if (header.e_lfarlc >= kMinRelocationOffset && header.e_lfanew >= kMinNewHeaderOffset) {
        const FileLength length =
            NameHoldsNul(path) ? FileLength{0, kNulInName} : MeasureFileLength(path);
        if (length.failure) {
            inspection.refusal = RefusalAt(Stage::Length, *length.failure, path);
            return inspection;
        }
        judgement.measured = true;
        judgement.length = length.bytes;
        if (judgement.length >= static_cast<std::int64_t>(header.e_lfanew))
            judgement.verdict = Verdict::Windows;
    }
    inspection.judgement = judgement;
    return inspection;
}

Inspection InspectPath(const std::string& path) {
    Inspection read = ReadPath(path);
    if (!read.header)
        return read;
    return InspectHeader(*read.header, path);
}

void AppendReport(const Inspection& inspection, LineList& lines) {
    std::string line; // every line is built here, the list only reads it
    if (inspection.header) {
        line.reserve(32);
        for (const FieldLine& field : FieldLines()) {
            line.assign(field.label);
            AppendHexDigits(line, field.field->pattern(*inspection.header, field.index),
                            field.digits);
            lines.Append(line);
        }
        lines.Append("");
    }
    if (const std::optional<Judgement>& judgement = inspection.judgement) {
        if (judgement->measured) {
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, judgement->length).ptr;
            line.assign(kLengthLabel).append(digits, end);
            lines.Append(line);
            lines.Append("");
        }
        lines.Append(VerdictLine(judgement->verdict));
    }
    if (inspection.refusal && inspection.refusal->stage != Stage::Length)
        lines.Append(kReaderFailedLine);
}

} // namespace mz

#pragma once

// The header report: the field lines in hexadecimal and the verdict.

#include "PE_Modul.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mz {

// Where report lines go: the window's pane, a vector in tests, standard output.
class LineList {
public:
    virtual ~LineList() = default;
    // Only lent for the call: the report builds every line in one buffer,
    // so that a report costs one allocation, not one a line.
    virtual void Append(std::string_view line) = 0;
};

class VectorLines : public LineList {
public:
    void Append(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

inline constexpr char kNotExecutableLine[] = "Это не *.exe файл";
inline constexpr char kDosLine[] = "Скорее всего,это DOS *.exe файл";
inline constexpr char kWindowsLine[] = "Вероятно это  Win  *.exe файл";
inline constexpr char kLengthLabel[] = "Длина файла = ";
inline constexpr char kChosenFileLabel[] = "Выбрали файл - ";
inline constexpr char kNoFileChosenLine[] = "Файл не выбрали";
inline constexpr char kReaderFailedLine[] = "Ошибка ReadDosHeader";

enum class Verdict { NotExecutable, Dos, Windows };
const char* VerdictLine(Verdict verdict); // the line the report ends with
const char* VerdictName(Verdict verdict); // "not-exe", "dos", "windows"

struct Judgement {
    Verdict verdict = Verdict::NotExecutable;
    bool measured = false; // the verdict needed the file's length
    std::int64_t length = 0;
};

// Appends `value` as uppercase hexadecimal, zero-padded to at least `digits`.
void AppendHexDigits(std::string& text, std::uint32_t value, int digits);

// The report as the window's handler runs it after ReadDosHeader: the 21
// field lines, an empty line and the verdict (InspectHeader and
// AppendReport). Where the verdict needs the file's length it measures
// `path`, and a failure there throws FileIOError after the lines before it
// are appended.
void ReportHeader(const IMAGE_DOS_HEADER& header, const std::string& path, LineList& lines);

// ReadDosHeader, with its box, and ReportHeader, or the reader's failure
// line. True when the report was written; may throw FileIOError like
// ReportHeader. For the benchmarks that time the handler's own path; front
// ends present InspectPath's value instead.
bool InspectFile(const std::string& path, LineList& lines);

} // namespace mz

// Any bytes at all, as the start of a file: the decoder and the reader must
// take them, the inspection must say exactly what they hold, and the report
// must format it; the reader and report the window's handler calls say the
// same.

#include "Inspection.h"
#include "PE_Modul.h"
#include "Report.h"
#include "SystemCalls.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace {

// The fuzzer's input stands in for the file behind one fake descriptor, so
// each run goes through the real open, read, size and close logic of the
// file layer without touching the disk.
constexpr int kFakeFd = 1000;
// The input of the current run. LLVMFuzzerTestOneInput sets the pointer and the size, and each
// fake open rewinds the position.
const std::uint8_t* gData = nullptr;
std::size_t gSize = 0;
std::size_t gPosition = 0;
// Fake opens less fake closes, so anything but 0 once a path has been dealt with is a leaked
// descriptor or a close too many.
int gOpenFiles = 0;

int FakeOpen(const char* path, int flags) {
    // The process list and the descriptor folder are the system's own.
    if (std::strncmp(path, "/proc", 5) == 0)
        return ::open(path, flags);
    // The same number is returned even while an earlier fake descriptor is still open, so opens
    // are counted rather than tracked by descriptor.
    ++gOpenFiles;
    gPosition = 0;
    return kFakeFd;
}

ssize_t FakeRead(int fd, void* buffer, std::size_t count) {
    if (fd != kFakeFd)
        std::abort();
    // The position never passes the size, so this cannot wrap. With 70 bytes of input, reads of 64
    // return 64, then 6, then 0, which is the end of the file.
    const std::size_t left = gSize - gPosition;
    const std::size_t n = count < left ? count : left;
    std::memcpy(buffer, gData + gPosition, n);
    gPosition += n;
    return static_cast<ssize_t>(n);
}

int FakeFstat(int fd, struct stat* status) {
    if (fd != kFakeFd)
        std::abort();
    // Whatever is not set below reads as 0, device and inode included.
    std::memset(status, 0, sizeof *status);
    status->st_mode = S_IFREG | 0644;
    status->st_size = static_cast<off_t>(gSize);
    return 0;
}

int FakeStatx(int fd, const char*, int, unsigned int, struct statx* status) {
    if (fd != kFakeFd)
        std::abort();
    // Zeroed attributes mean neither append-only nor verity, and mode 0644 has no execute bit.
    std::memset(status, 0, sizeof *status);
    status->stx_mode = S_IFREG | 0644;
    status->stx_size = gSize;
    return 0;
}

// Folder and name are ignored: a reopen by descriptor number leads to the same input, read again
// from its start, and needs a close of its own.
int FakeOpenAt(int, const char*, int) {
    ++gOpenFiles;
    gPosition = 0;
    return kFakeFd;
}

int FakeAccess(int, const char*, int, int) {
    return 0;
}

// Whatever the offset and origin, the answer is the one a seek to the end would give. The read
// position does not move.
off_t FakeLseek(int, off_t, int) {
    return static_cast<off_t>(gSize);
}

int FakeClose(int fd) {
    if (fd != kFakeFd)
        std::abort();
    --gOpenFiles;
    return 0;
}

// The abort is what makes libFuzzer keep the input as a crash.
[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_header: %s: %s\n", what, detail.c_str());
    std::abort();
}

// Past the end every byte counts as 0, so a short input is expected to decode as if padded with
// zeros.
std::uint32_t Byte(std::size_t offset) {
    return offset < gSize ? gData[offset] : 0;
}

std::uint32_t Little(std::size_t offset, int bytes) {
    std::uint32_t value = 0;
    // Works from the highest byte down: the bytes 4D 5A give 0x5A, then 0x5A4D. Four bytes are the
    // most the result holds.
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | Byte(offset + static_cast<std::size_t>(i));
    return value;
}

// Written apart from the report's own table, so that the two check each other.
struct Expected {
    const char* name;
    std::size_t offset;
    // Hexadecimal digits in the report, two for each byte of the field.
    int digits;
};
const Expected kFields[] = {
    {"e_magic", 0, 4},   {"e_cblp", 2, 4},      {"e_cp", 4, 4},        {"e_crlc", 6, 4},
    {"e_cparhdr", 8, 4}, {"e_minalloc", 10, 4}, {"e_maxalloc", 12, 4}, {"e_ss", 14, 4},
    {"e_sp", 16, 4},     {"e_csum", 18, 4},     {"e_ip", 20, 4},       {"e_cs", 22, 4},
    {"e_lfarlc", 24, 4}, {"e_ovno", 26, 4},     {"e_res[0]", 28, 4},   {"e_res[1]", 30, 4},
    {"e_res[2]", 32, 4}, {"e_res[3]", 34, 4},   {"e_oemid", 36, 4},    {"e_oeminfo", 38, 4},
    {"_lfanew", 60, 8},
};

std::string ExpectedLine(const Expected& field) {
    std::string line = field.name;
    // Pads the name to 11 columns, so 4D 5A at offset 0 gives "e_magic    = 5A4D". The longest
    // name here has 10 characters, so none is cut.
    line.resize(11, ' ');
    line += "= ";
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*X", field.digits,
                  Little(field.offset, field.digits / 2));
    return line + digits;
}

} // namespace

// libFuzzer calls this once before the first input, so the fakes stay in place for all runs. With
// the hook set, any message at all counts as a failure.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mz::SystemCalls& calls = mz::Sys();
    calls.open = &FakeOpen;
    calls.read = &FakeRead;
    calls.fstat = &FakeFstat;
    calls.statx = &FakeStatx;
    calls.lseek = &FakeLseek;
    calls.close = &FakeClose;
    calls.openat = &FakeOpenAt;
    calls.faccessat = &FakeAccess;
    mz::SetMessageHook(
        [](const mz::Refusal& refusal) { Fail("unexpected message", refusal.message); });
    return 0;
}

// Every value the descriptor table gives (what mzdump's JSON prints) is the
// little-endian number at its place, negative only for e_lfanew's top bit.
void CheckFieldValues(const mz::IMAGE_DOS_HEADER& header) {
    for (const mz::DosHeaderField& field : mz::DosHeaderFields()) {
        if (field.isSigned != (std::strcmp(field.name, "e_lfanew") == 0))
            Fail("signedness", field.name);
        for (std::size_t i = 0; i < field.count; ++i) {
            const int width = static_cast<int>(field.width);
            std::int64_t expected = Little(field.offset + i * field.width, width);
            // Little gives the bare bits: FF FF FF FF arrives as 4294967295 and becomes -1 through
            // the 32-bit cast.
            if (field.isSigned)
                expected = static_cast<std::int32_t>(static_cast<std::uint32_t>(expected));
            if (field.Value(header, i) != expected)
                Fail("field value", std::string(field.name) + "[" + std::to_string(i) + "]");
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gData = data;
    gSize = size;
    const std::string path = "fuzz-input.exe";

    // The decoder on its own, over a record that held something else.
    mz::IMAGE_DOS_HEADER decoded;
    // A byte the decoder leaves unwritten keeps 0xA5 and differs from the expected value, which
    // matters most for inputs shorter than the header.
    std::memset(&decoded, 0xA5, sizeof decoded);
    mz::DecodeDosHeader(data, size, decoded);
    CheckFieldValues(decoded);

    const mz::Inspection inspection = mz::InspectPath(path);
    if (gOpenFiles != 0)
        Fail("a file was left open", std::to_string(gOpenFiles));
    // The fakes describe an ordinary readable file, so no input, not even an empty one, may be
    // refused.
    if (inspection.refusal)
        Fail("refused", inspection.refusal->message);
    if (!inspection.header || !inspection.judgement)
        Fail("no header or no verdict", std::to_string(size) + " bytes");
    // Comparing whole records also covers the bytes from 40 to 59, which have no line in kFields.
    if (std::memcmp(&*inspection.header, &decoded, sizeof decoded) != 0)
        Fail("the inspection's header is not the decoder's", std::to_string(size) + " bytes");

    mz::VectorLines lines;
    mz::AppendReport(inspection, lines);
    const auto& out = lines.lines;
    // 21 field lines, an empty line and the verdict make 23; a measured length adds its own line
    // and another empty one.
    if (out.size() != 23 && out.size() != 25)
        Fail("line count", std::to_string(out.size()));
    for (std::size_t i = 0; i < 21; ++i)
        if (out[i] != ExpectedLine(kFields[i]))
            Fail("field line", out[i] + " instead of " + ExpectedLine(kFields[i]));
    if (!out[21].empty())
        Fail("no empty line after the fields", out[21]);

    const std::uint32_t magic = Little(0, 2);
    const std::uint32_t lfarlc = Little(24, 2);
    // Read as signed, so values from 0x80000000 up are negative and fail the test against 0x40.
    const std::int64_t lfanew = static_cast<std::int32_t>(Little(60, 4));
    const bool measured = magic == 0x5A4D && lfarlc >= 0x40 && lfanew >= 0x40;
    std::string verdict;
    if (magic != 0x5A4D)
        verdict = "Это не *.exe файл";
    else if (!measured || static_cast<std::int64_t>(size) < lfanew)
        verdict = "Скорее всего,это DOS *.exe файл";
    else
        verdict = "Вероятно это  Win  *.exe файл";

    if (measured != inspection.judgement->measured || measured != (out.size() == 25))
        Fail("measured when it should not be, or not when it should", out.back());
    // The length is compared only when it was measured; otherwise it is not looked at.
    if (measured && inspection.judgement->length != static_cast<std::int64_t>(size))
        Fail("length", std::to_string(inspection.judgement->length));
    if (measured && (out[22] != "Длина файла = " + std::to_string(size) || !out[23].empty()))
        Fail("length line", out[22]);
    if (out.back() != verdict)
        Fail("verdict", out.back() + " instead of " + verdict);

    // The second route: ReportHeader is given just the header and the path, not the inspection,
    // yet must produce the same lines.
    mz::IMAGE_DOS_HEADER header;
    std::memset(&header, 0, sizeof header);
    if (!mz::ReadDosHeader(path, header))
        Fail("reader failed", std::to_string(size) + " bytes");
    mz::VectorLines reported;
    mz::ReportHeader(header, path, reported);
    if (reported.lines != out)
        Fail("the reader and report differ from the inspection", reported.lines.back());
    if (gOpenFiles != 0)
        Fail("a file was left open", std::to_string(gOpenFiles));
    // 0 lets libFuzzer add the input to its corpus if it reached new code.
    return 0;
}

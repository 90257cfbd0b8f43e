#pragma once

// The 64-byte MS-DOS executable header and its reader.

#include "Refusal.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace mz {

constexpr std::size_t kDosHeaderSize = 64;

// Field names and layout of the published PE/COFF format. The record is only
// ever filled by DecodeDosHeader, never by copying file bytes over it, so its
// in-memory layout need not match the file's; the asserts below keep it so
// anyway, for anyone who looks at it in a debugger.
struct IMAGE_DOS_HEADER {
    std::uint16_t e_magic;    // "MZ"
    std::uint16_t e_cblp;     // bytes in the last 512-byte page
    std::uint16_t e_cp;       // 512-byte pages
    std::uint16_t e_crlc;     // relocation entries
    std::uint16_t e_cparhdr;  // header size in paragraphs
    std::uint16_t e_minalloc; // minimum extra paragraphs
    std::uint16_t e_maxalloc; // maximum extra paragraphs
    std::uint16_t e_ss;       // initial SS, relative
    std::uint16_t e_sp;       // initial SP
    std::uint16_t e_csum;     // checksum
    std::uint16_t e_ip;       // initial IP
    std::uint16_t e_cs;       // initial CS, relative
    std::uint16_t e_lfarlc;   // file offset of the relocation table
    std::uint16_t e_ovno;     // overlay number
    std::uint16_t e_res[4];
    std::uint16_t e_oemid;
    std::uint16_t e_oeminfo;
    std::uint16_t e_res2[10];
    std::int32_t e_lfanew; // file offset of the new-format header; signed in the format
};

static_assert(sizeof(IMAGE_DOS_HEADER) == kDosHeaderSize, "the header is 64 bytes");
static_assert(offsetof(IMAGE_DOS_HEADER, e_lfarlc) == 24, "e_lfarlc at 24");
static_assert(offsetof(IMAGE_DOS_HEADER, e_res) == 28, "e_res at 28");
static_assert(offsetof(IMAGE_DOS_HEADER, e_oemid) == 36, "e_oemid at 36");
static_assert(offsetof(IMAGE_DOS_HEADER, e_res2) == 40, "e_res2 at 40");
static_assert(offsetof(IMAGE_DOS_HEADER, e_lfanew) == 60, "e_lfanew at 60");

// One field of the header as the format lays it out, and as the report and
// mzdump's JSON show it. The table lists them in the file's order.
struct DosHeaderField {
    const char* name;   // the format's name, which is also the JSON key
    std::size_t offset; // in the file
    std::size_t width;  // bytes of one value: 2, or 4 for e_lfanew
    std::size_t count;  // values: 1, or the array's length (e_res, e_res2)
    bool isSigned;      // e_lfanew is signed in the format
    // The report's name for it, before the padding that lines up the "=";
    // an array's lines add "[i]". Null where the report leaves it out.
    const char* label;
    // Value `index` as its 32-bit pattern (two's complement where signed),
    // and the other way round.
    std::uint32_t (*pattern)(const IMAGE_DOS_HEADER& header, std::size_t index);
    void (*store)(IMAGE_DOS_HEADER& header, std::size_t index, std::uint32_t pattern);

    // Value `index` as a number, negative where the field is signed.
    std::int64_t Value(const IMAGE_DOS_HEADER& header, std::size_t index = 0) const;
};

// The header's 19 fields, from e_magic to e_lfanew.
const std::array<DosHeaderField, 19>& DosHeaderFields();

// Fills `header` from the first `size` bytes of `bytes`, little-endian; bytes
// past `size` (up to 64) read as zero whatever the record held.
void DecodeDosHeader(const unsigned char* bytes, std::size_t size, IMAGE_DOS_HEADER& header);

// Opens `path` (UTF-8, used as given) the way the reader must, reads at most
// its first 64 bytes into `header` and closes it. On failure the user has
// been shown the refusal through ShowMessage, and the result is false.
bool ReadDosHeader(const std::string& path, IMAGE_DOS_HEADER& header);

// How ReadDosHeader shows its refusals: the message and its reason on
// standard error, unless a caller puts its own notice (a recorder in tests)
// in its place, which must return only once dismissed. Nothing else shows
// through it: an inspection's value carries its refusal instead.
// SetMessageHook returns the hook it replaces, so that it can be put back.
using MessageHook = std::function<void(const Refusal& refusal)>;
MessageHook SetMessageHook(MessageHook hook);
void ShowMessage(const Refusal& refusal);

} // namespace mz

/*
 * Describes the 64-byte header once, in a constexpr table that pairs each field's place in the
 * file with functions that load and store it. DecodeDosHeader walks that table to fill the record,
 * and other code reads it through DosHeaderFields. ReadDosHeader takes its result from ReadPath,
 * which decodes through the same table, and passes a refusal to the one message hook that
 * SetMessageHook replaces.
 */
#include "PE_Modul.h"

#include "Inspection.h"

#include <cstdio>
#include <utility>

namespace mz {

namespace {

using Header = IMAGE_DOS_HEADER;

void Assign(std::uint16_t& to, std::uint32_t pattern) {
    to = static_cast<std::uint16_t>(pattern);
}

// Two's complement pattern to signed without implementation-defined casts.
void Assign(std::int32_t& to, std::uint32_t pattern) {
    // For 0xFFFFFFFE the complement is 1, giving -1 - 1 = -2; for 0x80000000 it is 0x7FFFFFFF, so
    // even the smallest value is reached without overflow.
    to = pattern <= 0x7FFFFFFFu ? static_cast<std::int32_t>(pattern)
                                : -static_cast<std::int32_t>(~pattern) - 1;
}

// The unnamed index keeps this signature equal to ElementPattern's, so one function pointer type
// in the table serves single values and arrays alike.
template <auto Member> std::uint32_t Pattern(const Header& header, std::size_t) {
    return static_cast<std::uint32_t>(header.*Member);
}

template <auto Member> void Store(Header& header, std::size_t, std::uint32_t pattern) {
    Assign(header.*Member, pattern);
}

// The index is not checked: callers keep it below the field's count.
template <auto Member> std::uint32_t ElementPattern(const Header& header, std::size_t index) {
    return (header.*Member)[index];
}

template <auto Member> void StoreElement(Header& header, std::size_t index, std::uint32_t pattern) {
    Assign((header.*Member)[index], pattern);
}

// Fits only unsigned 2-byte fields whose report label equals their name; e_lfanew is wider, signed
// and labelled differently, so its entry is written out in full.
#define MZ_WORD(name, offset)                                                                      \
    DosHeaderField {                                                                               \
#name, offset, 2, 1, false, #name, &Pattern < &Header::name>, &Store < &Header::name>      \
    }
#define MZ_WORDS(name, offset, count, label)                                                       \
    DosHeaderField {                                                                               \
#name, offset, 2, count, false, label, &ElementPattern < &Header::name>,                   \
            &StoreElement < &Header::name>                                                         \
    }

// The report shows every field but e_res2, and calls e_lfanew "_lfanew".
constexpr std::array<DosHeaderField, 19> kFields = {
    MZ_WORD(e_magic, 0),
    MZ_WORD(e_cblp, 2),
    MZ_WORD(e_cp, 4),
    MZ_WORD(e_crlc, 6),
    MZ_WORD(e_cparhdr, 8),
    MZ_WORD(e_minalloc, 10),
    MZ_WORD(e_maxalloc, 12),
    MZ_WORD(e_ss, 14),
    MZ_WORD(e_sp, 16),
    MZ_WORD(e_csum, 18),
    MZ_WORD(e_ip, 20),
    MZ_WORD(e_cs, 22),
    MZ_WORD(e_lfarlc, 24),
    MZ_WORD(e_ovno, 26),
    MZ_WORDS(e_res, 28, 4, "e_res"),
    MZ_WORD(e_oemid, 36),
    MZ_WORD(e_oeminfo, 38),
    MZ_WORDS(e_res2, 40, 10, nullptr),
    DosHeaderField{"e_lfanew", 60, 4, 1, true, "_lfanew", &Pattern<&Header::e_lfanew>,
                   &Store<&Header::e_lfanew>},
};

#undef MZ_WORD
#undef MZ_WORDS

// No gaps, no overlaps, and the last field ends where the header does.
constexpr bool CoversTheHeader() {
    std::size_t next = 0;
    for (const DosHeaderField& field : kFields) {
        // For example, e_res at 28 holds 4 values of 2 bytes, so the next field must start at 36,
        // as e_oemid does.
        if (field.offset != next)
            return false;
        next += field.width * field.count;
    }
    return next == kDosHeaderSize;
}
static_assert(CoversTheHeader(), "the fields cover the 64 bytes in order");

std::uint32_t Little(const unsigned char* bytes, std::size_t width) {
    std::uint32_t value = 0;
    // Goes from the highest byte down: 4D 5A gives 0x5A, then 0x5A4D. A width above 4 would shift
    // bytes out of the result.
    for (std::size_t i = width; i > 0; --i)
        value = (value << 8) | bytes[i - 1];
    return value;
}

MessageHook& Hook() {
    // Built on the first call, so the hook is ready even for a caller that runs during static
    // initialisation.
    static MessageHook hook = [](const Refusal& refusal) {
        std::fprintf(stderr, "%s (%s)\n", refusal.message.c_str(), refusal.reason().c_str());
    };
    return hook;
}

} // namespace

std::int64_t DosHeaderField::Value(const IMAGE_DOS_HEADER& header, std::size_t index) const {
    const std::uint32_t bits = pattern(header, index);
    // Held in 64 bits because sign << 1 is 2^32 for a 4-byte field: 0xFFFFFFFE becomes 4294967294
    // - 4294967296 = -2.
    const std::uint64_t sign = std::uint64_t(1) << (width * 8 - 1);
    if (!isSigned || (bits & sign) == 0)
        return static_cast<std::int64_t>(bits);
    return static_cast<std::int64_t>(bits) - static_cast<std::int64_t>(sign << 1);
}

const std::array<DosHeaderField, 19>& DosHeaderFields() {
    return kFields;
}

void DecodeDosHeader(const unsigned char* bytes, std::size_t size, IMAGE_DOS_HEADER& header) {
    // The zeroed copy lets a short file decode like a full one: with 30 bytes, e_res[1] at offset
    // 30 and all after it become 0.
    unsigned char buffer[kDosHeaderSize] = {};
    for (std::size_t i = 0; i < size && i < kDosHeaderSize; ++i)
        buffer[i] = bytes[i];
    for (const DosHeaderField& field : kFields)
        for (std::size_t i = 0; i < field.count; ++i)
            field.store(header, i, Little(buffer + field.offset + i * field.width, field.width));
}

bool ReadDosHeader(const std::string& path, IMAGE_DOS_HEADER& header) {
    const Inspection read = ReadPath(path);
    // On refusal the caller's header stays unchanged. ReadPath sets either the refusal or the
    // header, so the dereference below is valid.
    if (read.refusal) {
        ShowMessage(*read.refusal);
        return false;
    }
    header = *read.header;
    return true;
}

MessageHook SetMessageHook(MessageHook hook) {
    return std::exchange(Hook(), std::move(hook));
}

void ShowMessage(const Refusal& refusal) {
    // An empty hook silences the message; calling it would throw std::bad_function_call.
    if (Hook())
        Hook()(refusal);
}

} // namespace mz

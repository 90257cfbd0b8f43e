/*
 * Turns an inspection into one line of JSON by appending to the caller's string. AppendJsonLine
 * writes the path first, then whichever of header, judgement and refusal is present, while
 * AppendKey places the commas. JSON has to be UTF-8 but a path may hold any bytes, so
 * SequenceLength checks text one sequence at a time, and ValidPrefix and DisplayableUtf8 build on
 * it. A path that is not valid is written twice, once readable and once in Base64, which keeps its
 * exact bytes.
 */
#include "JsonLine.h"

#include <charconv>
#include <cstdint>

namespace mzdump {

namespace {

// The well-formed UTF-8 sequences by their first byte (RFC 3629, table 3-7:
// no overlong forms, no surrogates, nothing above U+10FFFF), with the bounds
// of the second byte; every later byte is 0x80-0xBF.
struct LeadByte {
    unsigned char first, last;
    std::size_t length;
    unsigned char low, high;
};
constexpr LeadByte kLeadBytes[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

// The length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t SequenceLength(const unsigned char* at, std::size_t left) {
    // At least one byte must be left, since the first is read without a check.
    if (at[0] < 0x80)
        return 1;
    for (const LeadByte& lead : kLeadBytes) {
        if (at[0] < lead.first || at[0] > lead.last)
            continue;
        // The length is tested first, so that a sequence cut short, such as E2 82 at the end of
        // the text, is rejected without reading past it.
        if (left < lead.length || at[1] < lead.low || at[1] > lead.high)
            return 0;
        for (std::size_t i = 2; i < lead.length; ++i)
            if (at[i] < 0x80 || at[i] > 0xBF)
                return 0;
        return lead.length;
    }
    // Bytes 80 to C1 and F5 to FF are in no row: they cannot begin a sequence.
    return 0;
}

// A JSON string of valid UTF-8: quotes, backslashes and control characters
// escaped, everything else as it is.
void AppendString(std::string& out, const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for
        // control characters below; as unsigned they do not.
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += kHex[byte >> 4];
                out += kHex[byte & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void AppendNumber(std::string& out, std::int64_t value) {
    // The longest 64-bit value takes 20 characters with its sign. to_chars writes no final NUL, so
    // the end pointer gives the length.
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end.ptr);
}

// "name": with the comma before it unless it is the object's first member.
void AppendKey(std::string& out, const char* name, bool first = false) {
    if (!first)
        out += ',';
    out += '"';
    // Written without escaping, so a name must not contain a quote, a backslash or a control
    // character.
    out += name;
    out += "\":";
}

void AppendHeader(std::string& out, const mz::IMAGE_DOS_HEADER& header) {
    out += '{';
    bool first = true;
    for (const mz::DosHeaderField& field : mz::DosHeaderFields()) {
        AppendKey(out, field.name, first);
        first = false;
        // The table's count, not the file's content, decides between a plain number and an array,
        // so a member keeps its type on every line.
        if (field.count == 1) {
            AppendNumber(out, field.Value(header));
            continue;
        }
        out += '[';
        for (std::size_t i = 0; i < field.count; ++i) {
            if (i > 0)
                out += ',';
            AppendNumber(out, field.Value(header, i));
        }
        out += ']';
    }
    out += '}';
}

} // namespace

std::size_t ValidPrefix(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const std::size_t length = SequenceLength(bytes + i, size - i);
        // The result thus falls between two sequences, and is 0 for an empty text.
        if (length == 0)
            break;
        i += length;
    }
    return i;
}

std::string DisplayableUtf8(const std::string& text, bool& valid) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = ValidPrefix(text);
    valid = i == size;
    if (valid)
        return text;
    std::string out(text, 0, i);
    while (i < size) {
        const std::size_t length = SequenceLength(bytes + i, size - i);
        if (length == 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD
            // Just one byte is skipped, so that a good character after a broken sequence survives:
            // E2 82 41 becomes two U+FFFD and then "A".
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

std::string Base64(const std::string& bytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for every three bytes begun: 4 bytes need 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned value = static_cast<unsigned char>(bytes[i]) << 16 |
                               static_cast<unsigned char>(bytes[i + 1]) << 8 |
                               static_cast<unsigned char>(bytes[i + 2]);
        // The value has 24 bits, so its top six need no mask. The bytes 4D 61 6E come out as
        // "TWFu".
        out += kAlphabet[value >> 18];
        out += kAlphabet[value >> 12 & 63];
        out += kAlphabet[value >> 6 & 63];
        out += kAlphabet[value & 63];
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        // One leftover byte gives two letters and "==", so 4D becomes "TQ=="; two leftover bytes
        // give three letters and one "=".
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[value >> 18];
        out += kAlphabet[value >> 12 & 63];
        out += rest == 2 ? kAlphabet[value >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

void AppendJsonLine(const std::string& path, const mz::Inspection& inspection, std::string& out) {
    bool ignored;
    // The append returns `out` itself, so the brace is in place before the key is written.
    AppendKey(out += '{', "path", true);
    const bool valid = ValidPrefix(path) == path.size();
    AppendString(out, valid ? path : DisplayableUtf8(path, ignored));
    if (!valid) {
        AppendKey(out, "path_base64");
        AppendString(out, Base64(path));
    }
    if (inspection.header) {
        AppendKey(out, "header");
        AppendHeader(out, *inspection.header);
    }
    if (const std::optional<mz::Judgement>& judgement = inspection.judgement) {
        // Without a measurement the member is left out, not written as a number.
        if (judgement->measured) {
            AppendKey(out, "length");
            AppendNumber(out, judgement->length);
        }
        AppendKey(out, "verdict");
        AppendString(out, mz::VerdictName(judgement->verdict));
        AppendKey(out, "verdict_text");
        AppendString(out, mz::VerdictLine(judgement->verdict));
    }
    if (const std::optional<mz::Refusal>& refusal = inspection.refusal) {
        AppendKey(out, "error");
        AppendKey(out += '{', "stage", true);
        AppendString(out, mz::StageName(refusal->stage));
        AppendKey(out, "errno");
        AppendNumber(out, refusal->cause.error);
        AppendKey(out, "reason");
        // AppendString escapes but does not check its text, so both strings are made valid UTF-8
        // first.
        AppendString(out, DisplayableUtf8(refusal->reason(), ignored));
        AppendKey(out, "message");
        AppendString(out, DisplayableUtf8(refusal->message, ignored));
        out += '}';
    }
    // Newlines inside strings are escaped, so this is the only one in the record.
    out += "}\n";
}

} // namespace mzdump

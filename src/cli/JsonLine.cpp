#include "JsonLine.h"

#include <nlohmann/json.hpp>

namespace mzdump {

namespace {

using Json = nlohmann::ordered_json; // keys in the documented order

// The length of the well-formed UTF-8 sequence at `at` (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF), or 0.
std::size_t SequenceLength(const unsigned char* at, std::size_t left) {
    const unsigned char lead = at[0];
    if (lead < 0x80)
        return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF; // bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (left < length || at[1] < low || at[1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (at[i] < 0x80 || at[i] > 0xBF)
            return 0;
    return length;
}

Json Words(const std::uint16_t* words, std::size_t count) {
    Json array = Json::array();
    for (std::size_t i = 0; i < count; ++i)
        array.push_back(words[i]);
    return array;
}

Json HeaderObject(const mz::IMAGE_DOS_HEADER& h) {
    Json object;
    object["e_magic"] = h.e_magic;
    object["e_cblp"] = h.e_cblp;
    object["e_cp"] = h.e_cp;
    object["e_crlc"] = h.e_crlc;
    object["e_cparhdr"] = h.e_cparhdr;
    object["e_minalloc"] = h.e_minalloc;
    object["e_maxalloc"] = h.e_maxalloc;
    object["e_ss"] = h.e_ss;
    object["e_sp"] = h.e_sp;
    object["e_csum"] = h.e_csum;
    object["e_ip"] = h.e_ip;
    object["e_cs"] = h.e_cs;
    object["e_lfarlc"] = h.e_lfarlc;
    object["e_ovno"] = h.e_ovno;
    object["e_res"] = Words(h.e_res, 4);
    object["e_oemid"] = h.e_oemid;
    object["e_oeminfo"] = h.e_oeminfo;
    object["e_res2"] = Words(h.e_res2, 10);
    object["e_lfanew"] = h.e_lfanew;
    return object;
}

} // namespace

std::string DisplayableUtf8(const std::string& text, bool& valid) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const std::size_t length = SequenceLength(bytes + i, size - i);
        if (length == 0)
            break;
        i += length;
    }
    valid = i == size;
    if (valid)
        return text;
    std::string out(text, 0, i);
    while (i < size) {
        const std::size_t length = SequenceLength(bytes + i, size - i);
        if (length == 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD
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
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned value = static_cast<unsigned char>(bytes[i]) << 16 |
                               static_cast<unsigned char>(bytes[i + 1]) << 8 |
                               static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[value >> 18];
        out += kAlphabet[value >> 12 & 63];
        out += kAlphabet[value >> 6 & 63];
        out += kAlphabet[value & 63];
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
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

std::string JsonLine(const Inspection& inspection) {
    Json object;
    bool valid = true;
    object["path"] = DisplayableUtf8(inspection.path, valid);
    if (!valid)
        object["path_base64"] = Base64(inspection.path);
    if (inspection.header)
        object["header"] = HeaderObject(*inspection.header);
    if (const mz::Judgement* judgement = inspection.judgement) {
        if (judgement->measured)
            object["length"] = judgement->length;
        object["verdict"] = mz::VerdictName(judgement->verdict);
        object["verdict_text"] = mz::VerdictLine(judgement->verdict);
    }
    if (const mz::Refusal* error = inspection.error) {
        bool ignored;
        Json& entry = object["error"];
        entry["stage"] = mz::StageName(error->stage);
        entry["errno"] = error->cause.error;
        entry["reason"] = DisplayableUtf8(error->reason, ignored);
        entry["message"] = DisplayableUtf8(error->message, ignored);
    }
    return object.dump();
}

} // namespace mzdump

#include "JsonLine.h"

#include <nlohmann/json.hpp>

#include <iterator>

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

// The header object is built once and only its numbers change from file to
// file: making and freeing nineteen members and two arrays for every file
// cost more than the rest of the line together.
class HeaderObject {
public:
    HeaderObject() {
        object_ = Json::object();
        for (const char* name : kNames)
            object_[name] = 0;
        object_["e_res"] = Json::array({0, 0, 0, 0});
        object_["e_res2"] = Json::array({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        TakeSlots();
    }

    // The filled object, lent until Return.
    Json Lend(const mz::IMAGE_DOS_HEADER& h) {
        const std::uint16_t first[] = {
            h.e_magic, h.e_cblp, h.e_cp,   h.e_crlc, h.e_cparhdr, h.e_minalloc, h.e_maxalloc,
            h.e_ss,    h.e_sp,   h.e_csum, h.e_ip,   h.e_cs,      h.e_lfarlc,   h.e_ovno};
        for (std::size_t i = 0; i < std::size(first); ++i)
            *slots_[i] = first[i];
        for (std::size_t i = 0; i < std::size(h.e_res); ++i)
            (*slots_[14])[i] = h.e_res[i];
        *slots_[15] = h.e_oemid;
        *slots_[16] = h.e_oeminfo;
        for (std::size_t i = 0; i < std::size(h.e_res2); ++i)
            (*slots_[17])[i] = h.e_res2[i];
        *slots_[18] = h.e_lfanew;
        return std::move(object_);
    }
    void Return(Json&& object) {
        object_ = std::move(object);
        // Had the members been copied, the slots would point at the old ones.
        if (&object_[kNames[0]] != slots_[0])
            TakeSlots();
    }

private:
    void TakeSlots() {
        for (std::size_t i = 0; i < kFields; ++i)
            slots_[i] = &object_[kNames[i]];
    }

    static constexpr std::size_t kFields = 19;
    static constexpr const char* kNames[kFields] = {
        "e_magic", "e_cblp",  "e_cp",      "e_crlc", "e_cparhdr", "e_minalloc", "e_maxalloc",
        "e_ss",    "e_sp",    "e_csum",    "e_ip",   "e_cs",      "e_lfarlc",   "e_ovno",
        "e_res",   "e_oemid", "e_oeminfo", "e_res2", "e_lfanew"};
    Json object_;
    Json* slots_[kFields];
};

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
    Json object = Json::object();
    // Room for every member at once: growing would copy the lent header
    // object (its key is const, so the members are copied, not moved).
    object.get_ref<Json::object_t&>().reserve(8);
    bool valid = true;
    object["path"] = DisplayableUtf8(inspection.path, valid);
    if (!valid)
        object["path_base64"] = Base64(inspection.path);
    static HeaderObject header;
    if (inspection.header)
        object["header"] = header.Lend(*inspection.header);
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
        entry["reason"] = DisplayableUtf8(error->reason(), ignored);
        entry["message"] = DisplayableUtf8(error->message, ignored);
    }
    std::string line = object.dump();
    if (inspection.header)
        header.Return(std::move(object["header"]));
    return line;
}

} // namespace mzdump

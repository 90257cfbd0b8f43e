/*
 * Converts names between UTF-8 and UTF-16 and maps Windows error codes to errno values. Both
 * conversions pass through one code point at a time: the public function decodes it, then
 * AppendWide or AppendUtf8 encodes it. They differ in strictness: WideFromUtf8 refuses malformed
 * input, while Utf8FromWide has no failure result. No state is kept between calls, so the
 * functions can be used in any order.
 */
#include "WindowsSystem.h"

#include <windows.h>

#include "LinuxErrorNumbers.h"

namespace mz::windows {

namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;

bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// The caller must already have excluded surrogates and values past kLastCodePoint, since nothing
// is checked here.
void AppendWide(std::wstring& wide, char32_t c) {
    if (c < 0x10000) {
        wide += static_cast<wchar_t>(c);
    } else {
        // The subtraction leaves 20 bits, ten for each surrogate: U+1F600 becomes 0xF600, which
        // gives 0xD83D and 0xDE00.
        c -= 0x10000;
        wide += static_cast<wchar_t>(0xD800 + (c >> 10));
        wide += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    }
}

// A surrogate takes the three-byte branch unchecked, and Utf8FromWide relies on that for unpaired
// ones.
void AppendUtf8(std::string& text, char32_t c) {
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

// By hand rather than MultiByteToWideChar, whose idea of "invalid" has
// changed between Windows versions: a name either has one UTF-16 form or is
// refused, the same everywhere.
bool WideFromUtf8(std::string_view text, std::wstring& wide) {
    wide.clear();
    // Enough for any input: up to three bytes make one unit, and four bytes make two.
    wide.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t length;
        char32_t c;
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
        } else {
            return false;
        }
        // Must come before the continuation bytes are read; i is below the size here, so the
        // subtraction cannot wrap.
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        // Indexed by length, the smallest value that needs that many bytes. E0 80 80 decodes to 0
        // and is refused as below 0x800; F4 90 80 80 decodes to 0x110000 and fails the upper
        // limit.
        const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < smallest[length] || IsSurrogate(c) || c > kLastCodePoint)
            return false;
        AppendWide(wide, c);
        i += length;
    }
    return true;
}

std::string Utf8FromWide(std::wstring_view wide) {
    std::string text;
    // An upper bound: a lone unit takes at most three bytes, and a pair takes four for its two
    // units.
    text.reserve(wide.size() * 3);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = static_cast<char16_t>(wide[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
            const char32_t low = static_cast<char16_t>(wide[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Reverses AppendWide: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200, which is
                // U+1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        AppendUtf8(text, c);
    }
    return text;
}

// Several codes share one result, so the Windows code cannot be recovered from it.
int ErrorNumber(unsigned long code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME: // a name no Windows file can have, such as "a?b"
    case ERROR_BAD_PATHNAME:
    case ERROR_DELETE_PENDING:
        return ENOENT;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    // Another program holds the file without sharing it, or runs it: what
    // Linux says of a running program.
    case ERROR_SHARING_VIOLATION:
        return ETXTBSY;
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_FILENAME_EXCED_RANGE:
    // Despite its name, the system describes this code as a file name that is too long.
    case ERROR_BUFFER_OVERFLOW:
        return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
        return ENOMEM;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_NOT_READY:
        return ENOMEDIUM;
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT:
    case ERROR_BAD_DEVICE:
        return ENODEV;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_INVALID_FUNCTION:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_NOT_SUPPORTED:
        return EOPNOTSUPP;
    // The reader closed the pipe (wine says "not connected").
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
        return EPIPE;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_NETNAME_DELETED:
        return ESTALE;
    case ERROR_SEM_TIMEOUT:
        return ETIMEDOUT;
    case ERROR_OPERATION_ABORTED:
        return EINTR;
    // Zero, the success code, lands here too, so call this only after a failure.
    default:
        return EIO;
    }
}

} // namespace mz::windows

#pragma once

// What the Windows side of the file layer and of mzdump share: names between
// UTF-8, which the whole program holds, and UTF-16, which the system takes,
// and the system's error codes as the error numbers the program reports.

#ifdef _WIN32

#include <string>
#include <string_view>

namespace mz::windows {

// `text` in UTF-16 when it is well-formed UTF-8 (no overlong form, no
// surrogate, nothing past U+10FFFF); false otherwise, `wide` then unspecified.
bool WideFromUtf8(std::string_view text, std::wstring& wide);

// `wide` in UTF-8. An unpaired surrogate, which no UTF-8 text can hold, is
// kept as the three bytes its code point would take: the name stays exactly
// what was given, and WideFromUtf8 refuses it where it is used as a name.
std::string Utf8FromWide(std::wstring_view wide);

// A Windows error code (GetLastError) as the error number Linux gives the
// same failure (see LinuxErrorNumbers.h); EIO for one with no counterpart.
int ErrorNumber(unsigned long code);

} // namespace mz::windows

#endif

#pragma once

// On Windows the command line comes as UTF-16; the C library's argv holds it
// in the console's code page, which loses every character outside it.

#ifdef _WIN32

namespace mzcli {

// Replaces `argc` and `argv` by the command line as the system holds it,
// converted to UTF-8 exactly (an unpaired surrogate kept so that the name is
// refused where it is used, see mz::windows::Utf8FromWide). The strings live
// as long as the program.
void Utf8Arguments(int& argc, char**& argv);

} // namespace mzcli

#endif

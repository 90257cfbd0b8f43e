#pragma once

// What every program of the package does the same way on its command line:
// the --version text, --help and --version written like any other output
// (a failed write is said and gives status 1), and "PROGRAM: " before each
// line on standard error. No Qt: the window links this too.

#include <string>
#include <string_view>

namespace mzcli {

// The version line "PROGRAM VERSION", then the copyright and licence lines.
std::string VersionText(std::string_view program);

// "PROGRAM: line" and a newline on standard error, in one write.
void ErrorLine(std::string_view program, std::string_view line);

// The line for a failed write on standard output, without the program name.
std::string WriteFailedLine(int error);

// Writes `text` to standard output. Returns 0, or 1 once a failed write has
// been said on standard error (a reader that closed the pipe is not told).
int PrintText(std::string_view program, std::string_view text);

} // namespace mzcli

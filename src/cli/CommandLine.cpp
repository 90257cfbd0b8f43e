/*
 * Builds the texts the programs share and sends them out through WriteAll, whose result is 0 or an
 * error number. PrintText turns a failure into status 1.
 */
#include "CommandLine.h"

#include "Refusal.h"
#include "System.h"

#include <cerrno>

namespace mzcli {

std::string VersionText(std::string_view program) {
    std::string text(program);
    // MZVIEW_VERSION has to be a string literal, as it is joined to its neighbours at compile
    // time.
    text += " " MZVIEW_VERSION "\n"
            "Copyright (C) 2026 The mzview authors\n"
            "Лицензия MIT (Expat) <https://opensource.org/licenses/MIT>.\n"
            "Это свободная программа: её можно изменять и распространять.\n"
            "НИКАКИХ ГАРАНТИЙ не предоставляется.\n";
    return text;
}

void ErrorLine(std::string_view program, std::string_view line) {
    std::string whole;
    // The 3 covers the colon, the space and the newline.
    whole.reserve(program.size() + line.size() + 3);
    whole.append(program).append(": ").append(line) += '\n';
    // Nothing is left to tell a failure of standard error itself to.
    WriteAll(Stream::Err, whole);
}

std::string WriteFailedLine(int error) {
    return "ошибка записи в стандартный вывод (" + mz::ErrorText(error) + ")";
}

int PrintText(std::string_view program, std::string_view text) {
    const int error = WriteAll(Stream::Out, text);
    if (error == 0)
        return 0;
    if (error != EPIPE)
        ErrorLine(program, WriteFailedLine(error));
    return 1;
}

} // namespace mzcli

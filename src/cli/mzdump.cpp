// mzdump: the window's report for each file named on the command line.

#include "FileLayer.h"
#include "Report.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

enum ExitCode { kAllReported = 0, kSomeNotReported = 1, kUsageError = 2 };

const char kUsage[] = "Использование: mzdump [-h] [--] ФАЙЛ...\n"
                      "Показывает поля заголовка MS-DOS (MZ) каждого файла и вывод о том,\n"
                      "что это за файл, теми же строками, что и окно mzview.\n"
                      "\n"
                      "  -h, --help  показать эту справку и выйти\n"
                      "  --          дальше только имена файлов (например, файл с именем -x)\n"
                      "\n"
                      "Код выхода: 0 - отчёт о каждом файле полный; 1 - хотя бы один файл\n"
                      "не удалось разобрать или вывод не записан; 2 - ошибка в аргументах.\n";

// Standard output stops being writable when a reader such as `head` has had
// enough; that ends the run quietly, anything else is worth a word.
[[noreturn]] void OutputFailed() {
    const int error = errno;
    if (error != EPIPE)
        std::fprintf(stderr, "mzdump: ошибка записи в стандартный вывод: %s\n",
                     mz::ErrorText(error).c_str());
    std::_Exit(kSomeNotReported);
}

class StandardOutputLines : public mz::LineList {
public:
    void Append(std::string line) override {
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
            std::fputc('\n', stdout) == EOF)
            OutputFailed();
    }
};

// Keeps what went to standard output ahead of what follows on standard
// error, so the two read in order on a terminal.
void ToStandardError(const std::string& text) {
    if (std::fflush(stdout) != 0)
        OutputFailed();
    std::fprintf(stderr, "%s\n", text.c_str());
}

int Usage(FILE* to, int code) {
    std::fputs(kUsage, to);
    return code;
}

} // namespace

int main(int argc, char* argv[]) {
    std::signal(SIGPIPE, SIG_IGN);
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

    std::vector<std::string> paths;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "-h" || argument == "--help")) {
            return Usage(stdout, kAllReported);
        } else if (options && argument.size() > 1 && argument[0] == '-') {
            std::fprintf(stderr, "mzdump: неизвестный параметр %s\n", argument.c_str());
            return Usage(stderr, kUsageError);
        } else {
            paths.push_back(argument);
        }
    }
    if (paths.empty()) {
        std::fputs("mzdump: не указан ни один файл\n", stderr);
        return Usage(stderr, kUsageError);
    }

    mz::SetMessageHook([](const mz::Refusal& refusal) {
        ToStandardError(refusal.message + " (" + refusal.reason + ")");
    });
    StandardOutputLines lines;
    int code = kAllReported;
    for (const std::string& path : paths) {
        lines.Append(mz::kChosenFileLabel + path);
        try {
            if (!mz::InspectFile(path, lines))
                code = kSomeNotReported;
        } catch (const mz::FileIOError& error) {
            ToStandardError(error.refusal().message + " (" + error.refusal().reason + ")");
            code = kSomeNotReported;
        }
    }
    if (std::fflush(stdout) != 0)
        OutputFailed();
    return code;
}

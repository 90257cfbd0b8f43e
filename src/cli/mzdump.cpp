// mzdump: the window's report, or one JSON line, for each file named on the
// command line or in a NUL-separated list.

#include "FileLayer.h"
#include "JsonLine.h"
#include "NameList.h"
#include "Output.h"
#include "Report.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using mzdump::Output;

enum ExitCode { kAllReported = 0, kSomeNotReported = 1, kUsageError = 2 };

const char kUsage[] =
    "Использование: mzdump [ПАРАМЕТР]... [--] ФАЙЛ...\n"
    "  или:         mzdump [ПАРАМЕТР]... --files0-from=СПИСОК\n"
    "Показывает поля заголовка MS-DOS (MZ) каждого файла и вывод о том,\n"
    "что это за файл, теми же строками, что и окно mzview.\n"
    "\n"
    "      --json                 по одной строке JSON на файл (JSON Lines)\n"
    "      --files0-from=СПИСОК   взять имена файлов из СПИСКА, где они разделены\n"
    "                             нулевыми байтами (как у find -print0); если\n"
    "                             СПИСОК - это -, читать имена со стандартного ввода\n"
    "  -h, --help                 показать эту справку и выйти\n"
    "      --version              показать версию и выйти\n"
    "  --                         дальше только имена файлов (например, файл -x)\n"
    "\n"
    "Код выхода: 0 - отчёт о каждом файле полный; 1 - хотя бы один файл\n"
    "не удалось разобрать, список имён не прочитан или вывод не записан;\n"
    "2 - ошибка в аргументах.\n";

struct Options {
    bool json = false;
    std::optional<std::string> list; // --files0-from
    std::vector<std::string> paths;
};

// One line naming the problem, one pointing to the help.
int UsageError(const std::string& problem) {
    std::fprintf(stderr, "mzdump: %s\nПодробнее: mzdump --help\n", problem.c_str());
    return kUsageError;
}

// Fills `options`; returns an exit code when the run ends here.
std::optional<int> ParseArguments(int argc, char* argv[], Options& options) {
    static const char kListOption[] = "--files0-from";
    bool names = false; // after "--"
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (names || argument.size() < 2 || argument[0] != '-') {
            options.paths.push_back(argument);
        } else if (argument == "--") {
            names = true;
        } else if (argument == "-h" || argument == "--help") {
            std::fputs(kUsage, stdout);
            return std::fflush(stdout) == 0 ? kAllReported : kSomeNotReported;
        } else if (argument == "--version") {
            std::printf("mzdump %s\n", MZDUMP_VERSION);
            return std::fflush(stdout) == 0 ? kAllReported : kSomeNotReported;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == kListOption ||
                   argument.rfind(std::string(kListOption) + "=", 0) == 0) {
            if (options.list)
                return UsageError("параметр --files0-from указан дважды");
            if (argument.size() > sizeof kListOption - 1) {
                options.list = argument.substr(sizeof kListOption);
            } else if (i + 1 < argc) {
                options.list = argv[++i];
            } else {
                return UsageError("параметру --files0-from нужно имя списка");
            }
        } else {
            return UsageError("неизвестный параметр " + argument);
        }
    }
    if (options.list && !options.paths.empty())
        return UsageError("имена файлов нельзя указывать вместе с --files0-from (первое: " +
                          options.paths.front() + ")");
    if (!options.list && options.paths.empty())
        return UsageError("не указан ни один файл");
    return std::nullopt;
}

// The report lines, straight into the output buffer.
class ReportLines : public mz::LineList {
public:
    explicit ReportLines(Output& out) : out_(out) {}
    void Append(std::string line) override {
        out_.Write(line);
        out_.Write('\n');
    }

private:
    Output& out_;
};

class Inspector {
public:
    Inspector(Output& out, bool json) : out_(out), json_(json), lines_(out) {
        saved_ = mz::SetMessageHook([this](const mz::Refusal& refusal) {
            Tell(refusal);
            captured_ = refusal;
        });
    }
    ~Inspector() { mz::SetMessageHook(std::move(saved_)); }

    // True when the file got a complete report.
    bool Inspect(const std::string& path) {
        const bool complete = json_ ? InspectAsJson(path) : InspectAsText(path);
        out_.EndOfFile();
        return complete;
    }

private:
    // Every refusal on standard error is the message and why, in parentheses.
    void Tell(const mz::Refusal& refusal) {
        mzdump::ToStandardError(out_, refusal.message + " (" + refusal.reason() + ")");
    }

    bool InspectAsText(const std::string& path) {
        out_.Write(mz::kChosenFileLabel);
        out_.Write(path);
        out_.Write('\n');
        try {
            return mz::InspectFile(path, lines_);
        } catch (const mz::FileIOError& error) {
            Tell(error.refusal());
            return false;
        }
    }

    bool InspectAsJson(const std::string& path) {
        mzdump::Inspection inspection;
        inspection.path = path;
        mz::IMAGE_DOS_HEADER header;
        std::memset(&header, 0, sizeof header);
        captured_.reset();
        std::optional<mz::Judgement> judgement;
        std::optional<mz::Refusal> lengthError;
        if (mz::ReadDosHeader(path, header)) {
            inspection.header = &header;
            try {
                judgement = mz::JudgeHeader(header, path);
                inspection.judgement = &*judgement;
            } catch (const mz::FileIOError& error) {
                lengthError = error.refusal();
                Tell(*lengthError);
                inspection.error = &*lengthError;
            }
        } else if (captured_) {
            inspection.error = &*captured_;
        }
        out_.Write(mzdump::JsonLine(inspection));
        out_.Write('\n');
        return inspection.judgement != nullptr;
    }

    Output& out_;
    bool json_;
    ReportLines lines_;
    std::optional<mz::Refusal> captured_; // the reader's last refusal
    mz::MessageHook saved_;
};

// Inspects the names of a NUL-separated list as they arrive.
int InspectList(const std::string& list, Inspector& inspector, Output& out) {
    const bool standardInput = list == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(list.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        mzdump::ToStandardError(out, "mzdump: не удалось открыть список файлов " + list + " (" +
                                         mz::ErrorText(errno) + ")");
        return kSomeNotReported;
    }
    int code = kAllReported;
    mzdump::NameList names(fd, [&out] { out.Flush(); });
    std::string name;
    while (names.Next(name))
        if (!inspector.Inspect(name))
            code = kSomeNotReported;
    if (names.error() != 0) {
        mzdump::ToStandardError(out, "mzdump: ошибка чтения списка файлов " + list + " (" +
                                         mz::ErrorText(names.error()) + ")");
        code = kSomeNotReported;
    }
    if (!standardInput)
        ::close(fd);
    return code;
}

} // namespace

int main(int argc, char* argv[]) {
    // A closed pipe shows as EPIPE from write, which ends the run quietly.
    std::signal(SIGPIPE, SIG_IGN);

    Options options;
    if (const std::optional<int> code = ParseArguments(argc, argv, options))
        return *code;

    Output out;
    Inspector inspector(out, options.json);
    int code = kAllReported;
    if (options.list) {
        code = InspectList(*options.list, inspector, out);
    } else {
        for (const std::string& path : options.paths)
            if (!inspector.Inspect(path))
                code = kSomeNotReported;
    }
    out.Flush();
    return code;
}

// mzdump: the window's report, or one JSON line, for each file named on the
// command line or in a NUL-separated list.

#include "CommandLine.h"
#include "FileLayer.h"
#include "JsonLine.h"
#include "NameList.h"
#include "Output.h"
#include "Report.h"
#include "System.h"
#ifdef _WIN32
#include "Arguments_windows.h"
#endif

#include <algorithm>
#include <csignal>
#include <cstring>
#include <getopt.h>
#include <optional>
#include <string>
#include <utility>

namespace {

using mzdump::Output;

enum ExitCode { kAllReported = 0, kSomeNotReported = 1, kUsageError = 2 };

const char kProgram[] = "mzdump";

const char kUsage[] =
    "Использование: mzdump [ПАРАМЕТР]... [--] ФАЙЛ...\n"
    "  или:         mzdump [ПАРАМЕТР]... --files0-from=СПИСОК\n"
    "Показывает поля заголовка MS-DOS (MZ) каждого файла и вывод о том,\n"
    "что это за файл, теми же строками, что и окно mzview.\n"
    "ФАЙЛ - всегда имя файла, и - тоже (файл с именем \"-\"): стандартный\n"
    "ввод читается только как список имён, --files0-from=-.\n"
    "\n"
    "      --json                 по одной строке JSON на файл (JSON Lines)\n"
    "      --files0-from=СПИСОК   взять имена файлов из СПИСКА, где они разделены\n"
    "                             нулевыми байтами (как у find -print0); если\n"
    "                             СПИСОК - это -, читать имена со стандартного ввода\n"
    "  -h, --help                 показать эту справку и выйти\n"
    "      --version              показать версию и выйти\n"
    "  --                         дальше только имена файлов (например, файл -x)\n"
    "\n"
    "Длинный параметр можно сократить, пока сокращение однозначно (--vers).\n"
    "\n"
    "Код выхода: 0 - отчёт о каждом файле полный; 1 - хотя бы один файл\n"
    "не удалось разобрать, список имён не прочитан или вывод не записан;\n"
    "2 - ошибка в аргументах.\n";

// Long options without a short form get values past any character.
enum OptionValue { kHelp = 'h', kJson = 256, kList, kVersion };

const option kOptions[] = {{"json", no_argument, nullptr, kJson},
                           {"files0-from", required_argument, nullptr, kList},
                           {"help", no_argument, nullptr, kHelp},
                           {"version", no_argument, nullptr, kVersion},
                           {nullptr, 0, nullptr, 0}};

struct Options {
    bool json = false;
    const char* list = nullptr; // --files0-from
    char** names = nullptr;     // the file names, in argv itself
    int count = 0;
};

// One line naming the problem, one pointing to the help.
int UsageError(const std::string& problem) {
    mzcli::ErrorLine(kProgram, problem);
    mzcli::ErrorLine(kProgram, "Подробнее: mzdump --help");
    return kUsageError;
}

const option* OptionWithValue(int value) {
    for (const option* o = kOptions; o->name; ++o)
        if (o->val == value)
            return o;
    return nullptr;
}

// getopt_long's complaint about `argument`, in Russian.
int OptionError(int result, const char* argument) {
    // mingw-w64's getopt_long (a BSD one) answers ':' for "--json=1" too,
    // where glibc's answers '?'.
    const option* known = OptionWithValue(optopt);
    if (result == ':' && !(known && known->has_arg == no_argument)) {
        if (optopt == kList)
            return UsageError("параметру --files0-from нужно имя списка");
        return UsageError(std::string("параметру ") + argument + " нужен аргумент");
    }
    if (std::strncmp(argument, "--", 2) != 0) // a short option
        return UsageError(std::string("неизвестный параметр -") + static_cast<char>(optopt));
    if (known)
        return UsageError(std::string("параметру --") + known->name + " не нужен аргумент");
    const std::string given(argument + 2, std::strcspn(argument + 2, "="));
    std::string candidates;
    for (const option* o = kOptions; o->name; ++o)
        if (std::strncmp(o->name, given.c_str(), given.size()) == 0)
            candidates += (candidates.empty() ? "--" : ", --") + std::string(o->name);
    if (candidates.find(',') != std::string::npos)
        return UsageError("неоднозначный параметр --" + given + " (подходят: " + candidates + ")");
    return UsageError("неизвестный параметр --" + given);
}

// Fills `options`; returns an exit code when the run ends here.
std::optional<int> ParseArguments(int argc, char* argv[], Options& options) {
    opterr = 0; // its messages are English; ours are said below
    int result;
    while ((result = getopt_long(argc, argv, ":h", kOptions, nullptr)) != -1) {
        switch (result) {
        case kHelp:
            return mzcli::PrintText(kProgram, kUsage);
        case kVersion:
            return mzcli::PrintText(kProgram, mzcli::VersionText(kProgram));
        case kJson:
            options.json = true;
            break;
        case kList:
            if (options.list)
                return UsageError("параметр --files0-from указан дважды");
            options.list = optarg;
            break;
        default:
            return OptionError(result, argv[optind - 1]);
        }
    }
    options.names = argv + optind;
    options.count = argc - optind;
    if (options.list && options.count > 0)
        return UsageError("имена файлов нельзя указывать вместе с --files0-from (первое: " +
                          std::string(options.names[0]) + ")");
    if (!options.list && options.count == 0)
        return UsageError("не указан ни один файл");
    return std::nullopt;
}

// The report lines, into one file's record.
class RecordLines : public mz::LineList {
public:
    explicit RecordLines(std::string& record) : record_(record) {}
    void Append(std::string line) override {
        record_.append(line);
        record_ += '\n';
    }

private:
    std::string& record_;
};

// What one file gives: its record for standard output, and the line for
// standard error that follows it, if any.
struct Result {
    std::string record;
    std::string error;
    bool complete = false;
};

// A name as it is shown where it is too long to show whole: its start, cut
// at a character, and its length.
std::string CutName(const std::string& held, std::size_t length) {
    std::size_t end = std::min<std::size_t>(held.size(), 64);
    while (end > 0 && (static_cast<unsigned char>(held[end]) & 0xC0) == 0x80)
        --end;
    return held.substr(0, end) + "…[" + std::to_string(length) + " байт]";
}

class Inspector {
public:
    explicit Inspector(bool json) : json_(json) {
        saved_ = mz::SetMessageHook([this](const mz::Refusal& refusal) { captured_ = refusal; });
    }
    ~Inspector() { mz::SetMessageHook(std::move(saved_)); }

    // Inspects `path`; `shown` is how the report names it.
    void Inspect(const std::string& path, const std::string& shown, Result& result) {
        result.record.clear();
        result.error.clear();
        captured_.reset();
        result.complete = json_ ? AsJson(path, shown, result) : AsText(path, shown, result);
        if (captured_) {
            // The message ends in the name, which is shown as the report shows it.
            std::string message = std::move(captured_->message);
            if (shown != path && message.size() >= path.size() &&
                message.compare(message.size() - path.size(), path.size(), path) == 0)
                message.replace(message.size() - path.size(), path.size(), shown);
            result.error = message + " (" + captured_->reason() + ")";
        }
    }

private:
    bool AsText(const std::string& path, const std::string& shown, Result& result) {
        result.record += mz::kChosenFileLabel;
        result.record += shown;
        result.record += '\n';
        RecordLines lines(result.record);
        try {
            return mz::InspectFile(path, lines);
        } catch (const mz::FileIOError& error) {
            captured_ = error.refusal();
            return false;
        }
    }

    bool AsJson(const std::string& path, const std::string& shown, Result& result) {
        mzdump::Inspection inspection;
        inspection.path = shown;
        mz::IMAGE_DOS_HEADER header;
        std::memset(&header, 0, sizeof header);
        std::optional<mz::Judgement> judgement;
        if (mz::ReadDosHeader(path, header)) {
            inspection.header = &header;
            try {
                judgement = mz::JudgeHeader(header, path);
                inspection.judgement = &*judgement;
            } catch (const mz::FileIOError& error) {
                captured_ = error.refusal();
            }
        }
        if (captured_)
            inspection.error = &*captured_;
        result.record = mzdump::JsonLine(inspection);
        result.record += '\n';
        return inspection.judgement != nullptr;
    }

    bool json_;
    std::optional<mz::Refusal> captured_; // the reader's refusal
    mz::MessageHook saved_;
};

// Each file's record, then its line on standard error.
class Run {
public:
    Run(Output& out, bool json) : out_(out), inspector_(json) {}

    void File(const std::string& name, std::size_t length) {
        if (length > name.size())
            inspector_.Inspect(name, CutName(name, length), result_);
        else
            inspector_.Inspect(name, name, result_);
        out_.Record(result_.record);
        if (!result_.error.empty())
            out_.ErrorLine(result_.error);
        if (!result_.complete)
            code_ = kSomeNotReported;
    }
    int code() const { return code_; }
    void Fail() { code_ = kSomeNotReported; }

private:
    Output& out_;
    Inspector inspector_;
    Result result_;
    int code_ = kAllReported;
};

// Inspects the names of a NUL-separated list as they arrive.
void InspectList(const std::string& list, Run& run, Output& out) {
    int error = 0;
    const int handle = mzcli::OpenList(list, error);
    if (handle < 0) {
        out.ErrorLine("не удалось открыть список файлов " + list + " (" + mz::ErrorText(error) +
                      ")");
        run.Fail();
        return;
    }
    mzdump::NameList names(handle, [&out] { out.Flush(); });
    std::string name;
    std::size_t length;
    while (names.Next(name, length))
        run.File(name, length);
    if (names.error() != 0) {
        out.ErrorLine("ошибка чтения списка файлов " + list + " (" + mz::ErrorText(names.error()) +
                      ")");
        run.Fail();
    }
    mzcli::CloseList(handle);
}

} // namespace

int main(int argc, char* argv[]) {
#ifdef _WIN32
    // The names as typed, rather than as the console's code page holds them.
    mzcli::Utf8Arguments(argc, argv);
#else
    // A closed pipe shows as EPIPE from write, which ends the run quietly.
    std::signal(SIGPIPE, SIG_IGN);
#endif

    Options options;
    if (const std::optional<int> code = ParseArguments(argc, argv, options))
        return *code;

    Output out;
    Run run(out, options.json);
    if (options.list) {
        InspectList(options.list, run, out);
    } else {
        std::string name;
        for (int i = 0; i < options.count; ++i) {
            name.assign(options.names[i]);
            run.File(name, name.size());
        }
    }
    out.Flush();
    return run.code();
}

// mzdump: the window's report, or one JSON line, for each file named on the
// command line or in a NUL-separated list.

#include "CommandLine.h"
#include "NameList.h"
#include "Output.h"
#include "Pipeline.h"
#include "Refusal.h"
#include "System.h"
#ifdef _WIN32
#include "Arguments_windows.h"
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <optional>
#include <string>
#include <thread>

namespace {

using mzdump::Output;
using mzdump::Pipeline;

// Pipeline::code() returns a plain 0 or 1 that main passes on, so the first two values must stay
// in step with it.
enum ExitCode { kAllReported = 0, kSomeNotReported = 1, kUsageError = 2 };

const char kProgram[] = "mzdump";

// Workers without -j.
constexpr unsigned kDefaultJobs = 1;

// The text repeats the default number of jobs and the option names, so it has to change together
// with kDefaultJobs and kOptions.
const char kUsage[] =
    "Использование: mzdump [ПАРАМЕТР]... [--] ФАЙЛ...\n"
    "  или:         mzdump [ПАРАМЕТР]... --files0-from=СПИСОК\n"
    "Показывает поля заголовка MS-DOS (MZ) каждого файла и вывод о том,\n"
    "что это за файл, теми же строками, что и окно mzview.\n"
    "ФАЙЛ - всегда имя файла, и - тоже (файл с именем \"-\"): стандартный\n"
    "ввод читается только как список имён, --files0-from=-.\n"
    "\n"
    "      --json                 по одной строке JSON на файл (JSON Lines)\n"
    "  -j, --jobs=N               разбирать файлы в N процессах (0 - по числу\n"
    "                             процессоров; по умолчанию 1); вывод тот же\n"
    "                             и в том же порядке\n"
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
enum OptionValue { kHelp = 'h', kJobs = 'j', kJson = 256, kList, kVersion };

// With a null flag, getopt_long returns the last field, so -h and --help reach the same case. The
// entry without a name ends the table for getopt_long and for the loops below.
const option kOptions[] = {
    {"json", no_argument, nullptr, kJson},       {"files0-from", required_argument, nullptr, kList},
    {"jobs", required_argument, nullptr, kJobs}, {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion}, {nullptr, 0, nullptr, 0}};

// The pointers borrow from argv and own nothing.
struct Options {
    bool json = false;
    const char* list = nullptr; // --files0-from
    char** names = nullptr;     // the file names, in argv itself
    int count = 0;
    unsigned jobs = kDefaultJobs;
};

// --jobs: a count, 0 for one worker per processor.
std::optional<unsigned> ParseJobs(const char* text) {
    constexpr unsigned long kMostJobs = 1024;
    char* end = nullptr;
    errno = 0;
    const unsigned long jobs = std::strtoul(text, &end, 10);
    // strtoul alone would skip leading spaces and accept a sign, so the first character must be a
    // digit. The end check refuses "4x", errno catches overflow, and 1024 passes where 1025 does
    // not.
    if (*text < '0' || *text > '9' || *end != '\0' || errno != 0 || jobs > kMostJobs)
        return std::nullopt;
    // hardware_concurrency may return 0 when the number is unknown; the run then gets one worker.
    if (jobs == 0)
        return std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(jobs);
}

// One line naming the problem, one pointing to the help.
int UsageError(const std::string& problem) {
    mzcli::ErrorLine(kProgram, problem);
    mzcli::ErrorLine(kProgram, "Подробнее: mzdump --help");
    return kUsageError;
}

// Null means the value belongs to no entry, as for an unknown short option.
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
    // An option known to take no argument falls through to the message that it needs none.
    if (result == ':' && !(known && known->has_arg == no_argument)) {
        if (optopt == kList)
            return UsageError("параметру --files0-from нужно имя списка");
        if (optopt == kJobs)
            return UsageError("параметру --jobs нужно число заданий");
        return UsageError(std::string("параметру ") + argument + " нужен аргумент");
    }
    if (std::strncmp(argument, "--", 2) != 0) // a short option
        return UsageError(std::string("неизвестный параметр -") + static_cast<char>(optopt));
    // For an unknown or ambiguous long option optopt is 0, which no entry has, so a known option
    // here is one like --json=1.
    if (known)
        return UsageError(std::string("параметру --") + known->name + " не нужен аргумент");
    // Only the name counts: "--j=2" gives "j".
    const std::string given(argument + 2, std::strcspn(argument + 2, "="));
    std::string candidates;
    // Collects the options that start with what was given: for "j" this makes "--json, --jobs".
    for (const option* o = kOptions; o->name; ++o)
        if (std::strncmp(o->name, given.c_str(), given.size()) == 0)
            candidates += (candidates.empty() ? "--" : ", --") + std::string(o->name);
    // No option name contains a comma, so finding one means at least two candidates.
    if (candidates.find(',') != std::string::npos)
        return UsageError("неоднозначный параметр --" + given + " (подходят: " + candidates + ")");
    return UsageError("неизвестный параметр --" + given);
}

// Fills `options`; returns an exit code when the run ends here.
std::optional<int> ParseArguments(int argc, char* argv[], Options& options) {
    opterr = 0; // its messages are English; ours are said below
    int result;
    // The leading colon makes getopt_long return ':' for a missing argument, so that OptionError
    // can tell it from an unknown option.
    while ((result = getopt_long(argc, argv, ":hj:", kOptions, nullptr)) != -1) {
        switch (result) {
        // Help and version end the run at once: arguments after them are not checked, while an
        // error before them has already been reported.
        case kHelp:
            return mzcli::PrintText(kProgram, kUsage);
        case kVersion:
            return mzcli::PrintText(kProgram, mzcli::VersionText(kProgram));
        case kJson:
            options.json = true;
            break;
        case kJobs:
            if (const std::optional<unsigned> jobs = ParseJobs(optarg))
                options.jobs = *jobs;
            else
                return UsageError(std::string("неверное число заданий: ") + optarg +
                                  " (нужно целое от 0 до 1024)");
            break;
        case kList:
            // A second list is an error, whereas a repeated --jobs simply replaces the earlier
            // number.
            if (options.list)
                return UsageError("параметр --files0-from указан дважды");
            options.list = optarg;
            break;
        default:
            return OptionError(result, argv[optind - 1]);
        }
    }
    // Whatever getopt_long left from optind on is a file name, including anything after "--".
    options.names = argv + optind;
    options.count = argc - optind;
    if (options.list && options.count > 0)
        return UsageError("имена файлов нельзя указывать вместе с --files0-from (первое: " +
                          std::string(options.names[0]) + ")");
    if (!options.list && options.count == 0)
        return UsageError("не указан ни один файл");
    return std::nullopt;
}

// Inspects the names of a NUL-separated list as they arrive.
void InspectList(const std::string& list, Pipeline& files, Output& out) {
    int error = 0;
    const int handle = mzcli::OpenList(list, error);
    // Nothing has been added yet, so the error line and exit code 1 are the whole outcome.
    if (handle < 0) {
        out.ErrorLine("не удалось открыть список файлов " + list + " (" + mz::ErrorText(error) +
                      ")");
        files.Fail();
        return;
    }
    // The callback holds files by reference; each call writes out, in order, every name added up
    // to then.
    mzdump::NameList names(handle, [&files] { files.Drain(); });
    std::string name;
    std::size_t length;
    // length may exceed name.size() when only the name's start was held; Add passes both on, and
    // InspectName refuses the name.
    while (names.Next(name, length))
        files.Add(name, length);
    // Draining first puts the reports of the names already read before the line about a read
    // error, and those reports are kept even though the run then fails.
    files.Drain();
    if (names.error() != 0) {
        out.ErrorLine("ошибка чтения списка файлов " + list + " (" + mz::ErrorText(names.error()) +
                      ")");
        files.Fail();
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

    // Arguments are settled before the Pipeline exists, so help, version and usage errors start no
    // workers.
    Options options;
    if (const std::optional<int> code = ParseArguments(argc, argv, options))
        return *code;

    // Pipeline keeps a reference to out, so out is declared first and destroyed last.
    Output out;
    Pipeline files(out, options.json, options.jobs);
    if (options.list) {
        InspectList(options.list, files, out);
    } else {
        std::string name;
        for (int i = 0; i < options.count; ++i) {
            name.assign(options.names[i]);
            // A name from the command line is held whole, so its length is its size and it is
            // always looked up.
            files.Add(name, name.size());
        }
        // With several workers, results may still be on their way after the last Add. Only
        // presenting them can set the code to 1, so Drain must come before code() is read.
        files.Drain();
    }
    return files.code();
}

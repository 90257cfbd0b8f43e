/*
 * Sorts the command line into the program's own options, Qt's options and file names, then starts
 * Qt with its messages held back. ReadCommandLine splits the arguments into two lists: one goes
 * through getopt_long and yields an exit status or the files, the other is returned for
 * StartApplication. That function swaps in a message handler around the QApplication constructor;
 * what the handler puts in held is replayed afterwards, while a fatal message ends the process at
 * once.
 */
#include "StartUp.h"

#include "CommandLine.h"

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <unistd.h>

namespace {

const char kProgram[] = "mzview";

const char kUsage[] =
    "Использование: mzview [ПАРАМЕТР]... [--] [ФАЙЛ]...\n"
    "Окно, в котором видны поля заголовка MS-DOS (MZ) файла и вывод о том,\n"
    "что это за файл. Названные ФАЙЛЫ проверяются по порядку, как если бы\n"
    "их перетащили в окно; без них окно открывается пустым. ФАЙЛ - всегда\n"
    "имя файла, и - тоже (файл с именем \"-\").\n"
    "\n"
    "  -h, --help                 показать эту справку и выйти\n"
    "      --version              показать версию и выйти\n"
    "  --                         дальше только имена файлов (например, файл -x)\n"
    "\n"
    "Длинный параметр можно сократить, пока сокращение однозначно (--vers).\n"
    "Параметры Qt (-platform, -style, -reverse и другие) передаются Qt.\n"
    "\n"
    "Код выхода: 0 - окно закрыли; 1 - окно не открылось (нет дисплея)\n"
    "или справку не удалось вывести; 2 - ошибка в аргументах.\n";

enum ExitStatus { kDone = 0, kNoWindow = 1, kUsageError = 2 };

// 256 lies above every character code, so --version cannot be mistaken for a short option; 'h'
// lets -h and --help reach the same case.
enum OptionValue { kHelp = 'h', kVersion = 256 };

const option kOptions[] = {{"help", no_argument, nullptr, kHelp},
                           {"version", no_argument, nullptr, kVersion},
                           {nullptr, 0, nullptr, 0}};

// Qt's own options, with one dash or two; the first ones take a value, after
// "=" or as the next argument.
const char* const kQtOptionsWithValue[] = {"platform",        "platformpluginpath",
                                           "platformtheme",   "plugin",
                                           "qwindowgeometry", "qwindowicon",
                                           "qwindowtitle",    "session",
                                           "display",         "geometry",
                                           "title",           "style",
                                           "stylesheet",      "name",
                                           "visual",          "qmljsdebugger"};
const char* const kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// 2 for a Qt option with its value in the next argument, 1 for one alone, 0
// for anything else.
int QtOption(const char* argument) {
    if (argument[0] != '-' || argument[1] == '\0')
        return 0;
    const char* name = argument + (argument[1] == '-' ? 2 : 1);
    const std::size_t length = std::strcspn(name, "=");
    const bool hasValue = name[length] == '=';
    // Whole names only: "-platform xcb" gives 2, "--platform=xcb" gives 1, and "-plat" falls
    // through to 0 and so reaches getopt_long.
    for (const char* option : kQtOptionsWithValue)
        if (std::strlen(option) == length && std::strncmp(option, name, length) == 0)
            return hasValue ? 1 : 2;
    // A flag takes no value: "-reverse" gives 1, "-reverse=1" gives 0.
    for (const char* flag : kQtFlags)
        if (!hasValue && std::strcmp(flag, name) == 0)
            return 1;
    return 0;
}

int UsageError(const std::string& problem) {
    mzcli::ErrorLine(kProgram, problem);
    mzcli::ErrorLine(kProgram, "Подробнее: mzview --help");
    return kUsageError;
}

// getopt_long's complaint about `argument`, in Russian.
int OptionError(const char* argument) {
    if (std::strncmp(argument, "--", 2) != 0)
        return UsageError(std::string("неизвестный параметр -") + static_cast<char>(optopt));
    // glibc leaves the option's val in optopt when a long option got an unwanted value, and 0 when
    // the name is unknown or ambiguous: --version=3 sets 256 and is matched here.
    for (const option* known = kOptions; known->name; ++known)
        if (known->val == optopt && optopt != 0)
            return UsageError(std::string("параметру --") + known->name + " не нужен аргумент");
    return UsageError("неизвестный параметр --" +
                      std::string(argument + 2, std::strcspn(argument + 2, "=")));
}

// What Qt says while it starts, held until it is known to have started.
struct HeldMessage {
    QtMsgType type;
    // A copy, because the context's pointer need not outlive the handler call.
    QByteArray category;
    QString text;
};
QList<HeldMessage> held;
QtMessageHandler passOn = nullptr;

std::string NoDisplayLine() {
    const QByteArray x11 = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    // A variable set to an empty string counts as unset.
    if (x11.isEmpty() && wayland.isEmpty())
        return "нет дисплея: не задан ни DISPLAY, ни WAYLAND_DISPLAY, окно открыть негде";
    QByteArray displays;
    if (!wayland.isEmpty())
        displays += "WAYLAND_DISPLAY=" + wayland;
    if (!x11.isEmpty())
        displays += (displays.isEmpty() ? "" : ", ") + ("DISPLAY=" + x11);
    return "не удалось подключиться к дисплею (" + displays.toStdString() + "), окно открыть негде";
}

// Qt gives up on a platform it cannot start with a fatal message, and then
// aborts.
void WhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        mzcli::ErrorLine(kProgram, NoDisplayLine());
        // Ends the process before Qt can go on to abort; no destructors or atexit functions run,
        // and the messages in held are not printed.
        std::_Exit(kNoWindow);
    }
    held.push_back({type, context.category, text});
}

} // namespace

CommandLine ReadCommandLine(int argc, char* argv[]) {
    CommandLine line;
    line.qtArguments.push_back(argv[0]);
    // getopt_long sees only the program's own arguments.
    std::vector<char*> own = {argv[0]};
    int i = 1;
    // Qt's options are recognised only before "--", which itself goes into own so that getopt_long
    // stops there too. For "mzview -style fusion a.exe -- -reverse", qtArguments gets mzview,
    // -style, fusion and own gets mzview, a.exe, --, -reverse; the last is then a file name.
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const int qt = QtOption(argv[i]);
        if (qt == 0) {
            own.push_back(argv[i]);
            continue;
        }
        line.qtArguments.push_back(argv[i]);
        // The next argument is taken as the value whatever it looks like, even "--", which then
        // does not end the options. With nothing after it, the option goes to Qt alone.
        if (qt == 2 && i + 1 < argc)
            line.qtArguments.push_back(argv[++i]);
    }
    for (; i < argc; ++i)
        own.push_back(argv[i]);
    own.push_back(nullptr);
    line.qtArguments.push_back(nullptr);

    opterr = 0; // its messages are English; ours are said below
    optind = 0; // glibc: start afresh, also when read before
    const int count = static_cast<int>(own.size()) - 1;
    int result;
    // The first option or error settles the run, and later arguments are not looked at. By default
    // glibc moves file names behind the options as it goes, in own and not in argv, so they end up
    // from optind on.
    while ((result = getopt_long(count, own.data(), "h", kOptions, nullptr)) != -1) {
        switch (result) {
        case kHelp:
            line.exitStatus = mzcli::PrintText(kProgram, kUsage);
            return line;
        case kVersion:
            line.exitStatus = mzcli::PrintText(kProgram, mzcli::VersionText(kProgram));
            return line;
        default:
            line.exitStatus = OptionError(own[optind - 1]);
            return line;
        }
    }
    for (int name = optind; name < count; ++name)
        line.files.emplace_back(own[name]);
    return line;
}

std::string AbsoluteName(const std::string& name) {
    if (name.empty() || name[0] == '/')
        return name;
    std::string folder(4096, '\0');
    // ERANGE means the path and its closing null did not fit: the buffer doubles, 4096 to 8192,
    // and the call is repeated.
    while (!::getcwd(folder.data(), folder.size())) {
        if (errno != ERANGE)
            return name; // no working folder to name: the name as given
        folder.resize(folder.size() * 2);
    }
    folder.resize(std::strlen(folder.c_str()));
    // Joined as text, with no ".." or links resolved. In the root folder the slash is already
    // there, so a.exe becomes /a.exe.
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

std::unique_ptr<QApplication> StartApplication(int& argc, char** argv) {
    passOn = qInstallMessageHandler(WhileStarting);
    auto application = std::make_unique<QApplication>(argc, argv);
    // Put back before the replay, or a message logged during it would be added to held while the
    // loop walks it.
    qInstallMessageHandler(passOn);
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        if (passOn)
            passOn(message.type, context, message.text);
        else
            qt_message_output(message.type, context, message.text);
    }
    held.clear();
    return application;
}

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QApplication;

// The command line, read before Qt starts, so that --help and --version work
// without a display: the program's own options as mzdump takes them, Qt's
// own options (-platform, -style, …) set aside for Qt, and the file names.
struct CommandLine {
    std::optional<int> exitStatus;  // the run ends here: help, version or a usage error
    std::vector<std::string> files; // as given, byte for byte
    std::vector<char*> qtArguments; // the program's name and Qt's options, for Qt
};

CommandLine ReadCommandLine(int argc, char* argv[]);

// A file named on the command line as a drop of it names it: relative names
// are taken from the working folder.
std::string AbsoluteName(const std::string& name);

// Qt's application over `arguments`; where no display can be reached, one
// line says so on standard error and the program ends with status 1 (Qt
// itself would abort, in English). Qt's notices while it starts are passed on
// once it has started.
std::unique_ptr<QApplication> StartApplication(int& argc, char** argv);

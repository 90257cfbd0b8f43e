/*
 * Rebuilds argv in UTF-8 from the system's wide command line, held in function statics that
 * outlive the call. If the split fails, argc and argv stay untouched.
 */
#include "Arguments_windows.h"

#include "WindowsSystem.h"

#include <windows.h>

#include <shellapi.h>
#include <string>
#include <vector>

namespace mzcli {

void Utf8Arguments(int& argc, char**& argv) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr)
        return;
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    arguments.clear();
    for (int i = 0; i < count; ++i)
        arguments.push_back(mz::windows::Utf8FromWide(wide[i]));
    ::LocalFree(wide);
    pointers.clear();
    // Pointers are taken once every string is in place, since a growing vector may move them.
    for (std::string& argument : arguments)
        pointers.push_back(&argument[0]);
    pointers.push_back(nullptr);
    argc = count;
    argv = pointers.data();
}

} // namespace mzcli

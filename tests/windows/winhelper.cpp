// What the Windows suite needs a Windows program for, under wine:
//   winhelper sleep SECONDS         a running program (run as a copy of itself)
//   winhelper hold FILE SECONDS     FILE held open without sharing
//   winhelper surrogate PROGRAM...  PROGRAM run with its arguments and one more
//                                   name holding an unpaired surrogate, which
//                                   no command line from Linux can carry
// "ready" on standard output says that the program is running or the file
// held; the first two end after SECONDS at most.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

int Ready() {
    std::puts("ready");
    std::fflush(stdout);
    return 0;
}

DWORD Milliseconds(const wchar_t* seconds) {
    return static_cast<DWORD>(std::wcstoul(seconds, nullptr, 10) * 1000);
}

// A command-line argument quoted the way CommandLineToArgvW reads it back.
std::wstring Quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

int RunWithSurrogate(int argc, wchar_t** argv) {
    std::wstring line;
    for (int i = 2; i < argc; ++i)
        line += Quoted(argv[i]) + L" ";
    line += Quoted(std::wstring(L"x") + wchar_t(0xD800) + L"y.exe");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process))
        return 125;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 125;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"sleep" && argc == 3) {
        Ready();
        Sleep(Milliseconds(argv[2]));
        return 0;
    }
    if (command == L"hold" && argc == 4) {
        const HANDLE file =
            CreateFileW(argv[2], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return 1;
        Ready();
        Sleep(Milliseconds(argv[3]));
        CloseHandle(file);
        return 0;
    }
    if (command == L"surrogate" && argc >= 3)
        return RunWithSurrogate(argc, argv);
    std::fputs("winhelper: sleep SECONDS | hold FILE SECONDS | surrogate PROGRAM...\n", stderr);
    return 2;
}

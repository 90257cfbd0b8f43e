// The command line's calls to Windows. Output goes out as the same UTF-8
// bytes as on Linux to files and pipes; on a console, whose code page would
// garble them (and SetConsoleOutputCP helps standard output only), each write
// is whole lines of wide text. Lists of names are read as bytes, with no
// CR/LF translation. Errors are Linux's numbers, as the file layer's are.

#include "System.h"
#include "WindowsSystem.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <string>

#include "LinuxErrorNumbers.h"

namespace mzcli {

namespace {

HANDLE StreamHandle(Stream stream) {
    return ::GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool IsConsole(HANDLE handle) {
    DWORD mode;
    return ::GetConsoleMode(handle, &mode) != 0;
}

// UTF-8 as UTF-16 for the console; a byte that belongs to no well-formed
// sequence (a name from a list) shows as U+FFFD.
std::wstring ConsoleText(std::string_view data) {
    std::wstring wide;
    const int size = static_cast<int>(data.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, data.data(), size, nullptr, 0);
    if (length <= 0)
        return wide;
    wide.resize(static_cast<std::size_t>(length));
    ::MultiByteToWideChar(CP_UTF8, 0, data.data(), size, &wide[0], length);
    return wide;
}

int WriteConsole(HANDLE handle, std::string_view data) {
    const std::wstring wide = ConsoleText(data);
    const wchar_t* next = wide.data();
    std::size_t left = wide.size();
    while (left > 0) {
        const DWORD chunk = left > 16384 ? 16384 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!::WriteConsoleW(handle, next, chunk, &written, nullptr))
            return mz::windows::ErrorNumber(::GetLastError());
        next += written;
        left -= written;
    }
    return 0;
}

HANDLE ListHandle(int handle) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(handle));
}

} // namespace

Sink StandardOutputSink() {
    const HANDLE out = StreamHandle(Stream::Out);
    if (IsConsole(out))
        return Sink::Terminal;
    if (::GetFileType(out) == FILE_TYPE_PIPE)
        return Sink::Pipe;
    return Sink::Other;
}

// The size of the buffer Windows gives a pipe unless asked otherwise.
std::size_t AtomicPipeWrite() {
    return 4096;
}

int WriteAll(Stream stream, std::string_view data) {
    const HANDLE handle = StreamHandle(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return EBADF;
    if (IsConsole(handle))
        return WriteConsole(handle, data);
    while (!data.empty()) {
        const DWORD chunk = data.size() > MAXDWORD ? MAXDWORD : static_cast<DWORD>(data.size());
        DWORD written = 0;
        if (!::WriteFile(handle, data.data(), chunk, &written, nullptr))
            return mz::windows::ErrorNumber(::GetLastError());
        data.remove_prefix(written);
    }
    return 0;
}

int OpenList(const std::string& name, int& error) {
    if (name == "-")
        return 0;
    std::wstring wide;
    if (!mz::windows::WideFromUtf8(name, wide)) {
        error = EILSEQ;
        return -1;
    }
    const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = mz::windows::ErrorNumber(::GetLastError());
        return -1;
    }
    const int handle = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (handle < 0) {
        ::CloseHandle(file);
        error = EMFILE;
    }
    return handle;
}

long ReadList(int handle, char* buffer, std::size_t size, int& error) {
    const DWORD wanted = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!::ReadFile(ListHandle(handle), buffer, wanted, &got, nullptr)) {
        const DWORD code = ::GetLastError();
        // The writing end of a pipe was closed: the end of the list.
        if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF)
            return 0;
        error = mz::windows::ErrorNumber(code);
        return -1;
    }
    return static_cast<long>(got);
}

bool ListReady(int handle) {
    const HANDLE list = ListHandle(handle);
    switch (::GetFileType(list)) {
    case FILE_TYPE_DISK:
        return true;
    case FILE_TYPE_PIPE: {
        DWORD available = 0;
        // A failure, too, is an answer ReadList gives at once.
        return !::PeekNamedPipe(list, nullptr, 0, nullptr, &available, nullptr) || available > 0;
    }
    default:
        return false;
    }
}

void CloseList(int handle) {
    if (handle != 0)
        ::_close(handle);
}

} // namespace mzcli

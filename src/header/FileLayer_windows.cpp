// The file layer on Windows. The reader opens the way the program always did
// there, for reading and writing (Windows copies nothing on such an open),
// sharing reading, writing and deleting, so that while it holds the file for
// those microseconds only programs that deny sharing themselves are refused.
// A running program's file, and one another program holds without sharing,
// give a sharing violation and are refused as in use. Errors are reported by
// Linux's numbers (LinuxErrorNumbers.h).

#include "FileLayer.h"
#include "WindowsSystem.h"

#include <windows.h>

#include <cwctype>
#include <optional>
#include <string_view>

#include "LinuxErrorNumbers.h"

namespace mz {

namespace {

constexpr std::size_t kLongestName = 4096;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct Handle {
    HANDLE value = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE handle) : value(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Close(); }
    bool Open() const { return value != INVALID_HANDLE_VALUE; }
    // False, with the system's error left for the caller, when closing failed.
    bool Close() {
        if (!Open())
            return true;
        const HANDLE handle = value;
        value = INVALID_HANDLE_VALUE;
        return ::CloseHandle(handle) != 0;
    }
};

Cause LastError() {
    return Cause{windows::ErrorNumber(::GetLastError())};
}

Cause RuleCause(Rule rule) {
    switch (rule) {
    case Rule::NoWriteBit:
        return Cause{EACCES, rule};
    case Rule::Directory:
        return Cause{EISDIR, rule};
    case Rule::NamedPipe:
        return Cause{ESPIPE, rule};
    case Rule::Socket:
        return Cause{ENXIO, rule};
    case Rule::CharacterDevice:
        return Cause{ENOTBLK, rule};
    default:
        return Cause{0, rule};
    }
}

bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towupper(a[i]) != std::towupper(b[i]))
            return false;
    return true;
}

std::wstring_view LastComponent(std::wstring_view path) {
    const std::size_t slash = path.find_last_of(L"\\/:");
    return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

// Which names stand for a device rather than a file, in the system's own
// judgement (NUL, CON, COM1, "nul.txt" and "C:\dir\aux" where the system
// still treats those so); the console's own two names besides; and the
// named-pipe folder, where even a probe would connect to a pipe's server.
std::optional<Rule> DeviceRule(const std::wstring& path) {
    using IsDosDeviceName = ULONG(WINAPI*)(PCWSTR);
    static const auto isDosDeviceName = reinterpret_cast<IsDosDeviceName>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlIsDosDeviceName_U")));
    if (isDosDeviceName && isDosDeviceName(path.c_str()) != 0)
        return Rule::CharacterDevice;
    const std::wstring_view name = LastComponent(path);
    if (EqualIgnoringCase(name, L"CONIN$") || EqualIgnoringCase(name, L"CONOUT$"))
        return Rule::CharacterDevice;
    const std::wstring_view view(path);
    for (const std::wstring_view prefix : {L"\\\\.\\pipe\\", L"\\\\?\\pipe\\", L"//./pipe/"})
        if (view.size() >= prefix.size() &&
            EqualIgnoringCase(view.substr(0, prefix.size()), prefix))
            return Rule::NamedPipe;
    return std::nullopt;
}

bool StartsWith(std::wstring_view text, std::wstring_view start) {
    return text.substr(0, start.size()) == start;
}

// The name to open. A full path of MAX_PATH characters or more opens only in
// its \\?\ form whatever the system's long-path setting; that form is made
// as Windows would resolve the name itself (GetFullPathNameW: the current
// folder, "." and "..", "/" read as a backslash). Shorter ones go as given.
std::wstring SystemName(const std::wstring& wide) {
    if (StartsWith(wide, L"\\\\?\\"))
        return wide;
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size <= MAX_PATH)
        return wide;
    std::wstring full(size, L'\0');
    full.resize(::GetFullPathNameW(wide.c_str(), size, &full[0], nullptr));
    if (full.size() < MAX_PATH || StartsWith(full, L"\\\\.\\"))
        return wide;
    if (StartsWith(full, L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// Opens `path` for reading and writing under the reader's rules, or says why
// not. The kind and the attributes are taken from a handle that has no access
// to the file's data (so it conflicts with no one's sharing, and opens no
// device for use), and the file then opened is that very handle's, reopened.
bool OpenForReadWrite(const std::string& path, Handle& file, Cause& cause) {
    // Linux's bound on a name (PATH_MAX), so that both systems refuse the
    // same names; Windows's own, in UTF-16 units, is looser.
    if (path.size() >= kLongestName) {
        cause = Cause{ENAMETOOLONG};
        return false;
    }
    std::wstring wide;
    if (!windows::WideFromUtf8(path, wide)) {
        cause = Cause{EILSEQ};
        return false;
    }
    if (const std::optional<Rule> rule = DeviceRule(wide)) {
        cause = RuleCause(*rule);
        return false;
    }
    // Backup semantics so that a folder opens too and can be named as one.
    Handle probe(::CreateFileW(SystemName(wide).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!probe.Open()) {
        cause = LastError();
        return false;
    }
    switch (::GetFileType(probe.value)) {
    case FILE_TYPE_DISK:
        break;
    case FILE_TYPE_PIPE:
        cause = RuleCause(Rule::NamedPipe);
        return false;
    default:
        cause = RuleCause(Rule::CharacterDevice);
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(probe.value, &information)) {
        cause = LastError();
        return false;
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        cause = RuleCause(Rule::Directory);
        return false;
    }
    // Refused explicitly: an administrator (and root under wine) would be let
    // through the read-write open of a read-only file.
    if (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        cause = RuleCause(Rule::NoWriteBit);
        return false;
    }
    file.value = ::ReOpenFile(probe.value, GENERIC_READ | GENERIC_WRITE, kShareAll, 0);
    if (!file.Open()) {
        cause = LastError();
        return false;
    }
    return true;
}

} // namespace

HeadBytes ReadFileHead(const std::string& path, unsigned char* buffer, std::size_t capacity) {
    HeadBytes head;
    Handle file;
    Cause cause;
    if (!OpenForReadWrite(path, file, cause)) {
        head.failure = Failure{Stage::Open, cause};
        return head;
    }
    const DWORD wanted = capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity);
    DWORD got = 0;
    if (!::ReadFile(file.value, buffer, wanted, &got, nullptr) &&
        ::GetLastError() != ERROR_HANDLE_EOF) {
        head.failure = Failure{Stage::Read, LastError()};
        return head;
    }
    head.size = got;
    return head;
}

FileLength MeasureFileLength(const std::string& path) {
    FileLength length;
    Handle file;
    Cause cause;
    if (!OpenForReadWrite(path, file, cause)) {
        length.failure = cause;
        return length;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.value, &size)) {
        length.failure = LastError();
        return length;
    }
    if (!file.Close()) {
        length.failure = LastError();
        return length;
    }
    length.bytes = static_cast<std::int64_t>(size.QuadPart);
    return length;
}

} // namespace mz

// Preloaded (LD_PRELOAD) into a real mzdump to make one open of one name
// fail, as when a file vanishes between the reading of its header and the
// measuring of its length:
//   MZ_FAIL_OPEN=PATH MZ_FAIL_OPEN_AT=N MZ_FAIL_OPEN_ERRNO=E
// fails the Nth open that names PATH (counted from 1) with errno E. Without
// MZ_FAIL_OPEN_AT it fails nothing and, at exit, writes "open_fault: COUNT"
// on standard error, so that a test can learn how many opens come first.

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>

namespace {

int opens = 0;

// True when this open must fail; counts the opens of the watched name.
bool Fails(const char* path) {
    static const char* const watched = std::getenv("MZ_FAIL_OPEN");
    static const char* const at = std::getenv("MZ_FAIL_OPEN_AT");
    if (!watched || !path || std::strcmp(path, watched) != 0)
        return false;
    ++opens;
    if (!at || std::atoi(at) != opens)
        return false;
    const char* error = std::getenv("MZ_FAIL_OPEN_ERRNO");
    errno = error ? std::atoi(error) : ENOENT;
    return true;
}

struct Report {
    ~Report() {
        if (std::getenv("MZ_FAIL_OPEN") && !std::getenv("MZ_FAIL_OPEN_AT"))
            std::fprintf(stderr, "open_fault: %d\n", opens);
    }
} report;

template <typename Function> Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

mode_t ModeArgument(int flags, va_list arguments) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    if (Fails(path))
        return -1;
    static const auto real = Next<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    if (Fails(path))
        return -1;
    static const auto real = Next<int (*)(const char*, int, ...)>("open64");
    return real(path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    if (Fails(path))
        return -1;
    static const auto real = Next<int (*)(int, const char*, int, ...)>("openat");
    return real(directory, path, flags, mode);
}

int openat64(int directory, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    if (Fails(path))
        return -1;
    static const auto real = Next<int (*)(int, const char*, int, ...)>("openat64");
    return real(directory, path, flags, mode);
}

// What a build with _FORTIFY_SOURCE calls instead of the two-argument forms.
int __open_2(const char* path, int flags) {
    if (Fails(path))
        return -1;
    static const auto real = Next<int (*)(const char*, int)>("__open_2");
    return real(path, flags);
}

int __open64_2(const char* path, int flags) {
    if (Fails(path))
        return -1;
    static const auto real = Next<int (*)(const char*, int)>("__open64_2");
    return real(path, flags);
}

int __openat_2(int directory, const char* path, int flags) {
    if (Fails(path))
        return -1;
    static const auto real = Next<int (*)(int, const char*, int)>("__openat_2");
    return real(directory, path, flags);
}

int __openat64_2(int directory, const char* path, int flags) {
    if (Fails(path))
        return -1;
    static const auto real = Next<int (*)(int, const char*, int)>("__openat64_2");
    return real(directory, path, flags);
}

} // extern "C"

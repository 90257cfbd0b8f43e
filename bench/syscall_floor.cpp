// The least a header inspector that never opens for writing must do per
// file, as one process over many files: reach the file through an O_PATH
// probe, check its kind and attributes and whether this process could write
// it (the access check, and the running programs, looked up once a second at
// most), reopen that very inode read-only through /proc/self/fd, read 64
// bytes, close; and where the three verdict fields ask for the length, the
// same again with the size instead of the read. One short line per file goes
// to standard output so that the benchmark can check that every file was
// done.
//   syscall_floor FILE...

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::uint16_t Word(const unsigned char* bytes, int offset) {
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

bool NeedsLength(const unsigned char* header) {
    const auto lfanew =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(Word(header, 60)) |
                                  static_cast<std::uint32_t>(Word(header, 62)) << 16);
    return Word(header, 0) == 0x5A4D && Word(header, 24) >= 0x40 && lfanew >= 0x40;
}

// The executables of the visible processes, taken again once a second;
// asked, as the reader asks, only for a file with an execute bit.
std::vector<std::pair<dev_t, ino_t>> programs;
std::int64_t taken = -1;

bool Running(const struct stat& status) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    const std::int64_t at = std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    if (taken < 0 || at - taken >= 1000000000) {
        programs.clear();
        const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* entries = proc >= 0 ? fdopendir(proc) : nullptr;
        while (const dirent* entry = entries ? readdir(entries) : nullptr) {
            if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
                continue;
            char name[sizeof entry->d_name + 8];
            std::snprintf(name, sizeof name, "%s/exe", entry->d_name);
            struct stat program {};
            if (fstatat(proc, name, &program, 0) == 0)
                programs.emplace_back(program.st_dev, program.st_ino);
        }
        if (entries)
            closedir(entries);
        std::sort(programs.begin(), programs.end());
        taken = at;
    }
    return std::binary_search(programs.begin(), programs.end(),
                              std::make_pair(status.st_dev, status.st_ino));
}

// Probe, kind, write checks, read-only reopen of the probed inode. -1 when
// any of it fails or refuses.
int OpenChecked(const char* path, int folder, uid_t user, struct stat& status) {
    const int probe = open(path, O_PATH | O_CLOEXEC);
    if (probe < 0)
        return -1;
    int fd = -1;
    // statx, as the reader asks it: the kind and the attributes at once.
    struct statx extended {};
    const bool described =
        statx(probe, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS, &extended) == 0;
    status.st_dev = makedev(extended.stx_dev_major, extended.stx_dev_minor);
    status.st_ino = extended.stx_ino;
    status.st_mode = extended.stx_mode;
    status.st_uid = extended.stx_uid;
    status.st_size = static_cast<off_t>(extended.stx_size);
    if (described && S_ISREG(status.st_mode) &&
        (extended.stx_attributes & (STATX_ATTR_APPEND | STATX_ATTR_VERITY)) == 0 &&
        (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
        faccessat(probe, "", W_OK, AT_EACCESS | AT_EMPTY_PATH) == 0 &&
        ((status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0 || !Running(status))) {
        char name[16] = {};
        std::to_chars(name, name + sizeof name - 1, probe);
        // O_NOATIME where the kernel grants it: the owner's own or root's.
        const bool keepTime = user == 0 || user == status.st_uid;
        fd = openat(folder, name,
                    O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (keepTime ? O_NOATIME : 0));
    }
    close(probe);
    return fd;
}

} // namespace

int main(int argc, char* argv[]) {
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    const int folder = open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
    const uid_t user = geteuid();
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        unsigned char header[64] = {};
        struct stat status {};
        int fd = OpenChecked(argv[i], folder, user, status);
        if (fd < 0 || read(fd, header, sizeof header) < 0) {
            ++failed;
            if (fd >= 0)
                close(fd);
            continue;
        }
        close(fd);
        long long length = -1;
        if (NeedsLength(header)) {
            fd = OpenChecked(argv[i], folder, user, status);
            if (fd < 0) {
                ++failed;
                continue;
            }
            close(fd);
            length = status.st_size;
        }
        std::printf("%lld\n", length);
    }
    if (std::fflush(stdout) != 0)
        return 1;
    return failed == 0 ? 0 : 1;
}

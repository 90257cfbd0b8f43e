// The least a header inspector must do per file, as one process over many
// files: open, read 64 bytes, close; and where the three verdict fields ask
// for the length, open, size, close. One short line per file goes to standard
// output so that the benchmark can check that every file was done.
//   syscall_floor FILE...

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

} // namespace

int main(int argc, char* argv[]) {
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        unsigned char header[64] = {};
        int fd = ::open(argv[i], O_RDWR);
        if (fd < 0 || ::read(fd, header, sizeof header) < 0) {
            ++failed;
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        ::close(fd);
        long long length = -1;
        if (NeedsLength(header)) {
            struct stat status;
            fd = ::open(argv[i], O_RDWR);
            if (fd < 0 || ::fstat(fd, &status) != 0) {
                ++failed;
                if (fd >= 0)
                    ::close(fd);
                continue;
            }
            ::close(fd);
            length = status.st_size;
        }
        std::printf("%lld\n", length);
    }
    if (std::fflush(stdout) != 0)
        return 1;
    return failed == 0 ? 0 : 1;
}

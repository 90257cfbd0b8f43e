// The header core on one file in the page cache, beside the bare system calls
// that the same work needs.

#include "Inspection.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr off_t kSampleSize = 4096;

std::string SamplePath() {
    static const std::string path = [] {
        char name[] = "/tmp/mzview-bench-XXXXXX";
        const int fd = mkstemp(name);
        unsigned char header[64] = {'M', 'Z'};
        header[24] = 0x40; // e_lfarlc
        header[60] = 0x80; // e_lfanew
        if (fd < 0 || write(fd, header, sizeof header) != sizeof header ||
            ftruncate(fd, kSampleSize) != 0)
            std::abort();
        close(fd);
        std::atexit([] { unlink(SamplePath().c_str()); });
        return std::string(name);
    }();
    return path;
}

// open, read 64 bytes, close; open, size, close.
void BareSystemCalls(benchmark::State& state) {
    const std::string path = SamplePath();
    unsigned char buffer[64];
    long failures = 0;
    for (auto _ : state) {
        int fd = open(path.c_str(), O_RDONLY);
        failures += read(fd, buffer, sizeof buffer) != sizeof buffer;
        close(fd);
        fd = open(path.c_str(), O_RDONLY);
        failures += lseek(fd, 0, SEEK_END) != kSampleSize;
        close(fd);
    }
    if (failures != 0)
        state.SkipWithError("a system call failed");
}
BENCHMARK(BareSystemCalls);

// The same work as the core must do it so that no FIFO, socket or device is
// ever opened and nothing is opened for writing: reach the file through
// O_PATH, check its kind and whether it could be written, reopen that very
// inode read-only through /proc/self/fd. The running programs are looked up
// once a second, so one file in the page cache pays nothing for them here.
// The floor for any reader that keeps those promises.
int ReopenChecked(const std::string& path, int folder, struct stat& status) {
    const int probe = open(path.c_str(), O_PATH | O_CLOEXEC);
    struct statx extended {};
    statx(probe, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS, &extended);
    status.st_size = static_cast<off_t>(extended.stx_size);
    int fd = -1;
    if (faccessat(probe, "", W_OK, AT_EACCESS | AT_EMPTY_PATH) == 0) {
        const std::string name = std::to_string(probe);
        fd = openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOATIME | O_CLOEXEC);
    }
    close(probe);
    return fd;
}

void CheckedSystemCalls(benchmark::State& state) {
    const std::string path = SamplePath();
    const int folder = open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
    unsigned char buffer[64];
    struct stat status {};
    long failures = 0;
    for (auto _ : state) {
        int fd = ReopenChecked(path, folder, status);
        failures += read(fd, buffer, sizeof buffer) != sizeof buffer;
        close(fd);
        fd = ReopenChecked(path, folder, status);
        failures += fd < 0 || status.st_size != kSampleSize;
        close(fd);
    }
    close(folder);
    if (failures != 0)
        state.SkipWithError("a system call failed");
}
BENCHMARK(CheckedSystemCalls);

void ReadDosHeaderAndReport(benchmark::State& state) {
    const std::string path = SamplePath();
    mz::VectorLines lines;
    long failures = 0;
    for (auto _ : state) {
        lines.lines.clear();
        const mz::Inspection inspection = mz::InspectPath(path);
        mz::AppendReport(inspection, lines);
        failures += inspection.refusal.has_value() || lines.lines.size() != 23 + 2;
    }
    if (failures != 0)
        state.SkipWithError("the sample did not give a full report");
}
BENCHMARK(ReadDosHeaderAndReport);

} // namespace

BENCHMARK_MAIN();

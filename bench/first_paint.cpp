// Time from starting the program to the first paint of its window.
//
//   first_paint [runs]       starts itself `runs` times and prints the figures
//
// Each child runs the program's own start-up and reports, on its standard
// output, the monotonic clock at the window's first paint event.

#include "FirstPaint.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Measures start-up from outside the measured process. The parent reads the clock, spawns this
// same program with --child and reads back through a pipe the clock value the child printed at its
// first paint. The two can be subtracted because CLOCK_MONOTONIC is one clock for all processes on
// the system. Runs go one after another, and a failed one ends the benchmark without figures.
extern char** environ;

namespace {

long long NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

int Child(int argc, char** argv) {
    return bench::RunToFirstPaint(argc, argv, true, [] {
        std::printf("%lld\n", NowNs());
        std::fflush(stdout);
    });
}

long long RunOnce(const char* self) {
    int out[2];
    if (pipe(out) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char child[] = "--child";
    char* args[] = {const_cast<char*>(self), child, nullptr};
    pid_t pid;
    // Taken before the spawn, so process creation and library loading count too.
    const long long start = NowNs();
    if (posix_spawn(&pid, self, &actions, nullptr, args, environ) != 0)
        std::exit(1);
    // With the parent's write end still open, read would never see end of file if the child died
    // silently.
    close(out[1]);
    // Zero-filled and read one byte short, so atoll finds a terminator.
    char text[64] = {};
    const ssize_t got = read(out[0], text, sizeof text - 1);
    close(out[0]);
    int status = 0;
    const bool exited =
        waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (got <= 0 || !exited)
        return -1;
    return std::atoll(text) - start;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return Child(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const long long ns = RunOnce("/proc/self/exe");
        if (ns < 0) {
            std::fprintf(stderr, "a child failed or reported no paint\n");
            return 1;
        }
        ms.push_back(ns / 1e6);
    }
    // Sorting puts the minimum first and the maximum last; with 20 runs the median is ms[10], the
    // upper middle value.
    std::sort(ms.begin(), ms.end());
    std::printf("start to first paint over %d runs (platform %s): min %.1f ms, median %.1f ms, "
                "max %.1f ms\n",
                runs, std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "default",
                ms.front(), ms[ms.size() / 2], ms.back());
    return 0;
}

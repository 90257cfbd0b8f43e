// Start-up cost of the window against a window with the same widgets and
// nothing else (no translations, no icon, no font substitutes).
//
//   startup [runs]       starts each variant `runs` times, interleaved, and
//                        prints CPU time (user + system) and peak memory
//
// Each child runs one variant up to the window's first paint and exits; the
// figures come from wait4(), and a run counts only if its child exited with 0
// after reporting the paint.

#include "FirstPaint.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const char kPainted[] = "painted\n";

int Child(int argc, char** argv, bool withExtras) {
    return bench::RunToFirstPaint(argc, argv, withExtras, [] {
        std::fputs(kPainted, stdout);
        std::fflush(stdout);
    });
}

struct Run {
    double cpuMs = 0;
    long maxRssKiB = 0;
};

// One child of `variant`; false unless it exited with 0 after its paint.
bool RunOnce(const char* variant, Run& run) {
    int out[2];
    if (pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char self[] = "/proc/self/exe";
    char* args[] = {self, const_cast<char*>(variant), nullptr};
    pid_t pid;
    const bool spawned = posix_spawn(&pid, self, &actions, nullptr, args, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string said;
    char buffer[64];
    ssize_t got;
    while (spawned && (got = read(out[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, size_t(got));
    close(out[0]);
    if (!spawned)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    run.maxRssKiB = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && said == kPainted;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--window") == 0)
        return Child(argc, argv, true);
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0)
        return Child(argc, argv, false);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 40;
    std::vector<double> cpu[2], rss[2];
    const char* variants[2] = {"--bare", "--window"};
    for (int i = 0; i < runs; ++i) {
        for (int v = 0; v < 2; ++v) {
            Run run;
            if (!RunOnce(variants[v], run)) {
                std::fprintf(stderr, "a %s child failed or reported no paint\n", variants[v] + 2);
                return 1;
            }
            cpu[v].push_back(run.cpuMs);
            rss[v].push_back(double(run.maxRssKiB));
        }
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("start-up to first paint, median of %d runs each (platform %s):\n", runs,
                platform ? platform : "default");
    std::printf("  same widgets, nothing else: CPU %.1f ms, peak memory %.0f KiB\n", Median(cpu[0]),
                Median(rss[0]));
    std::printf("  the window as it starts:    CPU %.1f ms, peak memory %.0f KiB\n", Median(cpu[1]),
                Median(rss[1]));
    std::printf("  ratio of CPU %.2fx, extra memory %+.0f KiB\n", Median(cpu[1]) / Median(cpu[0]),
                Median(rss[1]) - Median(rss[0]));
    return 0;
}

// SPDX-License-Identifier: MIT
// The launcher's start against posix_spawn doing the same child steps (a new session, default
// handlers, an empty mask, descriptors from 3 closed, the working directory), with the host
// holding 0, 256 MiB, 1 GiB and 4 GiB of touched memory. Both calls return once the program
// runs (each waits for the exec of its vfork-like child), so each time runs from the call to
// the program's execve. Beside them send_pending, a host's start of the program at its normal
// start, from the call until the program of its double fork runs and the first child is reaped.
// Prints a Markdown table of medians with min and max.
//
//   launcher_benchmark [RUNS] [PROGRAM]     (default 60 runs of /bin/true)
#include "crashreporter_launcher.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Summary
{
    double median, min, max;
};

Summary summarise(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    return {median, times.front(), times.back()};
}

// Memory the host holds, every page written so that it is really mapped.
class HostMemory
{
public:
    explicit HostMemory(size_t bytes) : bytes_(bytes)
    {
        if (bytes_ == 0)
            return;
        memory_ =
            ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory_ == MAP_FAILED) {
            std::perror("mmap");
            std::exit(1);
        }
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        for (size_t at = 0; at < bytes_; at += page)
            static_cast<volatile char *>(memory_)[at] = 1;
    }
    ~HostMemory()
    {
        if (memory_)
            ::munmap(memory_, bytes_);
    }

private:
    size_t bytes_;
    void *memory_ = nullptr;
};

// How long a launcher call takes; one that fails ends the benchmark.
template <typename Call> double timeCall(const char *name, Call call)
{
    const Clock::time_point start = Clock::now();
    const crashreporter_launch_status status = call();
    const double time = millisecondsSince(start);
    if (status != CRASHREPORTER_LAUNCH_OK) {
        std::fprintf(stderr, "%s: %s\n", name, crashreporter_launch_status_text(status));
        std::exit(1);
    }
    return time;
}

double launcherStart(crashreporter_launcher *launcher)
{
    const double time = timeCall("start", [&] { return crashreporter_launcher_start(launcher); });
    crashreporter_launcher_wait(launcher, nullptr);
    return time;
}

double spawnStart(const char *program, char *const *argv)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawn_file_actions_addchdir_np(&actions, "/tmp");

    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    const int failed = ::posix_spawn(&pid, program, &actions, &attributes, argv, environ);
    const double time = millisecondsSince(start);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed) {
        std::fprintf(stderr, "posix_spawn: error %d\n", failed);
        std::exit(1);
    }
    int status;
    ::waitpid(pid, &status, 0);
    return time;
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 60;
    const std::string program = argc > 2 ? argv[2] : "/bin/true";

    const char *const arguments[] = {"Orvane", "2.4.1", "Linux", "en", "dumps", "crash-1", "", "0"};
    crashreporter_launch_setup setup = {};
    setup.reporter_path = program.c_str();
    setup.working_directory = "/tmp";
    setup.arguments = arguments;
    setup.argument_count = 8;
    crashreporter_launcher *launcher = nullptr;
    const crashreporter_launch_status prepared = crashreporter_launcher_prepare(&setup, &launcher);
    if (prepared != CRASHREPORTER_LAUNCH_OK) {
        std::fprintf(stderr, "prepare: %s\n", crashreporter_launch_status_text(prepared));
        return 1;
    }
    std::vector<char *> spawnArguments{const_cast<char *>(program.c_str())};
    for (const char *argument : arguments)
        spawnArguments.push_back(const_cast<char *>(argument));
    spawnArguments.push_back(nullptr);

    std::printf("| Host memory | launcher start: median (min–max) | posix_spawn: median "
                "(min–max) | Ratio | Target | Met | send_pending: median (min–max) |\n"
                "|---|---|---|---|---|---|---|\n");
    const struct
    {
        const char *name;
        size_t mebibytes;
    } sizes[] = {{"0", 0}, {"256 MiB", 256}, {"1 GiB", 1024}, {"4 GiB", 4096}};
    for (const auto &size : sizes) {
        const HostMemory memory(size.mebibytes << 20);
        std::vector<double> ours, spawned, sent;
        // Alternating which goes first, so that a change of the machine's load falls on both.
        for (int run = 0; run < runs; ++run) {
            if (run % 2) {
                ours.push_back(launcherStart(launcher));
                spawned.push_back(spawnStart(program.c_str(), spawnArguments.data()));
            } else {
                spawned.push_back(spawnStart(program.c_str(), spawnArguments.data()));
                ours.push_back(launcherStart(launcher));
            }
            sent.push_back(timeCall("send_pending",
                                    [&] { return crashreporter_launcher_send_pending(launcher); }));
        }
        const Summary a = summarise(ours);
        const Summary b = summarise(spawned);
        const Summary c = summarise(sent);
        const double ratio = a.median / b.median;
        std::printf(
            "| %s | %.3f ms (%.3f–%.3f) | %.3f ms (%.3f–%.3f) | %.2f | ratio ≤ 2.00 | %s | %.3f ms "
            "(%.3f–%.3f) |\n",
            size.name, a.median, a.min, a.max, b.median, b.min, b.max, ratio,
            ratio <= 2.0 ? "yes" : "**no**", c.median, c.min, c.max);
        std::fflush(stdout);
    }
    crashreporter_launcher_free(launcher);
    return 0;
}

// SPDX-License-Identifier: MIT
// The launcher as both platforms share it: the checks of a setup, the start-once claim, and
// the four operations that each OS's source provides.
#pragma once

#include "crashreporter_launcher.h"

#include <atomic>
#include <memory>
#include <string>

namespace launcher {

/// OK when the setup has all its text and six to eight arguments, else the reason.
crashreporter_launch_status checkSetup(const crashreporter_launch_setup *setup);

/// Where the dump directory and dump name sit among the reporter's arguments.
constexpr size_t dumpDirectoryArgument = 4;
constexpr size_t dumpNameArgument = 5;

/// The length of text, or limit + 1 when it is longer than limit; reads no further than that,
/// takes no lock and allocates nothing, so a crash handler may use it.
size_t boundedLength(const char *text, size_t limit) noexcept;

/// The dump directory and name a start puts in place of the prepared ones; null keeps one.
/// Each is at most CRASHREPORTER_LAUNCH_DUMP_TEXT_CAPACITY bytes long, checked before.
struct DumpTexts
{
    const char *directory;
    const char *name;
};

/// The report's sidecar for the setup's annotations and attachments as JSON text, empty for a
/// setup with neither, or the reason it cannot be one; may throw std::bad_alloc.
crashreporter_launch_status sidecarText(const crashreporter_launch_setup &setup, std::string &text);

/// Where a start writes the sidecar: the dump directory (taken from the working directory
/// when relative), the dump name and ".extra", written into out (room for
/// sidecarPathRoom(workingDirectory) characters) with its terminating zero. Allocates
/// nothing, so a crash handler may use it.
template <typename Char>
void joinSidecarPath(Char *out, const Char *workingDirectory, bool directoryIsRelative,
                     const Char *directory, const Char *name, Char separator) noexcept
{
    const auto append = [&out](const Char *text) {
        while (*text)
            *out++ = *text++;
    };
    static const Char suffix[] = {'.', 'e', 'x', 't', 'r', 'a', 0};
    if (directoryIsRelative) {
        append(workingDirectory);
        *out++ = separator;
    }
    append(directory);
    *out++ = separator;
    append(name);
    append(suffix);
    *out = 0;
}

/// The room joinSidecarPath needs with a working directory of that length and dump texts of
/// up to their capacity (or the prepared ones, when longer).
constexpr size_t sidecarPathRoom(size_t workingDirectory, size_t directory, size_t name)
{
    const size_t capacity = CRASHREPORTER_LAUNCH_DUMP_TEXT_CAPACITY;
    return workingDirectory + 1 + (directory > capacity ? directory : capacity) + 1 +
           (name > capacity ? name : capacity) + sizeof ".extra";
}

/// Lets one start run at a time and none while a started reporter was not waited for. It is a
/// lock-free atomic, so two threads that crash together start one reporter, and a signal
/// handler may use it.
class StartClaim
{
public:
    /// True when the caller may start now; it then owns the start until started() or failed().
    [[nodiscard]] bool claim() noexcept
    {
        State idle = State::Idle;
        return state.compare_exchange_strong(idle, State::Starting);
    }
    void started() noexcept { state = State::Started; }
    void failed() noexcept { state = State::Idle; }
    /// True from a successful start until the wait for it has ended.
    bool isStarted() const noexcept
    {
        const State now = state;
        return now == State::Started || now == State::Waiting;
    }
    /// True when the caller may wait: a start succeeded and nobody waits for it yet.
    [[nodiscard]] bool claimWait() noexcept
    {
        State started = State::Started;
        return state.compare_exchange_strong(started, State::Waiting);
    }
    void waited() noexcept { state = State::Idle; }
    void waitFailed() noexcept { state = State::Started; }

private:
    enum class State
    {
        Idle,
        Starting,
        Started,
        Waiting
    };
    std::atomic<State> state{State::Idle};
    static_assert(std::atomic<State>::is_always_lock_free,
                  "a signal handler needs a lock-free claim");
};

/// One OS's prepared start, defined in that OS's source.
struct Platform;
struct PlatformFree
{
    void operator()(Platform *platform) const noexcept;
};
using PlatformPointer = std::unique_ptr<Platform, PlatformFree>;

/// Converts and copies a checked setup into a new platform, or gives the reason it cannot;
/// may throw std::bad_alloc.
crashreporter_launch_status preparePlatform(const crashreporter_launch_setup &setup,
                                            PlatformPointer &platform);
/// Starts the reporter with the dump texts: OK with its process id, else the reason with the
/// system's error number. Runs after the crash, so it allocates
/// nothing (and on Linux is async-signal-safe).
crashreporter_launch_status startProcess(Platform &platform, const DumpTexts &dump, long &processId,
                                         int &osError) noexcept;
/// Writes text (a sidecarText) as the sidecar of the dump that a start with these dump texts
/// names, replacing an older one; one that cannot be written is left out, the start going on.
/// Runs after the crash, so it allocates nothing (and on Linux is async-signal-safe).
void writeSidecar(Platform &platform, const DumpTexts &dump, const std::string &text) noexcept;
/// Waits for the started reporter: OK with its exit code, EXIT_CODE_UNKNOWN once it has ended
/// unseen, else WAIT_FAILED with the error number.
crashreporter_launch_status waitProcess(Platform &platform, int &exitCode, int &osError) noexcept;

/// How many of the setup's arguments (product, version, OS, language) follow a request's option.
constexpr size_t requestArgumentCount = 4;

/// Starts the program with option and the first requestArgumentCount arguments and returns once
/// it runs, leaving nothing for the host to reap; may throw std::bad_alloc.
crashreporter_launch_status startDetached(const Platform &platform, const char *option);
/// Runs the program with option and the first requestArgumentCount arguments and waits at most
/// timeoutMilliseconds for it to end, stopping it then: OK for exit code 0; may throw
/// std::bad_alloc.
crashreporter_launch_status runToEnd(const Platform &platform, const char *option,
                                     int timeoutMilliseconds);

} // namespace launcher

struct crashreporter_launcher
{
    launcher::PlatformPointer platform;
    launcher::StartClaim claim;
    std::string sidecar; // the sidecar's JSON text, empty for none
    long processId = 0;
    int osError = 0;
};

// SPDX-License-Identifier: MIT
// A process that keeps one report in a pending store, for the tests that need a keeper of its
// own: one killed before a chosen step, one whose files may not grow, several at once.
//
//   pending_keeper FOLDER DUMP [--kill-before STEP] [--copy] [--companion FILE]
//                  [--file-limit BYTES] [--max-reports N] [--pid-file FILE]
//                  [--hold-window-lock]
//
// STEP is the number of a KeepStep; --copy refuses the rename, as between file systems.
// Exits 0 when the report was kept, 1 when the store could not take it, 2 when it was too
// large, 3 for bad arguments. --hold-window-lock keeps nothing: it takes the store's window lock
// and is killed holding it (exit 4 when the lock could not be taken).
#include "PendingStore.h"
#include "WindowLock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void dieAtOnce()
{
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 9);
#else
    std::raise(SIGKILL);
#endif
    std::_Exit(9);
}

[[nodiscard]] bool limitFileSize(unsigned long bytes)
{
#ifdef _WIN32
    (void)bytes;
    return false;
#else
    const rlimit limit{bytes, bytes};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
#endif
}

unsigned long processNumber()
{
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(::getpid());
#endif
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 3;
    int killBefore = -1;
    bool copy = false;
    std::string companion;
    StoreOptions options;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (option == "--copy") {
            copy = true;
        } else if (option == "--companion" && value) {
            companion = value;
            ++i;
        } else if (option == "--kill-before" && value) {
            killBefore = std::atoi(value);
            ++i;
        } else if (option == "--file-limit" && value) {
            if (!limitFileSize(std::strtoul(value, nullptr, 10)))
                return 3;
            ++i;
        } else if (option == "--max-reports" && value) {
            options.bounds.maxReports = std::strtoul(value, nullptr, 10);
            ++i;
        } else if (option == "--hold-window-lock") {
            const WindowLock lock(argv[1]);
            if (lock.state() != WindowLock::State::Held)
                return 4;
            dieAtOnce();
        } else if (option == "--pid-file" && value) {
            std::FILE *file = std::fopen(value, "w");
            if (!file || std::fprintf(file, "%lu\n", processNumber()) < 0 || std::fclose(file) != 0)
                return 3;
            return 0;
        } else {
            return 3;
        }
    }
    options.beforeStep = [&](KeepStep step) {
        if (static_cast<int>(step) == killBefore)
            dieAtOnce();
        return !(copy && step == KeepStep::RenameDump);
    };
    PendingRecord record;
    record.textFields = {{"comments_", "kept by " + std::to_string(processNumber())}};
    record.fileFieldName = "upload_file_minidump";
    record.fileName = argv[2];
    record.attempts = 1;
    record.firstAttempt = record.lastAttempt = currentUtcSeconds();
    record.lastFailure = "connect";
    PendingStore store(argv[1], options);
    const KeepOutcome outcome = store.keep(argv[2], record, companion);
    switch (outcome.result) {
    case KeepOutcome::Result::Kept:
        return 0;
    case KeepOutcome::Result::TooLarge:
        return 2;
    case KeepOutcome::Result::Failed:
        break;
    }
    std::fprintf(stderr, "not kept: %s\n", outcome.why.c_str());
    return 1;
}

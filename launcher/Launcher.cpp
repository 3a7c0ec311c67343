// SPDX-License-Identifier: MIT
#include "LauncherCore.h"

#include <initializer_list>
#include <new>

namespace launcher {

// Tests each pointer before anything reads through it: the setup, its two required paths, the
// argument array, then every element. The count is judged last, so nine arguments with a null
// among them give INVALID_SETUP, and nine valid ones give ARGUMENT_COUNT.
crashreporter_launch_status checkSetup(const crashreporter_launch_setup *setup)
{
    if (!setup || !setup->reporter_path || !setup->working_directory)
        return CRASHREPORTER_LAUNCH_INVALID_SETUP;
    // A null array with a count of zero passes here and is turned down by the count test below.
    if (setup->argument_count > 0 && !setup->arguments)
        return CRASHREPORTER_LAUNCH_INVALID_SETUP;
    for (size_t i = 0; i < setup->argument_count; ++i) {
        if (!setup->arguments[i])
            return CRASHREPORTER_LAUNCH_INVALID_SETUP;
    }
    if (setup->argument_count < 6 || setup->argument_count > 8)
        return CRASHREPORTER_LAUNCH_ARGUMENT_COUNT;
    return CRASHREPORTER_LAUNCH_OK;
}

// Reads at most limit + 1 characters, so text without a terminator cannot make it run on. A result
// of limit + 1 means "too long": with limit 4, "abcd" gives 4 and "abcdef" gives 5. The text must
// not be null.
size_t boundedLength(const char *text, size_t limit) noexcept
{
    size_t length = 0;
    while (length <= limit && text[length] != '\0')
        ++length;
    return length;
}

} // namespace launcher

extern "C" {

// Hands over a launcher only when every step succeeded; the caller then owns it and releases it
// with crashreporter_launcher_free. On failure *launcher is null, provided launcher itself was
// not.
crashreporter_launch_status crashreporter_launcher_prepare(const crashreporter_launch_setup *setup,
                                                           crashreporter_launcher **launcher)
{
    if (!launcher)
        return CRASHREPORTER_LAUNCH_INVALID_SETUP;
    *launcher = nullptr;
    crashreporter_launch_status status = launcher::checkSetup(setup);
    if (status != CRASHREPORTER_LAUNCH_OK)
        return status;
    // Callers of this C interface cannot catch a C++ exception, so running out of memory becomes a
    // status.
    try {
        auto made = std::make_unique<crashreporter_launcher>();
        status = launcher::sidecarText(*setup, made->sidecar);
        if (status == CRASHREPORTER_LAUNCH_OK)
            status = launcher::preparePlatform(*setup, made->platform);
        // Until this release the unique_ptr owns the launcher, so a failed step destroys what was
        // built so far.
        if (status == CRASHREPORTER_LAUNCH_OK)
            *launcher = made.release();
        return status;
    } catch (const std::bad_alloc &) {
        return CRASHREPORTER_LAUNCH_NO_MEMORY;
    }
}

crashreporter_launch_status crashreporter_launcher_start(crashreporter_launcher *launcher)
{
    return crashreporter_launcher_start_dump(launcher, nullptr, nullptr);
}

// Arguments are checked before the claim is taken, so a call refused for its texts does not use up
// the start. Once the claim succeeds, each path reports back through started() or failed().
crashreporter_launch_status crashreporter_launcher_start_dump(crashreporter_launcher *launcher,
                                                              const char *dump_directory,
                                                              const char *dump_name)
{
    if (!launcher)
        return CRASHREPORTER_LAUNCH_INVALID_SETUP;
    // Either text may be null and is then not measured. A length equal to the capacity is
    // accepted, one more is refused.
    for (const char *text : {dump_directory, dump_name}) {
        if (text && launcher::boundedLength(text, CRASHREPORTER_LAUNCH_DUMP_TEXT_CAPACITY) >
                        CRASHREPORTER_LAUNCH_DUMP_TEXT_CAPACITY)
            return CRASHREPORTER_LAUNCH_DUMP_TEXT_TOO_LONG;
    }
    if (!launcher->claim.claim())
        return CRASHREPORTER_LAUNCH_ALREADY_STARTED;
    // Before the reporter runs, so that it finds the sidecar whenever it looks.
    if (!launcher->sidecar.empty())
        launcher::writeSidecar(*launcher->platform, {dump_directory, dump_name}, launcher->sidecar);
    const crashreporter_launch_status status = launcher::startProcess(
        *launcher->platform, {dump_directory, dump_name}, launcher->processId, launcher->osError);
    if (status == CRASHREPORTER_LAUNCH_OK)
        launcher->claim.started();
    else
        launcher->claim.failed();
    return status;
}

// Needs a claim of its own, and settles it with waitFailed() for WAIT_FAILED or waited() for any
// other status, OK or not.
crashreporter_launch_status crashreporter_launcher_wait(crashreporter_launcher *launcher,
                                                        int *exit_code)
{
    if (!launcher)
        return CRASHREPORTER_LAUNCH_INVALID_SETUP;
    if (!launcher->claim.claimWait())
        return CRASHREPORTER_LAUNCH_NOT_STARTED;
    int code = 0;
    const crashreporter_launch_status status =
        launcher::waitProcess(*launcher->platform, code, launcher->osError);
    if (status == CRASHREPORTER_LAUNCH_WAIT_FAILED) {
        launcher->claim.waitFailed();
        return status;
    }
    // The caller's variable keeps its old value unless the status is OK; a null exit_code means
    // the code is not wanted.
    if (exit_code && status == CRASHREPORTER_LAUNCH_OK)
        *exit_code = code;
    launcher->claim.waited();
    return status;
}

// Uses the prepared platform but not the claim, so it neither needs nor counts as a start.
crashreporter_launch_status
crashreporter_launcher_send_pending(const crashreporter_launcher *launcher)
{
    if (!launcher)
        return CRASHREPORTER_LAUNCH_INVALID_SETUP;
    try {
        return launcher::startDetached(*launcher->platform, "--send-pending");
    } catch (const std::bad_alloc &) {
        return CRASHREPORTER_LAUNCH_NO_MEMORY;
    }
}

// Leaves the claim alone as well, but passes runToEnd a time limit in milliseconds.
crashreporter_launch_status
crashreporter_launcher_forget_consent(const crashreporter_launcher *launcher)
{
    if (!launcher)
        return CRASHREPORTER_LAUNCH_INVALID_SETUP;
    try {
        return launcher::runToEnd(*launcher->platform, "--forget-consent",
                                  CRASHREPORTER_LAUNCH_FORGET_CONSENT_TIMEOUT_MS);
    } catch (const std::bad_alloc &) {
        return CRASHREPORTER_LAUNCH_NO_MEMORY;
    }
}

// startProcess fills processId before started() is called, so asking the claim first keeps an
// unfinished or failed start reading as 0.
long crashreporter_launcher_process_id(const crashreporter_launcher *launcher)
{
    return launcher && launcher->claim.isStarted() ? launcher->processId : 0;
}

// Only startProcess and waitProcess are handed this field; the send-pending and forget-consent
// calls do not pass it on.
int crashreporter_launcher_os_error(const crashreporter_launcher *launcher)
{
    return launcher ? launcher->osError : 0;
}

void crashreporter_launcher_free(crashreporter_launcher *launcher)
{
    // Deleting a null pointer does nothing, so null is accepted.
    delete launcher;
}

const char *crashreporter_launch_status_text(crashreporter_launch_status status)
{
    // Without a default label, compilers can warn when a new status has no text here; values
    // outside the enumeration reach the return below. The strings are literals and must not be
    // freed.
    switch (status) {
    case CRASHREPORTER_LAUNCH_OK:
        return "ok";
    case CRASHREPORTER_LAUNCH_INVALID_SETUP:
        return "invalid setup";
    case CRASHREPORTER_LAUNCH_ARGUMENT_COUNT:
        // Repeats the bounds tested in checkSetup, so the two must change together.
        return "not six to eight arguments";
    case CRASHREPORTER_LAUNCH_REPORTER_MISSING:
        return "reporter missing";
    case CRASHREPORTER_LAUNCH_DIRECTORY_MISSING:
        return "working directory missing";
    case CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT:
        return "unsupported text";
    case CRASHREPORTER_LAUNCH_NO_MEMORY:
        return "out of memory";
    case CRASHREPORTER_LAUNCH_ALREADY_STARTED:
        return "already started";
    case CRASHREPORTER_LAUNCH_START_FAILED:
        return "start failed";
    case CRASHREPORTER_LAUNCH_NOT_STARTED:
        return "not started";
    case CRASHREPORTER_LAUNCH_WAIT_FAILED:
        return "wait failed";
    case CRASHREPORTER_LAUNCH_DUMP_TEXT_TOO_LONG:
        return "dump directory or name too long";
    case CRASHREPORTER_LAUNCH_STARTED_UNCONFIRMED:
        return "started, unconfirmed";
    case CRASHREPORTER_LAUNCH_EXIT_CODE_UNKNOWN:
        return "exit code unknown";
    case CRASHREPORTER_LAUNCH_TOO_LARGE:
        return "arguments or environment too large";
    }
    return "unknown status";
}

} // extern "C"

// SPDX-License-Identifier: MIT
#include "LauncherCore.h"

#include <new>

namespace launcher {

crashreporter_launch_status checkSetup(const crashreporter_launch_setup *setup)
{
    if (!setup || !setup->reporter_path || !setup->working_directory)
        return CRASHREPORTER_LAUNCH_INVALID_SETUP;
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

} // namespace launcher

extern "C" {

crashreporter_launch_status crashreporter_launcher_prepare(const crashreporter_launch_setup *setup,
                                                           crashreporter_launcher **launcher)
{
    if (!launcher)
        return CRASHREPORTER_LAUNCH_INVALID_SETUP;
    *launcher = nullptr;
    crashreporter_launch_status status = launcher::checkSetup(setup);
    if (status != CRASHREPORTER_LAUNCH_OK)
        return status;
    try {
        auto made = std::make_unique<crashreporter_launcher>();
        status = launcher::preparePlatform(*setup, made->platform);
        if (status == CRASHREPORTER_LAUNCH_OK)
            *launcher = made.release();
        return status;
    } catch (const std::bad_alloc &) {
        return CRASHREPORTER_LAUNCH_NO_MEMORY;
    }
}

crashreporter_launch_status crashreporter_launcher_start(crashreporter_launcher *launcher)
{
    if (!launcher)
        return CRASHREPORTER_LAUNCH_INVALID_SETUP;
    if (!launcher->claim.claim())
        return CRASHREPORTER_LAUNCH_ALREADY_STARTED;
    if (!launcher::startProcess(*launcher->platform, launcher->processId, launcher->osError)) {
        launcher->claim.failed();
        return CRASHREPORTER_LAUNCH_START_FAILED;
    }
    launcher->claim.started();
    return CRASHREPORTER_LAUNCH_OK;
}

crashreporter_launch_status crashreporter_launcher_wait(crashreporter_launcher *launcher,
                                                        int *exit_code)
{
    if (!launcher)
        return CRASHREPORTER_LAUNCH_INVALID_SETUP;
    if (!launcher->claim.claimWait())
        return CRASHREPORTER_LAUNCH_NOT_STARTED;
    int code = 0;
    if (!launcher::waitProcess(*launcher->platform, code, launcher->osError)) {
        launcher->claim.waitFailed();
        return CRASHREPORTER_LAUNCH_WAIT_FAILED;
    }
    if (exit_code)
        *exit_code = code;
    launcher->claim.waited();
    return CRASHREPORTER_LAUNCH_OK;
}

long crashreporter_launcher_process_id(const crashreporter_launcher *launcher)
{
    return launcher && launcher->claim.isStarted() ? launcher->processId : 0;
}

int crashreporter_launcher_os_error(const crashreporter_launcher *launcher)
{
    return launcher ? launcher->osError : 0;
}

void crashreporter_launcher_free(crashreporter_launcher *launcher)
{
    delete launcher;
}

const char *crashreporter_launch_status_text(crashreporter_launch_status status)
{
    switch (status) {
    case CRASHREPORTER_LAUNCH_OK:
        return "ok";
    case CRASHREPORTER_LAUNCH_INVALID_SETUP:
        return "invalid setup";
    case CRASHREPORTER_LAUNCH_ARGUMENT_COUNT:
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
    }
    return "unknown status";
}

} // extern "C"

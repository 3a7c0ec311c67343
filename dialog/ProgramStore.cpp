// SPDX-License-Identifier: MIT
#include "ProgramStore.h"

#include "BuildSettings.h"

std::string programPendingFolder()
{
    return defaultPendingFolder(CRASHREPORTER_PROGRAM_NAME);
}

StoreOptions programStoreOptions()
{
    StoreOptions options;
    options.bounds = {CRASHREPORTER_PENDING_MAX_REPORTS, CRASHREPORTER_PENDING_MAX_AGE_DAYS,
                      CRASHREPORTER_PENDING_MAX_BYTES, CRASHREPORTER_PENDING_MAX_ATTEMPTS};
    return options;
}

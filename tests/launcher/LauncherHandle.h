// SPDX-License-Identifier: MIT
// A launcher owned by the test, freed on every way out.
#pragma once

#include "crashreporter_launcher.h"

#include <memory>

struct LauncherFree
{
    void operator()(crashreporter_launcher *launcher) const noexcept
    {
        crashreporter_launcher_free(launcher);
    }
};
using Launcher = std::unique_ptr<crashreporter_launcher, LauncherFree>;

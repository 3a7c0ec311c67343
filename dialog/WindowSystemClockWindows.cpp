// SPDX-License-Identifier: MIT
#include "WindowSystemClock.h"

// Windows hands a key to the window that has the focus when it is typed and flags each repeat,
// so no press from before a window was shown reaches it: there is nothing to compare with.
std::optional<unsigned long> windowSystemTime()
{
    return std::nullopt;
}

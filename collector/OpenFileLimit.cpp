// SPDX-License-Identifier: MIT
#include "OpenFileLimit.h"

#include <algorithm>
#include <sys/resource.h>

std::uint64_t raiseOpenFileLimit(std::uint64_t wanted)
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        return 0;
    const rlim_t raised = std::min<rlim_t>(files.rlim_max, wanted);
    if (raised > files.rlim_cur) {
        const rlim_t before = files.rlim_cur;
        files.rlim_cur = raised;
        if (setrlimit(RLIMIT_NOFILE, &files) != 0)
            return before;
    }
    return files.rlim_cur;
}

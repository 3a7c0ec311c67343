// SPDX-License-Identifier: MIT
#include "PlatformMemory.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace platform {

void *mapMemory(std::size_t &bytes)
{
    SYSTEM_INFO system;
    ::GetSystemInfo(&system);
    const std::size_t page = system.dwPageSize;
    if (bytes > SIZE_MAX - page)
        return nullptr;
    bytes = (std::max<std::size_t>(bytes, 1) + page - 1) / page * page;
    // Large pages need a privilege that a desktop user does not hold, so these are small ones.
    return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void releaseMemory(void *block, std::size_t)
{
    ::VirtualFree(block, 0, MEM_RELEASE);
}

} // namespace platform

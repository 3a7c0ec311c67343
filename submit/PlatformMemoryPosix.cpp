// SPDX-License-Identifier: MIT
#include "PlatformMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace {

/// The size of the huge pages of x86-64 and of 4 KiB-page arm64.
constexpr std::uintptr_t hugePageBytes = std::uintptr_t{2} << 20;

} // namespace

namespace platform {

void *mapMemory(std::size_t &bytes)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (bytes > SIZE_MAX - 2 * hugePageBytes)
        return nullptr;
    bytes = (std::max<std::size_t>(bytes, 1) + page - 1) / page * page;
    // A huge page more than asked for, so that the block can start on a huge-page boundary:
    // the system backs only aligned huge pages inside a map.
    const std::size_t mapped = bytes >= hugePageBytes ? bytes + hugePageBytes : bytes;
    void *const map =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED)
        return nullptr;
    if (mapped == bytes)
        return map;
    const auto start = reinterpret_cast<std::uintptr_t>(map);
    const std::uintptr_t aligned = (start + hugePageBytes - 1) & ~(hugePageBytes - 1);
    if (aligned != start)
        ::munmap(map, aligned - start);
    if (start + mapped != aligned + bytes)
        ::munmap(reinterpret_cast<void *>(aligned + bytes), start + mapped - aligned - bytes);
    auto *const block = reinterpret_cast<void *>(aligned);
#ifdef MADV_HUGEPAGE
    // Only advice: where huge pages are off, or not built in, the block has small pages.
    (void)::madvise(block, bytes, MADV_HUGEPAGE);
#endif
    return block;
}

void releaseMemory(void *block, std::size_t bytes)
{
    ::munmap(block, bytes);
}

} // namespace platform

// SPDX-License-Identifier: MIT
#include "PlatformMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

/// The size of the huge pages of x86-64 and of 4 KiB-page arm64.
constexpr std::uintptr_t hugePageBytes = std::uintptr_t{2} << 20;

#ifdef MADV_HUGEPAGE
/// Whether a fault in memory advised to use huge pages takes one only when the system has it
/// free. Under Debian's setting ("madvise") such a fault waits until the system has made one
/// free, by compacting or reclaiming memory: measured on a machine whose memory was mostly page
/// cache, that made the upload of 1 GiB twice as slow as with small pages
/// (docs/speed-and-memory.md). A report comes from a machine that has been running a while, so
/// the advice is only given where it cannot make the fault wait. Where the system gives huge
/// pages to every map ("always"), the aligned block has them anyway, taken without waiting.
bool adviceWaitsForNoCompaction()
{
    static const bool noWait = [] {
        std::FILE *const setting = std::fopen("/sys/kernel/mm/transparent_hugepage/defrag", "r");
        if (!setting)
            return false;
        char text[128] = {};
        const bool read = std::fgets(text, sizeof text, setting) != nullptr;
        std::fclose(setting);
        return read && (std::strstr(text, "[defer]") || std::strstr(text, "[never]"));
    }();
    return noWait;
}
#endif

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
    if (adviceWaitsForNoCompaction())
        (void)::madvise(block, bytes, MADV_HUGEPAGE);
#endif
    return block;
}

void releaseMemory(void *block, std::size_t bytes)
{
    ::munmap(block, bytes);
}

} // namespace platform

// SPDX-License-Identifier: MIT
#pragma once

// The memory of request bodies, from the system directly: one source per platform implements
// it (PlatformMemoryPosix.cpp, PlatformMemoryWindows.cpp). Apart from the rest of the platform
// layer (Platform.h) so that the gzip compression, which tests also build on its own, has it.
#include <cstddef>

namespace platform {

/// A block of at least bytes bytes of fresh memory, readable and writable, that this process
/// has not written (the system gives its pages as they are first touched); bytes becomes the
/// size granted. A block of 2 MiB or more starts on a huge-page boundary, so that where the
/// system gives huge pages without making a fault wait for one, the first touch of a large
/// block is a few hundred page faults instead of a quarter million. nullptr when the memory
/// cannot be had.
void *mapMemory(std::size_t &bytes);

/// Gives back a block from mapMemory, with the size it granted.
void releaseMemory(void *block, std::size_t bytes);

} // namespace platform

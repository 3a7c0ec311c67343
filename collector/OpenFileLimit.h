// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

/// Raises this process's limit of open files to wanted, or as near as its hard limit allows;
/// never lowers it. Returns the limit in force afterwards (0 when it cannot be read).
std::uint64_t raiseOpenFileLimit(std::uint64_t wanted);

// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

/// The window system's time now, in the time base of the key events it sends (Qt's
/// QKeyEvent::timestamp()): the X server's time in milliseconds under X11. None where the
/// platform gives no such clock or it cannot be read.
std::optional<unsigned long> windowSystemTime();

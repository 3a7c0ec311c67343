// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <string>

/// Formats a point in time as UTC with a strftime() pattern. Returns an empty string when the
/// result does not fit 63 bytes (no pattern of this program comes near that).
std::string formatUtc(std::chrono::system_clock::time_point time, const char *pattern);

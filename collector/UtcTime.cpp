// SPDX-License-Identifier: MIT
#include "UtcTime.h"

#include <ctime>

std::string formatUtc(std::chrono::system_clock::time_point time, const char *pattern)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, pattern, &utc);
    return std::string(text, length);
}

// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>

/// A server's Retry-After value, read: a delay in seconds or, for an HTTP date, the UTC time
/// it names (seconds since 1970, UtcTime.h).
struct RetryAfter
{
    bool isDate = false;
    std::uint64_t delaySeconds = 0; ///< when not isDate
    std::int64_t date = 0;          ///< when isDate
};

/// Reads a Retry-After value as written, a count of seconds or an HTTP date in its preferred
/// form. False for anything else.
[[nodiscard]] bool readRetryAfter(std::string_view value, RetryAfter &read);

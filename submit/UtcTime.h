// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// Times on the UTC clock as whole seconds since 1970-01-01T00:00:00Z, written and read without
/// the C library's time zone machinery, so that every platform gives the same text.

/// "2024-05-01T12:00:00Z" for seconds; seconds before 1970 or after 9999 are written as the
/// nearest of those.
std::string formatUtcTime(std::int64_t seconds);

/// Reads what formatUtcTime writes, exactly that shape. False when text is anything else or
/// names no real date.
[[nodiscard]] bool parseUtcTime(std::string_view text, std::int64_t &seconds);

/// Reads an HTTP date in its preferred form, "Sun, 06 Nov 1994 08:49:37 GMT" (the obsolete
/// forms are not read). False when text is anything else or names no real date.
[[nodiscard]] bool parseHttpDate(std::string_view text, std::int64_t &seconds);

// SPDX-License-Identifier: MIT
// The one reading of a decimal count, shared by the client's Content-Length, the receiver's
// Content-Length and the receiver's options, so that both ends of an upload agree on what a
// number is.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

/// Reads text made of decimal digits only, at least one: no sign, white space or base prefix.
/// Leading zeros are allowed, as HTTP's 1*DIGIT allows them in a Content-Length. False when
/// the text is anything else or its number is above limit; value is set only on success.
[[nodiscard]] bool parseDecimal(std::string_view text, std::uint64_t &value,
                                std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());

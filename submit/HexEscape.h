// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

/// text with each byte for which escapes(byte) holds written as \xHH (upper-case hex digits),
/// the rest as it is.
std::string hexEscaped(std::string_view text, bool (*escapes)(unsigned char byte));

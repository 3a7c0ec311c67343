// SPDX-License-Identifier: MIT
#include "ClientText.h"

#include "Utf8Conversion.h"

#include <nlohmann/json.hpp>

std::string utf8Text(std::string_view bytes)
{
    // The decoder ends its input at a zero byte, so each run between zero bytes goes through
    // it on its own.
    std::string text;
    text.reserve(bytes.size());
    for (;;) {
        const std::size_t zero = bytes.find('\0');
        text += utf16ToUtf8(utf8ToUtf16(bytes.substr(0, zero)));
        if (zero == std::string_view::npos)
            return text;
        text += '\0';
        bytes.remove_prefix(zero + 1);
    }
}

std::string logQuoted(std::string_view bytes)
{
    const std::string json = nlohmann::json(utf8Text(bytes)).dump(-1, ' ', true);
    // JSON may leave DEL as it is; a terminal log should not.
    std::string quoted;
    quoted.reserve(json.size());
    for (const char c : json) {
        if (c == '\x7f')
            quoted += "\\u007f";
        else
            quoted += c;
    }
    return quoted;
}

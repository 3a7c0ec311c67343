// SPDX-License-Identifier: MIT
#include "HexEscape.h"

std::string hexEscaped(std::string_view text, bool (*escapes)(unsigned char byte))
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (escapes(byte)) {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

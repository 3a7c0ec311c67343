// SPDX-License-Identifier: MIT
#include "DecimalNumber.h"

bool parseDecimal(std::string_view text, std::uint64_t &value, std::uint64_t limit)
{
    if (text.empty())
        return false;
    std::uint64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Checked before the step, so that no number above limit is ever formed.
        if (digit > limit || number > (limit - digit) / 10)
            return false;
        number = number * 10 + digit;
    }
    value = number;
    return true;
}

// SPDX-License-Identifier: MIT
#include "TemporaryName.h"

#include <climits>

namespace {

/// Takes a decimal number from the front of text: digits only, no leading zero unless the
/// number is 0, at most ULONG_MAX. False when there is none.
[[nodiscard]] bool takeNumber(std::string_view &text, unsigned long &number)
{
    std::size_t length = 0;
    number = 0;
    while (length < text.size() && text[length] >= '0' && text[length] <= '9') {
        const auto digit = static_cast<unsigned long>(text[length] - '0');
        if (number > (ULONG_MAX - digit) / 10)
            return false;
        number = number * 10 + digit;
        ++length;
    }
    if (length == 0 || (length > 1 && text[0] == '0'))
        return false;
    text.remove_prefix(length);
    return true;
}

} // namespace

std::string temporaryName(const std::string &leaf, unsigned long pid, unsigned int serial)
{
    return leaf + ".tmp" + std::to_string(pid) + "-" + std::to_string(serial);
}

unsigned long temporaryNameOwner(std::string_view name, std::string_view leaf)
{
    const std::string_view marker = ".tmp";
    if (name.substr(0, leaf.size()) != leaf || name.substr(leaf.size(), marker.size()) != marker)
        return 0;
    name.remove_prefix(leaf.size() + marker.size());
    unsigned long pid = 0;
    unsigned long serial = 0;
    if (!takeNumber(name, pid) || name.empty() || name[0] != '-')
        return 0;
    name.remove_prefix(1);
    return takeNumber(name, serial) && name.empty() ? pid : 0;
}

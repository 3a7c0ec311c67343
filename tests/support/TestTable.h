// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>
#include <string>

namespace testTable {

/// Base of a table row: the label names the row in test names and failure messages.
struct Row
{
    const char *label;
};

inline std::ostream &operator<<(std::ostream &out, const Row &row)
{
    return out << row.label;
}

/// Names each instantiated test after its row's label.
struct ByLabel
{
    template <typename Info> std::string operator()(const Info &info) const
    {
        return info.param.label;
    }
};

} // namespace testTable

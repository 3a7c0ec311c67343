// SPDX-License-Identifier: MIT
// Command lines that a naive launch breaks, shared by the round trips of both platforms. The
// dump directories are relative, so whatever the reporter removes lies in the test's folder.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct ArgumentCase
{
    const char *name;
    std::vector<std::string> arguments; // UTF-8
};

const std::vector<ArgumentCase> &argumentCases();

// GoogleTest names each row by the case.
inline std::ostream &operator<<(std::ostream &out, const ArgumentCase &row)
{
    return out << row.name;
}

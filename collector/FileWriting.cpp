// SPDX-License-Identifier: MIT
#include "FileWriting.h"

#include <system_error>

namespace fs = std::filesystem;

// For reports/a.txt this gives reports/.a.txt.part.
fs::path temporaryNameFor(const fs::path &target)
{
    return target.parent_path() / ("." + target.filename().string() + ".part");
}

bool publishFile(const fs::path &temporary, const fs::path &target, std::string *error)
{
    std::error_code ec;
    // With ec given, a failed rename is reported there instead of thrown, and the caller gets
    // false.
    fs::rename(temporary, target, ec);
    if (ec && error)
        *error = "cannot rename " + temporary.string() + ": " + ec.message();
    return !ec;
}

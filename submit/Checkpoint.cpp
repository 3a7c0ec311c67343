// SPDX-License-Identifier: MIT
#include "Checkpoint.h"

#include "Platform.h"

#include <cstdio>
#include <cstring>

Checkpoint Checkpoint::read(const std::u16string &path)
{
    const FileHandle file = platform::openRegularFile(path, true);
    return file ? parse(file.get()) : Checkpoint{};
}

Checkpoint Checkpoint::parse(std::FILE *file)
{
    char line[128];
    if (!std::fgets(line, sizeof line, file))
        return {};
    // A file written on Windows ends its lines in CR LF; both are taken.
    if (std::strcmp(line, "GBP1\n") != 0 && std::strcmp(line, "GBP1\r\n") != 0)
        return {};
    Checkpoint tally;
    // -1 is the day number of no day; a count after it would be a count of nothing.
    if (std::fscanf(file, "%d\n", &tally.date) != 1 || tally.date == -1)
        return {};
    if (std::fscanf(file, "%d\n", &tally.count) != 1)
        tally.count = 0;
    return tally;
}

bool Checkpoint::write(const std::u16string &path) const
{
    return platform::writeTextFile(path, "GBP1\n" + std::to_string(date) + "\n" +
                                             std::to_string(count) + "\n");
}

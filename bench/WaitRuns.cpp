// SPDX-License-Identifier: MIT
#include "WaitRuns.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

std::vector<WaitRun> waitRuns(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DUMP_FOLDER RATE_MBIT...\n", argv[0]);
        std::exit(2);
    }
    std::vector<std::filesystem::path> dumps;
    for (const auto &entry : std::filesystem::directory_iterator(argv[1]))
        dumps.push_back(entry.path());
    std::sort(dumps.begin(), dumps.end());
    std::vector<WaitRun> runs;
    for (const auto &dump : dumps) {
        for (int arg = 2; arg < argc; ++arg)
            runs.push_back({dump, std::atof(argv[arg])});
    }
    return runs;
}

// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <vector>

/// One run of the wait benchmark: a dump sent at a rate.
struct WaitRun
{
    std::filesystem::path dump;
    double mbit; ///< the receiver's reading rate in Mbit/s
};

/// The runs named by the command line "DUMP_FOLDER RATE_MBIT...": each dump of the folder, in
/// name order, at each rate. A command line without both prints the usage line and ends the
/// program with code 2.
std::vector<WaitRun> waitRuns(int argc, char *argv[]);

// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

/// Runs the keeper program (PendingKeeper.cpp) with arguments, each quoted, and gives its exit
/// status; 128 plus the signal's number for one that a signal ended.
int runKeeper(const std::vector<std::string> &arguments);

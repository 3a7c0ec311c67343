// SPDX-License-Identifier: MIT
#pragma once

#include "CollectorServer.h"

#include <string>
#include <vector>

/// The command line of crashcollector.
struct CollectorOptions
{
    int port = 8080;
    CollectorServer::Settings server;
    bool help = false;
};

/// Parses the arguments after the program name into options, starting from the defaults:
/// "--port N" (0 to 65535), "--storage DIR", the byte counts "--max-size", "--max-field-size"
/// and "--min-rate" (a number, optionally followed by K, M or G for binary multiples), the
/// times in whole seconds "--request-timeout" (1 or more) and "--stop-grace" (0 or more), and
/// "--threads N" (1 to 1024) and "--help". Returns false and sets *error (when given) for an
/// unknown argument, a missing value or a value out of range.
[[nodiscard]] bool parseCollectorOptions(const std::vector<std::string> &arguments,
                                         CollectorOptions &options, std::string *error);

/// The text printed for --help.
std::string collectorUsage();

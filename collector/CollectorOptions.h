#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

/// The command line of crashcollector.
struct CollectorOptions
{
    int port = 8080;
    std::filesystem::path storageDir = "reports";
    std::uint64_t maxBodySize = std::uint64_t{1} << 30;
    bool help = false;
};

/// Parses the arguments after the program name into options, starting from the defaults:
/// "--port N" (0 to 65535), "--storage DIR", "--max-size BYTES" (a number, optionally followed
/// by K, M or G for binary multiples) and "--help". Returns false and sets *error (when given)
/// for an unknown argument, a missing value or a value out of range.
bool parseCollectorOptions(const std::vector<std::string> &arguments, CollectorOptions &options,
                           std::string *error);

/// The text printed for --help.
std::string collectorUsage();

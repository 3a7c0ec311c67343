// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

/// Who sent a report, as recorded in its summary.
struct ReportSender
{
    std::string address;
    std::string userAgent;
    std::string contentEncoding; ///< "gzip" for a compressed body, empty for one sent as it is
};

/// What report.json says of one report. Every text in it is as the client sent it; the JSON
/// writer turns it into valid UTF-8.
struct ReportSummary
{
    /// A part with a name the receiver does not store as a file of its own.
    struct OtherPart
    {
        std::string name;
        bool isFile = false;        ///< sent with a filename parameter
        std::string clientFilename; ///< that parameter's value
        std::string value;          ///< the text of a text part; empty for a file part
        std::uint64_t size = 0;
        std::string file; ///< where a file part's bytes are, in the report folder
    };

    std::string id;
    std::chrono::system_clock::time_point received;
    ReportSender sender;
    std::map<std::string, std::string> fields; ///< the known text fields that were sent
    std::string dumpFile;                      ///< the stored dump's name in the report folder
    std::string dumpClientFilename;
    std::uint64_t dumpSize = 0;
    std::vector<OtherPart> otherParts;
};

/// The summary as the text of report.json: one JSON object, indented, ending in a line feed,
/// in which each ill-formed UTF-8 sequence became U+FFFD. Never fails.
std::string summaryJson(const ReportSummary &summary);

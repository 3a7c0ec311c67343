// SPDX-License-Identifier: MIT
#include "ReportStore.h"

#include "UtcTime.h"

#include <cinttypes>
#include <cstdio>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

ReportStore::ReportStore(fs::path root, ReportLimits limits)
    : root_(std::move(root)), limits_(limits)
{}

bool ReportStore::prepare(std::string *error) const
{
    // The outcome is judged by ec and is_directory(), since create_directories() also returns
    // false when the folder already exists.
    std::error_code ec;
    fs::create_directories(root_, ec);
    if (!ec && fs::is_directory(root_, ec))
        return true;
    if (error)
        *error = "cannot use " + root_.string() + " as storage folder" +
                 (ec ? ": " + ec.message() : std::string());
    return false;
}

std::string ReportStore::newReportId()
{
    std::random_device device;
    // Each draw gives 32 bits; the first is widened before the shift so that its bits are not
    // lost.
    const std::uint64_t random = (std::uint64_t{device()} << 32) | device();
    // Sixteen digits, zero-padded, and the terminating null.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016" PRIx64, random);
    return formatUtc(std::chrono::system_clock::now(), "%Y%m%dT%H%M%SZ") + "-" + hex;
}

std::unique_ptr<IncomingReport> ReportStore::open(std::string *error) const
{
    // A clash needs the same second and the same 64 random bits; a few tries are plenty.
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::string id = newReportId();
        fs::path folder = root_ / id;
        std::error_code ec;
        // False without an error means the folder already exists, so the next attempt takes a new
        // identifier. A real error, such as a missing root, ends the loop at once, as another name
        // would not help.
        if (fs::create_directory(folder, ec))
            return std::make_unique<IncomingReport>(std::move(id), std::move(folder), limits_);
        if (ec) {
            if (error)
                *error = "cannot create " + folder.string() + ": " + ec.message();
            return nullptr;
        }
    }
    if (error)
        *error = "no fresh report identifier found";
    return nullptr;
}

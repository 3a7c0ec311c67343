// SPDX-License-Identifier: MIT
#pragma once

#include "IncomingReport.h"

#include <filesystem>
#include <memory>
#include <string>

/// The storage folder: one sub-folder per report, named by the report's identifier. Safe to use
/// from several threads at once; it holds no state beyond its path.
class ReportStore
{
public:
    /// Reports opened here keep to limits.
    ReportStore(std::filesystem::path root, ReportLimits limits);

    /// The storage folder as given.
    const std::filesystem::path &root() const { return root_; }

    /// Creates the storage folder and its parents if they are missing. Returns false and sets
    /// *error (when given) if it cannot be created or is not a folder.
    [[nodiscard]] bool prepare(std::string *error) const;

    /// Makes a fresh identifier: the UTC time and 64 random bits, e.g.
    /// "20240131T235959Z-0123456789abcdef". Never fails.
    static std::string newReportId();

    /// Creates a new, empty report folder under a fresh identifier; creation fails if the folder
    /// exists, so no two reports share one. Returns null and sets *error (when given) when no
    /// folder could be created. The caller owns the result; dropping it uncommitted removes the
    /// folder again.
    std::unique_ptr<IncomingReport> open(std::string *error) const;

private:
    std::filesystem::path root_;
    ReportLimits limits_;
};

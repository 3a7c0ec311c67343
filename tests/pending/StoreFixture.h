// SPDX-License-Identifier: MIT
#pragma once

#include "PendingStore.h"
#include "TestFiles.h"

#include <cstdint>
#include <string>
#include <vector>

/// A store in a temporary folder with a clock the test sets and the lines it says collected,
/// and report files to keep in it.
struct StoreFixture
{
    TemporaryDirectory work;
    std::int64_t now = 1714564800; // 2024-05-01T12:00:00Z
    std::vector<std::string> said;
    PendingBounds bounds;

    std::string folder() const { return work.file("store"); }
    /// The options of a store with the fixture's bounds, clock and lines.
    StoreOptions options();
    PendingStore store() { return PendingStore(folder(), options()); }

    /// A report file of size bytes named name in the work folder, its bytes telling it apart.
    std::string dump(const std::string &name, std::size_t size = 100);
    /// The record a dialog would hand over, its description telling it apart.
    PendingRecord record(const std::string &description) const;
    /// The names of the files in the store's folder, sorted.
    std::vector<std::string> storeFiles() const;
};

bool fileExists(const std::string &path);

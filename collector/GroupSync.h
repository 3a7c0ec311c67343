// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/// Makes finished reports durable in groups: one flush of the storage folder's file system
/// (syncfs) covers every report handed in while the flush before it ran, so that many uploads
/// finishing at once wait for one disk commit instead of one each. A thread of its own flushes
/// and then tells each report of its group.
class GroupSync
{
public:
    /// Called on the flushing thread once the report's group is on disk (true) or the flush
    /// failed (false).
    using Done = std::function<void(bool onDisk)>;

    GroupSync() = default;
    /// Flushes what is pending (see stop()).
    ~GroupSync();
    GroupSync(const GroupSync &) = delete;
    GroupSync &operator=(const GroupSync &) = delete;

    /// Opens folder, on the file system to flush, and starts the flushing thread. Returns
    /// false and sets *error (when given) when the folder cannot be opened.
    [[nodiscard]] bool start(const std::filesystem::path &folder, std::string *error);

    /// Hands in a report whose files are written and closed; done is called once they are on
    /// disk. After stop(), done is called at once, after a flush of its own.
    void add(Done done);

    /// Flushes what is pending, calls its Done, and ends the thread. Safe to call more than
    /// once.
    void stop();

private:
    void flushGroups();
    bool flush() const;

    int folder_ = -1;
    std::mutex mutex_;
    std::condition_variable pendingChanged_;
    std::vector<Done> pending_;
    bool stopping_ = false;
    std::thread thread_;
};

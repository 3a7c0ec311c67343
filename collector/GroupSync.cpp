// SPDX-License-Identifier: MIT
#include "GroupSync.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

GroupSync::~GroupSync()
{
    stop();
    if (folder_ >= 0)
        ::close(folder_);
}

bool GroupSync::start(const std::filesystem::path &folder, std::string *error)
{
    folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        if (error)
            *error = "cannot open " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    thread_ = std::thread([this] { flushGroups(); });
    return true;
}

void GroupSync::add(Done done)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!stopping_) {
            pending_.push_back(std::move(done));
            pendingChanged_.notify_one();
            return;
        }
    }
    done(flush());
}

void GroupSync::stop()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        pendingChanged_.notify_one();
    }
    if (thread_.joinable())
        thread_.join();
}

void GroupSync::flushGroups()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        pendingChanged_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        if (pending_.empty())
            return;
        // Reports handed in from here on wait for the next flush: each one's files were
        // written before it was handed in, so this flush covers them all.
        std::vector<Done> group;
        group.swap(pending_);
        lock.unlock();
        const bool onDisk = flush();
        for (const Done &done : group)
            done(onDisk);
        lock.lock();
    }
}

bool GroupSync::flush() const
{
    // Writes back every file of the file system, the reports' data, their folders and the new
    // folder names in the storage folder, in one journal commit.
    return ::syncfs(folder_) == 0;
}

// SPDX-License-Identifier: MIT
#include "WindowLock.h"

#include "StorePlatform.h"

WindowLock::WindowLock(const std::string &storeFolder) : lock_(storePlatform::noLock)
{
    if (!storePlatform::makeFolders(storeFolder, why_))
        return;
    bool busy = false;
    lock_ =
        storePlatform::takeLock(storeFolder + storePlatform::separator + "window.lock", busy, why_);
    if (lock_ != storePlatform::noLock)
        state_ = State::Held;
    else if (busy)
        state_ = State::Busy;
}

WindowLock::~WindowLock()
{
    if (lock_ != storePlatform::noLock)
        storePlatform::releaseLock(lock_);
}

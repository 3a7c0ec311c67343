// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

/// The sign that a window of the program is open for the user: a lock on the file
/// "window.lock" in the pending store's folder, held by the process while its window is open
/// and let go by the system when the process ends, however it ends. A further crash's reporter
/// that finds it held keeps its report for later instead of opening a second window, so that a
/// program crashing again and again does not bury the user in windows.
class WindowLock
{
public:
    enum class State
    {
        Held,        ///< this object holds it
        Busy,        ///< another window holds it
        Unavailable, ///< the store's folder cannot be made or the file opened: why() says why
    };

    /// Takes the lock of the store in storeFolder, making the folder when missing, without
    /// waiting.
    explicit WindowLock(const std::string &storeFolder);
    ~WindowLock();
    WindowLock(const WindowLock &) = delete;
    WindowLock &operator=(const WindowLock &) = delete;

    State state() const { return state_; }
    const std::string &why() const { return why_; }

private:
    State state_ = State::Unavailable;
    std::intptr_t lock_;
    std::string why_;
};

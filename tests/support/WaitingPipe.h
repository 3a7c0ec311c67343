// SPDX-License-Identifier: MIT
#pragma once

#include "TestFiles.h"

#include <cstdint>
#include <string>

/// A pipe with a name and nobody writing to it: a FIFO in the folder on POSIX, a named pipe
/// (\\.\pipe\...) on Windows. A reader that opened it as a file would wait for ever, or read
/// nothing; the code under test must take it for what it is, no regular file.
class WaitingPipe
{
public:
    WaitingPipe(const TemporaryDirectory &dir, const std::string &name);
    ~WaitingPipe();
    WaitingPipe(const WaitingPipe &) = delete;
    WaitingPipe &operator=(const WaitingPipe &) = delete;

    /// The pipe's name, UTF-8.
    const std::string &path() const { return path_; }
    /// Whether the pipe is still there and still a pipe.
    bool stillAPipe() const;

private:
    std::string path_;
    std::intptr_t handle_ = -1; ///< Windows: the pipe's server end, which keeps it in being
};

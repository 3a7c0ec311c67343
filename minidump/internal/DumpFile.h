// SPDX-License-Identifier: MIT
#pragma once

// The reader's only operating-system calls: a file opened for positioned reads, so that it reads
// the few structures it needs and never the file's whole length. One source per platform
// implements it (DumpFilePosix.cpp, DumpFileWindows.cpp).
#include <cstddef>
#include <cstdint>
#include <string>

class DumpFile
{
public:
    DumpFile() = default;
    DumpFile(const DumpFile &) = delete;
    DumpFile &operator=(const DumpFile &) = delete;
    ~DumpFile();

    /// Opens the regular file at utf8Path for reading and takes its size; other readers and
    /// writers may hold it meanwhile. The open never waits: a FIFO, a device or a directory is
    /// refused. False, with the system's reason in why, when it cannot be opened.
    [[nodiscard]] bool open(const std::string &utf8Path, std::string &why);

    /// The file's size in bytes when it was opened.
    std::uint64_t size() const { return size_; }

    /// Reads count bytes at offset into buffer. False when the system gives fewer (the file
    /// shrank, or a read failed).
    [[nodiscard]] bool readAt(std::uint64_t offset, unsigned char *buffer, std::size_t count);

private:
    std::intptr_t handle_ = -1; ///< a descriptor, or a Windows HANDLE; -1 when none is open
    std::uint64_t size_ = 0;
};

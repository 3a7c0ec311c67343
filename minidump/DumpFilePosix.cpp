// SPDX-License-Identifier: MIT
// The dump file on POSIX systems: open(2) and pread(2), so no read moves a shared position.
#include "DumpFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

DumpFile::~DumpFile()
{
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

bool DumpFile::open(const std::string &utf8Path, std::string &why)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, for ever.
    const int fd = ::open(utf8Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    handle_ = fd;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode) || info.st_size < 0) {
        why = "not a regular file";
        return false;
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool DumpFile::readAt(std::uint64_t offset, unsigned char *buffer, std::size_t count)
{
    while (count > 0) {
        const ssize_t got =
            ::pread(static_cast<int>(handle_), buffer, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        buffer += got;
        count -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

// SPDX-License-Identifier: MIT
// The pending store's platform layer on POSIX systems: paths are passed on as their bytes.
#include "StorePlatform.h"

#include "Descriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace storePlatform {

namespace {

bool failed(std::string &why)
{
    why = std::strerror(errno);
    return false;
}

/// A write beyond the process's file size limit would end the process with SIGXFSZ; ignored,
/// it fails with EFBIG like a full disk. A handler someone installed stays.
void surviveFileSizeLimit()
{
    struct sigaction current
    {
    };
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        ::signal(SIGXFSZ, SIG_IGN);
}

[[nodiscard]] bool writeAll(int fd, const char *bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t wrote = ::write(fd, bytes, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            if (wrote == 0)
                errno = ENOSPC;
            return false;
        }
        bytes += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

/// Opens a new file for writing; none of that name may exist.
Descriptor createNew(const std::string &path)
{
    surviveFileSizeLimit();
    return Descriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
}

/// Flushes and closes a new file; removes it when that or what went before failed.
bool finishNew(Descriptor &fd, bool written, const std::string &path, std::string &why)
{
    if (!written || ::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) {
        failed(why);
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

const char separator = '/';

std::string defaultFolder(const std::string &programName)
{
    // A relative XDG_STATE_HOME is to be ignored, as the base directory rules say.
    const char *state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char *home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return {};
        base = std::string(home) + "/.local/state";
    }
    return base + "/" + programName + "/pending";
}

std::string parentFolder(const std::string &path)
{
    const std::string folder = folderOf(path);
    return folder.empty() ? std::string(".") : folder;
}

bool makeFolders(const std::string &path, std::string &why)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        errno = ENOTDIR;
        return failed(why);
    }
    const std::string parent = folderOf(path);
    if (parent != path && !makeFolders(parent, why))
        return false;
    // Another process may make it at the same moment.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return failed(why);
    return true;
}

bool writeNewFile(const std::string &path, const std::string &bytes, std::string &why)
{
    Descriptor fd = createNew(path);
    if (!fd)
        return failed(why);
    return finishNew(fd, writeAll(fd.get(), bytes.data(), bytes.size()), path, why);
}

bool copyToNewFile(const std::string &from, const std::string &to, std::string &why)
{
    Descriptor source(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info
    {
    };
    if (!source || ::fstat(source.get(), &info) != 0)
        return failed(why);
    if (!S_ISREG(info.st_mode)) {
        why = "not a regular file";
        return false;
    }
    Descriptor target = createNew(to);
    if (!target)
        return failed(why);
    char buffer[64 * 1024];
    bool written = true;
    for (;;) {
        const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            written = got == 0;
            break;
        }
        if (!writeAll(target.get(), buffer, static_cast<std::size_t>(got))) {
            written = false;
            break;
        }
    }
    return finishNew(target, written, to, why);
}

bool renameFile(const std::string &from, const std::string &to, std::string &why)
{
    return ::rename(from.c_str(), to.c_str()) == 0 || failed(why);
}

bool removeFile(const std::string &path, std::string &why)
{
    return ::unlink(path.c_str()) == 0 || errno == ENOENT || failed(why);
}

void flushFolder(const std::string &path)
{
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd)
        ::fsync(fd.get());
}

std::vector<std::string> folderFiles(const std::string &path)
{
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(path.c_str()), ::closedir);
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir.get())) {
        struct stat info
        {
        };
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            names.emplace_back(entry->d_name);
    }
    return names;
}

bool regularFileSize(const std::string &path, std::uint64_t &size)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0)
        return false;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

std::int64_t utcSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

HeldLock takeLock(const std::string &path, bool &busy, std::string &why)
{
    busy = false;
    Descriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd) {
        failed(why);
        return noLock;
    }
    // A lock of its own open file: a second taking in the same process is refused too.
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        busy = errno == EWOULDBLOCK;
        failed(why);
        return noLock;
    }
    return fd.release();
}

void releaseLock(HeldLock lock)
{
    ::close(static_cast<int>(lock));
}

} // namespace storePlatform

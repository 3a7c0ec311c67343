// SPDX-License-Identifier: MIT
// The platform layer on POSIX systems: file names are the UTF-8 bytes of the UTF-16 path.
#include "Platform.h"

#include "Descriptor.h"
#include "TemporaryName.h"
#include "Utf8Conversion.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/tcp.h>
#endif

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

struct PathFree
{
    void operator()(char *path) const noexcept { std::free(path); }
};

/// The file-system name of a UTF-16 path: its UTF-8 bytes up to the first NUL unit, the point
/// where a C-string open stops reading the name too.
std::string nativePath(const std::u16string &path)
{
    return utf16ToUtf8UpToNul(path);
}

/// A write beyond the process's file size limit raises SIGXFSZ, which ends the process unless
/// it is ignored; ignored, the write fails with EFBIG and is handled like a full disk. A
/// handler someone installed stays.
void surviveFileSizeLimit()
{
    static const bool once = [] {
        struct sigaction current
        {
        };
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction ignore
            {
            };
            ignore.sa_handler = SIG_IGN;
            ::sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGXFSZ, &ignore, nullptr);
        }
        return true;
    }();
    (void)once;
}

[[nodiscard]] bool writeAll(int fd, const std::string &bytes)
{
    surviveFileSizeLimit();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

/// Rewrites an open file from its start: the fallback where no temporary file can take its
/// place. Not atomic, but it is what a plain truncating open would do.
[[nodiscard]] bool rewriteInPlace(int fd, const std::string &text)
{
    return ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, text) &&
           ::fsync(fd) == 0;
}

/// Creates the file, following a symbolic link to its target, and writes it directly.
[[nodiscard]] bool createInPlace(const std::string &target, const std::string &text)
{
    Descriptor fd(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    struct stat info
    {
    };
    return fd && ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) &&
           rewriteInPlace(fd.get(), text);
}

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string leafOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// A temporary file whose process is gone was left by a crash or a kill between creating and
/// moving it, and nobody else will ever remove it.
void removeLeftoversOfGoneProcesses(const std::string &folder, const std::string &leaf)
{
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir.get())) {
        const unsigned long pid = temporaryNameOwner(entry->d_name, leaf);
        if (pid == 0 || pid > INT_MAX || pid == platform::processId())
            continue;
        if (platform::processHasEnded(pid))
            ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
    }
}

enum class Replacement
{
    Done,
    /// No temporary file could take the old one's place with its mode and owner, or the
    /// rename was refused (another user's file in a sticky folder): nothing was at risk, so
    /// writing in place may still work.
    NotPossible,
    /// The content could not be written (a full disk, a size limit); writing in place would
    /// only fail half-way and damage the old content.
    Failed,
};

/// The new content in a temporary file beside target, flushed, with the old file's mode and
/// owner where there is an old file, then renamed over target. No temporary file is left
/// behind, whatever the outcome.
Replacement replaceBeside(const std::string &target, const struct stat *old,
                          const std::string &text)
{
    static std::atomic<unsigned int> serial{0};
    removeLeftoversOfGoneProcesses(folderOf(target), leafOf(target));
    const std::string temporary = temporaryName(target, platform::processId(), serial++);
    Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd)
        return Replacement::NotPossible;
    struct stat now
    {
    };
    const bool attributesKept =
        !old || (::fchmod(fd.get(), old->st_mode & 07777) == 0 && ::fstat(fd.get(), &now) == 0 &&
                 ((now.st_uid == old->st_uid && now.st_gid == old->st_gid) ||
                  ::fchown(fd.get(), old->st_uid, old->st_gid) == 0));
    Replacement outcome = Replacement::NotPossible;
    if (attributesKept) {
        const bool written = writeAll(fd.get(), text) && ::fsync(fd.get()) == 0;
        const bool closed = ::close(fd.release()) == 0;
        if (!written || !closed)
            outcome = Replacement::Failed;
        else if (::rename(temporary.c_str(), target.c_str()) == 0)
            return Replacement::Done;
    }
    ::unlink(temporary.c_str());
    return outcome;
}

} // namespace

namespace platform {

FileHandle openRegularFile(const std::u16string &path, bool text, std::string *why)
{
    const std::string name = nativePath(path);
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, for ever.
    Descriptor fd(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info
    {
    };
    if (!fd || ::fstat(fd.get(), &info) != 0) {
        if (why)
            *why = std::strerror(errno);
        return FileHandle();
    }
    if (!S_ISREG(info.st_mode)) {
        if (why)
            *why = "not a regular file";
        return FileHandle();
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return FileHandle();
    FileHandle file(::fdopen(fd.get(), text ? "r" : "rb"));
    if (file)
        fd.release();
    return file;
}

bool fileSize(std::FILE *file, std::uint64_t &size)
{
    struct stat info
    {
    };
    if (::fstat(::fileno(file), &info) != 0 || info.st_size < 0)
        return false;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool fileStamp(std::FILE *file, FileStamp &stamp)
{
    struct stat info
    {
    };
    if (::fstat(::fileno(file), &info) != 0 || info.st_size < 0)
        return false;
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.written =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

bool writeTextFile(const std::u16string &path, const std::string &text)
{
    std::string target = nativePath(path);
    if (target.empty())
        return false;
    // Write where the file really is: replacing a symbolic link would cut it loose.
    struct stat info
    {
    };
    if (::lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        const std::unique_ptr<char, PathFree> real(::realpath(target.c_str(), nullptr));
        if (!real)
            return createInPlace(target, text); // only the link knows where the file goes
        target = real.get();
    }
    if (::stat(target.c_str(), &info) != 0) {
        if (errno != ENOENT)
            return false;
        const Replacement outcome = replaceBeside(target, nullptr, text);
        if (outcome != Replacement::NotPossible)
            return outcome == Replacement::Done;
        // No temporary file fits here (its longer name, say); perhaps the file itself does.
        return createInPlace(target, text);
    }
    if (!S_ISREG(info.st_mode))
        return false;
    // A file this process may not write stays as it is, even where the folder would let a
    // rename replace it. The open also keeps the fallback at hand.
    Descriptor fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd)
        return false;
    // A second hard link would keep the old content under its other name.
    if (info.st_nlink > 1)
        return rewriteInPlace(fd.get(), text);
    const Replacement outcome = replaceBeside(target, &info, text);
    if (outcome != Replacement::NotPossible)
        return outcome == Replacement::Done;
    return rewriteInPlace(fd.get(), text);
}

std::size_t fileNameStart(const std::u16string &path)
{
    const std::size_t separator = path.rfind(u'/');
    return separator == std::u16string::npos ? 0 : separator + 1;
}

unsigned long processId()
{
    return static_cast<unsigned long>(::getpid());
}

bool processHasEnded(unsigned long pid)
{
    if (pid > INT_MAX)
        return true;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

int utcDayNumber()
{
    // Fixed by design: the UTC day, whatever the local zone (docs/design-choices.md).
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (now == static_cast<std::time_t>(-1) || !::gmtime_r(&now, &utc))
        return -1;
    return (utc.tm_year + 1900) * 10000 + (utc.tm_mon + 1) * 100 + utc.tm_mday;
}

void *loadLibrary(const char *fileName)
{
    return ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
}

void *librarySymbol(void *library, const char *name)
{
    return ::dlsym(library, name);
}

bool socketBytesReceived(int socket, std::uint64_t &count)
{
#ifdef __linux__
    tcp_info info{};
    socklen_t length = sizeof info;
    // An older kernel fills less of the structure than this header knows.
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return false;
    count = info.tcpi_bytes_received;
    return true;
#else
    (void)socket;
    (void)count;
    return false;
#endif
}

const char *name()
{
#if defined(__linux__)
    return "Linux";
#elif defined(__APPLE__)
    return "macOS";
#else
    static const std::string system = [] {
        struct utsname about
        {
        };
        return ::uname(&about) == 0 ? std::string(about.sysname) : std::string("Unix");
    }();
    return system.c_str();
#endif
}

} // namespace platform

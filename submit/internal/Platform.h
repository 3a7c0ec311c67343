// SPDX-License-Identifier: MIT
#pragma once

// Every operating-system call of the submission library outside its HTTP client goes through
// these operations; one source per platform implements them (PlatformPosix.cpp,
// PlatformWindows.cpp); the memory for request bodies has a pair of its own (PlatformMemory.h).
// The only other files that include an OS header are those of the WinINet client
// (WinInetExchange.cpp, WinInetUrlSplit.cpp), since that client is part of Windows itself.
#include "FileHandle.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

/// Opens the file named by a UTF-16 path for reading, in binary mode or, with text set, in
/// text mode (where the platform translates line ends). Other readers and writers may hold the
/// file meanwhile. The open never waits: a FIFO, a device, a directory or anything else that
/// is not a regular file gives an empty handle, as does a file that cannot be opened; why
/// (when given) then receives the system's reason.
FileHandle openRegularFile(const std::u16string &path, bool text, std::string *why = nullptr);

/// The size in bytes of an open file. False when it cannot be taken.
[[nodiscard]] bool fileSize(std::FILE *file, std::uint64_t &size);

/// What tells whether an open file changed: its size and the time of its last write, in the
/// system's own units.
struct FileStamp
{
    std::uint64_t size = 0;
    std::int64_t written = 0;

    bool operator==(const FileStamp &other) const
    {
        return size == other.size && written == other.written;
    }
};

/// The stamp of an open file. False when it cannot be taken.
[[nodiscard]] bool fileStamp(std::FILE *file, FileStamp &stamp);

/// Puts text (line feeds written as the platform's text line ends) into the file named by
/// path, changing nothing but its content: a symbolic link is followed and the file it names
/// is written, the file's permissions stay, and a file that this process may not write (a
/// read-only one, or a FIFO, a device, a directory) is left alone. Where it can, the new
/// content goes to a temporary file beside the real one, flushed to disk and then moved over
/// it, so a crash leaves the old or the new content whole; where no temporary file can be
/// made or moved (a folder that is not writable), the file is rewritten in place. A missing
/// file is created. Temporary files left by processes that died are removed on the way.
/// True when the file holds text afterwards.
[[nodiscard]] bool writeTextFile(const std::u16string &path, const std::string &text);

/// Where the last component of path starts: after its last separator, 0 when it has none.
/// POSIX separates with '/'; Windows with '/' and '\\', and a drive's ':' ends its prefix.
std::size_t fileNameStart(const std::u16string &path);

/// This process's number.
unsigned long processId();

/// Whether no process of that number runs any more, so that a file it was writing will never
/// be finished. True for a number no process of this system can have.
[[nodiscard]] bool processHasEnded(unsigned long pid);

/// Today's date on the UTC clock as year * 10000 + month * 100 + day; -1 when the clock
/// cannot be read.
int utcDayNumber();

/// Loads a shared library by file name, for good (it is never unloaded); nullptr when it
/// cannot be loaded.
void *loadLibrary(const char *fileName);

/// The address of a function of a library from loadLibrary; nullptr when it has none.
void *librarySymbol(void *library, const char *name);

#ifndef _WIN32
/// The bytes a connected TCP socket has received so far, as the system counts them, whether or
/// not the reader has taken them yet. False where the system does not tell.
[[nodiscard]] bool socketBytesReceived(int socket, std::uint64_t &count);
#endif

/// The platform's name as the user agent carries it: "Windows", "Linux", "macOS", or the
/// system's own name elsewhere.
const char *name();

} // namespace platform

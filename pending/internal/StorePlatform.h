// SPDX-License-Identifier: MIT
#pragma once

// Every operating-system call of the pending store goes through these operations, one source
// per platform implementing them (PendingStorePosix.cpp, PendingStoreWindows.cpp), or through
// the submission library's platform layer, which it shares for the process numbers. Paths are
// UTF-8 on every platform. Each operation that can fail gives the system's reason in why.
#include <cstdint>
#include <string>
#include <vector>

namespace storePlatform {

/// The separator the platform writes between folders, for paths shown to people.
extern const char separator;

/// The folder of the pending store of the program named programName: on Windows
/// %LOCALAPPDATA%\<programName>\pending, elsewhere $XDG_STATE_HOME/<programName>/pending with
/// $HOME/.local/state for an unset or relative XDG_STATE_HOME. Empty when the variables it
/// needs are not set.
std::string defaultFolder(const std::string &programName);

/// The folder that holds path, by the separators the platform takes ('/', and '\' on Windows);
/// "." for a bare name.
std::string parentFolder(const std::string &path);

/// Makes the folder and every missing folder above it; true when it exists afterwards.
[[nodiscard]] bool makeFolders(const std::string &path, std::string &why);

/// Writes bytes into a new file (an existing one is not touched) and flushes it to the disk
/// before closing it. A file that could not be written whole is removed.
[[nodiscard]] bool writeNewFile(const std::string &path, const std::string &bytes,
                                std::string &why);

/// Copies the regular file from into a new file to, flushed to the disk before closing. A copy
/// that could not be made whole is removed.
[[nodiscard]] bool copyToNewFile(const std::string &from, const std::string &to, std::string &why);

/// Gives the file a new name in one step, replacing a file of that name; fails between file
/// systems.
[[nodiscard]] bool renameFile(const std::string &from, const std::string &to, std::string &why);

/// Removes a file; true when it is gone afterwards (also when it was never there).
[[nodiscard]] bool removeFile(const std::string &path, std::string &why);

/// Makes the names that the folder holds last: the renames and removals in it are on the disk.
void flushFolder(const std::string &path);

/// The names of the regular files in a folder; empty when it cannot be read.
std::vector<std::string> folderFiles(const std::string &path);

/// The size of a regular file; false when it is no regular file or cannot be reached.
[[nodiscard]] bool regularFileSize(const std::string &path, std::uint64_t &size);

/// Now on the UTC clock, in seconds since 1970.
std::int64_t utcSeconds();

/// A lock the process holds on a file; the system lets go of it when the process ends, however
/// it ends.
using HeldLock = std::intptr_t;
constexpr HeldLock noLock = -1;

/// Takes the lock on the file at path, made when missing, without waiting: flock on POSIX
/// systems, the file opened for this process alone on Windows. noLock when another process (or
/// another taking of this one) holds it, with busy true, or when the file cannot be opened,
/// with busy false and the reason in why.
HeldLock takeLock(const std::string &path, bool &busy, std::string &why);

/// Lets go of a lock that takeLock gave.
void releaseLock(HeldLock lock);

} // namespace storePlatform

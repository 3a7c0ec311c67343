// SPDX-License-Identifier: MIT
#pragma once

#include <TestFiles.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using TextFields = std::vector<std::pair<std::string, std::string>>;

/// A boundary as the reporter makes it: 27 hyphens and 16 uppercase hexadecimal digits.
std::string reporterBoundary();

/// A multipart body laid out byte for byte as the reporter sends it: the text parts in the
/// order given, then one file part with the given file name parameter and contents, then the
/// closing delimiter.
std::string reporterBody(const std::string &boundary, const TextFields &fields,
                         const std::string &fileField, const std::string &filename,
                         const std::string &fileBytes);

/// size pseudo-random bytes, the same on every run, with sprinkle planted every 4093 bytes
/// (look-alikes of a delimiter, across any read-buffer edge).
std::string randomBytes(std::size_t size, const std::string &sprinkle);

/// The Content-Type value that goes with a boundary.
std::string multipartType(const std::string &boundary);

/// The whole contents of a file; a file that cannot be read fails the test by exception.
inline std::string readFile(const std::filesystem::path &path)
{
    return readFile(path.string());
}

/// Paths of every file and folder below folder, relative to it, sorted.
std::vector<std::string> treeBelow(const std::filesystem::path &folder);

/// Waits up to 20 s until folder holds count entries of its own (the receiver makes a report's
/// folder once it has read the upload's head, so these uploads are in flight). False when it
/// did not.
bool waitForFolders(const std::filesystem::path &folder, std::size_t count);

/// The identifier in a reply "Thank you. Your crash report was received as ID.", or "".
std::string idInReply(const std::string &reply);

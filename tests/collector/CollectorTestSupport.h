#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

using TextFields = std::vector<std::pair<std::string, std::string>>;

/// A boundary as the reporter makes it: 27 hyphens and 16 uppercase hexadecimal digits.
std::string reporterBoundary();

/// A multipart body laid out byte for byte as the reporter sends it: the text parts in the
/// order given, then one file part with the given file name parameter and contents, then the
/// closing delimiter.
std::string reporterBody(const std::string &boundary, const TextFields &fields,
                         const std::string &fileField, const std::string &filename,
                         const std::string &fileBytes);

/// The Content-Type value that goes with a boundary.
std::string multipartType(const std::string &boundary);

/// The whole contents of a file, or "<missing>" when it cannot be read.
std::string readFile(const std::filesystem::path &path);

/// Paths of every file and folder below folder, relative to it, sorted.
std::vector<std::string> treeBelow(const std::filesystem::path &folder);

/// The identifier in a reply "Thank you. Your crash report was received as ID.", or "".
std::string idInReply(const std::string &reply);

// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

/// A fresh directory under the system's temporary directory, removed with everything in it
/// when the owner goes. Paths here are UTF-8, on Windows too.
class TemporaryDirectory
{
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory &) = delete;
    TemporaryDirectory &operator=(const TemporaryDirectory &) = delete;

    const std::string &path() const { return path_; }
    /// path() + "/" + name
    std::string file(const std::string &name) const;

private:
    std::string path_;
};

/// Creates or truncates the file and writes bytes to it; throws std::runtime_error on failure.
void writeFile(const std::string &path, const std::string &bytes);
/// The whole content of a file; throws std::runtime_error when it cannot be read.
std::string readFile(const std::string &path);

/// size bytes that differ from their neighbours, so that a piece of a file that lands in the
/// wrong place shows.
std::string patternedBytes(std::size_t size);

/// Makes dir (UTF-8) the working directory for the lifetime of the object, so that a test can
/// name files relative to it, as the program names its checkpoint file.
class WorkingDirectory
{
public:
    explicit WorkingDirectory(const std::string &dir);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory &) = delete;
    WorkingDirectory &operator=(const WorkingDirectory &) = delete;

private:
    std::filesystem::path previous_;
};

/// The bytes of a text file written in the platform's text mode: each line feed is CR LF on
/// Windows.
std::string textFileBytes(const std::string &text);

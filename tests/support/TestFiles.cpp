// SPDX-License-Identifier: MIT
#include "TestFiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

TemporaryDirectory::TemporaryDirectory()
{
    // The same on every platform: a random name, taken only where nothing has it yet.
    std::random_device entropy;
    std::uniform_int_distribution<unsigned long long> draw;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "submit-test-%016llX", draw(entropy));
        const std::filesystem::path candidate = base / name;
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate.u8string();
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TemporaryDirectory::~TemporaryDirectory()
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::u8path(path_), ignored);
}

std::string TemporaryDirectory::file(const std::string &name) const
{
    return path_ + "/" + name;
}

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string &path)
{
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return content.str();
}

std::string patternedBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 % 251);
    return bytes;
}

WorkingDirectory::WorkingDirectory(const std::string &dir)
    : previous_(std::filesystem::current_path())
{
    std::filesystem::current_path(std::filesystem::u8path(dir));
}

WorkingDirectory::~WorkingDirectory()
{
    std::error_code ignored; // the folder may be gone; there is nothing to do about it here
    std::filesystem::current_path(previous_, ignored);
}

std::string textFileBytes(const std::string &text)
{
#ifdef _WIN32
    std::string bytes;
    for (const char c : text)
        bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return bytes;
#else
    return text;
#endif
}

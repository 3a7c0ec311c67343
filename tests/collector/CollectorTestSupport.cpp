// SPDX-License-Identifier: MIT
#include "CollectorTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

std::string reporterBoundary()
{
    static const char digits[] = "0123456789ABCDEF";
    std::random_device device;
    std::string boundary(27, '-');
    for (int i = 0; i < 16; ++i)
        boundary += digits[device() % 16];
    return boundary;
}

std::string reporterBody(const std::string &boundary, const TextFields &fields,
                         const std::string &fileField, const std::string &filename,
                         const std::string &fileBytes)
{
    const std::string crlf = "\r\n";
    std::string body;
    for (const auto &[name, value] : fields) {
        body += "--" + boundary + crlf;
        body += "Content-Disposition: form-data; name=\"" + name + "\"" + crlf + crlf;
        body += value + crlf;
    }
    body += "--" + boundary + crlf;
    body += "Content-Disposition: form-data; name=\"" + fileField + "\"; filename=\"" + filename +
            "\"" + crlf;
    body += "Content-Type: application/octet-stream" + crlf + crlf;
    body += fileBytes + crlf;
    body += "--" + boundary + "--" + crlf;
    return body;
}

std::string multipartType(const std::string &boundary)
{
    return "multipart/form-data; boundary=" + boundary;
}

std::vector<std::string> treeBelow(const fs::path &folder)
{
    std::vector<std::string> entries;
    std::error_code ec;
    for (const auto &entry : fs::recursive_directory_iterator(folder, ec))
        entries.push_back(entry.path().lexically_relative(folder).string());
    std::sort(entries.begin(), entries.end());
    return entries;
}

bool waitForFolders(const fs::path &folder, std::size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        std::error_code ec;
        fs::directory_iterator entries(folder, ec);
        if (!ec &&
            static_cast<std::size_t>(std::distance(entries, fs::directory_iterator())) >= count)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string idInReply(const std::string &reply)
{
    static const std::regex pattern("Thank you\\. Your crash report was received as "
                                    "([0-9]{8}T[0-9]{6}Z-[0-9a-f]{16})\\.");
    std::smatch match;
    return std::regex_match(reply, match, pattern) ? match[1].str() : std::string();
}

std::string randomBytes(std::size_t size, const std::string &sprinkle)
{
    std::mt19937 generator(7);
    std::string bytes(size, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(generator());
    // Plant look-alikes of the delimiter throughout, also across any read-buffer edge.
    for (std::size_t at = 0; at + sprinkle.size() < size; at += 4093)
        bytes.replace(at, sprinkle.size(), sprinkle);
    return bytes;
}

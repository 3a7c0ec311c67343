// SPDX-License-Identifier: MIT
#include "StoreFixture.h"

#include <algorithm>
#include <filesystem>

StoreOptions StoreFixture::options()
{
    StoreOptions options;
    options.bounds = bounds;
    options.now = [this] { return now; };
    options.say = [this](const std::string &line) { said.push_back(line); };
    return options;
}

std::string StoreFixture::dump(const std::string &name, std::size_t size)
{
    std::string bytes = "MDMP" + name;
    bytes.resize(size, '.');
    const std::string path = work.file(name);
    writeFile(path, bytes);
    return path;
}

PendingRecord StoreFixture::record(const std::string &description) const
{
    PendingRecord record;
    record.textFields = {{"comments_", "me@example.org\n" + description},
                         {"os", "Linux"},
                         {"prod", "Orvane"},
                         {"ver", "2.1"}};
    record.fileFieldName = "upload_file_minidump";
    record.fileName = "/home/user/dumps/crash.dmp";
    record.firstAttempt = record.lastAttempt = now;
    record.attempts = 1;
    record.lastFailure = "connect";
    return record;
}

std::vector<std::string> StoreFixture::storeFiles() const
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &entry :
         std::filesystem::directory_iterator(std::filesystem::u8path(folder()), error))
        names.push_back(entry.path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
}

bool fileExists(const std::string &path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::u8path(path), error);
}

// SPDX-License-Identifier: MIT
#include "IncomingReport.h"

#include "FileWriting.h"

#include <Platform.h>
#include <Utf8Conversion.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const std::array<const char *, 4> knownFields = {"comments_", "os", "prod", "ver"};
const char *const dumpField = "upload_file_minidump";
const char *const dumpFileName = "upload_file_minidump.dmp";

bool isKnownField(const std::string &name)
{
    return std::find(knownFields.begin(), knownFields.end(), name) != knownFields.end();
}

fs::path fieldPath(const fs::path &folder, const std::string &name)
{
    return folder / "fields" / (name + ".txt");
}

// The folder a part's file goes in, made when the first such part arrives.
[[nodiscard]] bool makeFolder(const fs::path &folder, std::string &error)
{
    std::error_code ec;
    fs::create_directory(folder, ec);
    if (ec)
        error = "cannot create the " + folder.filename().string() + " folder: " + ec.message();
    return !ec;
}

} // namespace

IncomingReport::IncomingReport(std::string id, fs::path folder, ReportLimits limits)
    : id_(std::move(id)), folder_(std::move(folder)), limits_(limits)
{
    summary_.id = id_;
    summary_.received = std::chrono::system_clock::now();
    summary_.dumpFile = dumpFileName;
}

IncomingReport::~IncomingReport()
{
    if (committed_)
        return;
    partFile_.close();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

bool IncomingReport::fail(std::string reason, Fault fault)
{
    failure_ = std::move(reason);
    fault_ = fault;
    return false;
}

bool IncomingReport::openPartFile(const fs::path &target)
{
    partFile_.open(temporaryNameFor(target), std::ios::binary | std::ios::trunc);
    return partFile_ ? true : fail("cannot create " + target.filename().string(), Fault::Store);
}

bool IncomingReport::beginPart(const std::string &name, bool isFile, const std::string &filename)
{
    if (++parts_ > limits_.maxParts)
        return fail("more than " + std::to_string(limits_.maxParts) + " parts", Fault::TooLarge);
    currentName_ = name;
    if (name == dumpField) {
        if (dumpBegun_)
            return fail("more than one upload_file_minidump part", Fault::Sender);
        dumpBegun_ = true;
        summary_.dumpClientFilename = filename;
        current_ = PartKind::Dump;
        return openPartFile(folder_ / dumpFileName);
    }
    if (isKnownField(name)) {
        if (!summary_.fields.emplace(name, std::string()).second)
            return fail("field " + name + " sent twice", Fault::Sender);
        current_ = PartKind::Field;
        std::string error;
        if (!makeFolder(folder_ / "fields", error))
            return fail(error, Fault::Store);
        return openPartFile(fieldPath(folder_, name));
    }
    summary_.otherParts.push_back(ReportSummary::OtherPart{name, isFile, filename, {}, 0, {}});
    current_ = isFile ? PartKind::OtherFile : PartKind::OtherText;
    if (!isFile)
        return true;
    const std::string file = "attachments/" + std::to_string(attachments_.size() + 1) + ".bin";
    summary_.otherParts.back().file = file;
    attachments_.push_back(folder_ / fs::u8path(file));
    std::string error;
    if (!makeFolder(folder_ / "attachments", error))
        return fail(error, Fault::Store);
    return openPartFile(attachments_.back());
}

bool IncomingReport::appendText(std::string &text, const char *data, std::size_t size)
{
    if (size > limits_.maxFieldSize - text.size())
        return fail("part " + currentName_ + " is larger than " +
                        std::to_string(limits_.maxFieldSize) + " bytes",
                    Fault::TooLarge);
    text.append(data, size);
    return true;
}

bool IncomingReport::appendToPart(const char *data, std::size_t size)
{
    switch (current_) {
    case PartKind::Dump:
        summary_.dumpSize += size;
        break;
    case PartKind::Field:
        if (!appendText(summary_.fields[currentName_], data, size))
            return false;
        break;
    case PartKind::OtherText:
        summary_.otherParts.back().size += size;
        return appendText(summary_.otherParts.back().value, data, size);
    case PartKind::OtherFile:
        summary_.otherParts.back().size += size;
        break;
    }
    partFile_.write(data, static_cast<std::streamsize>(size));
    return partFile_ ? true : fail("cannot write the " + currentName_ + " file", Fault::Store);
}

bool IncomingReport::endPart()
{
    current_ = PartKind::OtherFile;
    if (!partFile_.is_open())
        return true;
    partFile_.close();
    return partFile_ ? true : fail("cannot write the " + currentName_ + " file", Fault::Store);
}

const std::string *IncomingReport::field(const std::string &name) const
{
    const auto found = summary_.fields.find(name);
    return found == summary_.fields.end() ? nullptr : &found->second;
}

bool IncomingReport::commit(const ReportSender &sender)
{
    if (!dumpBegun_)
        return fail("the request has no upload_file_minidump file part", Fault::Sender);
    if (!endPart())
        return false;
    std::string error;
    const fs::path dump = folder_ / dumpFileName;
    if (!publishFile(temporaryNameFor(dump), dump, &error))
        return fail(error, Fault::Store);
    if (!makeFolder(folder_ / "fields", error))
        return fail(error, Fault::Store);
    std::vector<fs::path> files = attachments_;
    for (const auto &entry : summary_.fields)
        files.push_back(fieldPath(folder_, entry.first));
    for (const fs::path &target : files) {
        if (!publishFile(temporaryNameFor(target), target, &error))
            return fail(error, Fault::Store);
    }
    summary_.sender = sender;
    // Written last and atomically: a folder without it is not a complete report.
    if (!platform::writeTextFile(utf8ToUtf16((folder_ / "report.json").string()),
                                 summaryJson(summary_)))
        return fail("cannot write " + (folder_ / "report.json").string(), Fault::Store);
    committed_ = true;
    return true;
}

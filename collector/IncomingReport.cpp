// SPDX-License-Identifier: MIT
#include "IncomingReport.h"

#include "FileWriting.h"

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
    partFile_.open(target, std::ios::binary | std::ios::trunc);
    return partFile_ ? true : fail("cannot create " + target.filename().string(), Fault::Store);
}

bool IncomingReport::makeFolderOnce(const char *name, bool &made)
{
    if (made)
        return true;
    std::error_code ec;
    fs::create_directory(folder_ / name, ec);
    if (ec)
        return fail(std::string("cannot create the ") + name + " folder: " + ec.message(),
                    Fault::Store);
    made = true;
    return true;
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
        return makeFolderOnce("fields", fieldsFolderMade_) &&
               openPartFile(fieldPath(folder_, name));
    }
    summary_.otherParts.push_back(ReportSummary::OtherPart{name, isFile, filename, {}, 0, {}});
    current_ = isFile ? PartKind::OtherFile : PartKind::OtherText;
    if (!isFile)
        return true;
    const std::string file = "attachments/" + std::to_string(attachments_.size() + 1) + ".bin";
    summary_.otherParts.back().file = file;
    attachments_.push_back(folder_ / fs::u8path(file));
    return makeFolderOnce("attachments", attachmentsFolderMade_) &&
           openPartFile(attachments_.back());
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
    if (!makeFolderOnce("fields", fieldsFolderMade_))
        return false;
    summary_.sender = sender;
    // Written last, under a hidden name until whole: a folder without it is not a complete
    // report, and one with it never shows half a summary.
    const fs::path summary = folder_ / "report.json";
    const fs::path temporary = temporaryNameFor(summary);
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << summaryJson(summary_);
        file.close();
        if (!file)
            return fail("cannot write " + temporary.string(), Fault::Store);
    }
    std::string error;
    if (!publishFile(temporary, summary, &error))
        return fail(error, Fault::Store);
    committed_ = true;
    return true;
}

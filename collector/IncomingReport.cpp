#include "IncomingReport.h"

#include "FileWriting.h"
#include "JsonText.h"
#include "UtcTime.h"

#include <algorithm>
#include <array>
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

fs::path dumpPath(const fs::path &folder)
{
    return folder / dumpFileName;
}

} // namespace

IncomingReport::IncomingReport(std::string id, fs::path folder)
    : id_(std::move(id)), folder_(std::move(folder)), received_(std::chrono::system_clock::now())
{}

IncomingReport::~IncomingReport()
{
    if (committed_)
        return;
    dumpOut_.close();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

bool IncomingReport::fail(std::string reason, bool inStore)
{
    failure_ = std::move(reason);
    failedInStore_ = inStore;
    return false;
}

bool IncomingReport::beginPart(const std::string &name, const std::string &filename)
{
    if (name == dumpField) {
        if (dumpBegun_)
            return fail("more than one upload_file_minidump part", false);
        dumpBegun_ = true;
        dumpFilename_ = filename;
        current_ = PartKind::Dump;
        dumpOut_.open(temporaryNameFor(dumpPath(folder_)), std::ios::binary | std::ios::trunc);
        return dumpOut_ ? true : fail("cannot create the dump file", true);
    }
    if (isKnownField(name)) {
        const auto [slot, inserted] = fields_.emplace(name, std::string());
        if (!inserted)
            return fail("field " + name + " sent twice", false);
        current_ = PartKind::Field;
        currentField_ = &slot->second;
        return true;
    }
    extras_.push_back(ExtraPart{name, filename, {}, 0});
    current_ = PartKind::Extra;
    return true;
}

bool IncomingReport::appendToPart(const char *data, std::size_t size)
{
    switch (current_) {
    case PartKind::Dump:
        dumpOut_.write(data, static_cast<std::streamsize>(size));
        dumpSize_ += size;
        return dumpOut_ ? true : fail("cannot write the dump file", true);
    case PartKind::Field:
        currentField_->append(data, size);
        return true;
    case PartKind::Extra:
        if (extras_.empty())
            return true; // bytes before the first part: the multipart preamble
        extras_.back().size += size;
        if (extras_.back().filename.empty())
            extras_.back().value.append(data, size);
        return true;
    }
    return true;
}

const std::string *IncomingReport::field(const std::string &name) const
{
    const auto found = fields_.find(name);
    return found == fields_.end() ? nullptr : &found->second;
}

bool IncomingReport::commit(const ReportSender &sender)
{
    if (!dumpBegun_)
        return fail("the request has no upload_file_minidump file part", false);
    dumpOut_.close();
    if (!dumpOut_)
        return fail("cannot write the dump file", true);
    std::string error;
    if (!publishFile(temporaryNameFor(dumpPath(folder_)), dumpPath(folder_), &error))
        return fail(error, true);
    std::error_code ec;
    fs::create_directory(folder_ / "fields", ec);
    if (ec)
        return fail("cannot create the fields folder: " + ec.message(), true);
    for (const auto &[name, value] : fields_) {
        if (!writeFileAtomically(folder_ / "fields" / (name + ".txt"), value, &error))
            return fail(error, true);
    }
    if (!writeFileAtomically(folder_ / "report.json", summaryJson(sender), &error))
        return fail(error, true);
    committed_ = true;
    return true;
}

std::string IncomingReport::summaryJson(const ReportSender &sender) const
{
    std::string json = "{\n";
    json += "  \"id\": " + jsonQuoted(id_) + ",\n";
    json += "  \"received\": " + jsonQuoted(formatUtc(received_, "%Y-%m-%dT%H:%M:%SZ")) + ",\n";
    json += "  \"senderAddress\": " + jsonQuoted(sender.address) + ",\n";
    json += "  \"userAgent\": " + jsonQuoted(sender.userAgent) + ",\n";
    json += "  \"fields\": {";
    const char *separator = "\n";
    for (const auto &[name, value] : fields_) {
        json += separator;
        json += "    " + jsonQuoted(name) + ": " + jsonQuoted(value);
        separator = ",\n";
    }
    json += fields_.empty() ? "},\n" : "\n  },\n";
    json += "  \"dump\": {\"file\": " + jsonQuoted(dumpFileName) +
            ", \"size\": " + std::to_string(dumpSize_) +
            ", \"clientFilename\": " + jsonQuoted(dumpFilename_) + "},\n";
    json += "  \"otherParts\": [";
    separator = "\n";
    for (const ExtraPart &part : extras_) {
        json += separator;
        json += "    {\"name\": " + jsonQuoted(part.name);
        if (part.filename.empty())
            json += ", \"value\": " + jsonQuoted(part.value);
        else
            json += ", \"clientFilename\": " + jsonQuoted(part.filename);
        json += ", \"size\": " + std::to_string(part.size) + "}";
        separator = ",\n";
    }
    json += extras_.empty() ? "]\n" : "\n  ]\n";
    json += "}\n";
    return json;
}

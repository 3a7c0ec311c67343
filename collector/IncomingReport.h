#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

/// Who sent a report, as recorded in its summary.
struct ReportSender
{
    std::string address;
    std::string userAgent;
};

/// One report while its multipart parts arrive, stored in its own folder:
///   upload_file_minidump.dmp  the dump bytes exactly as received
///   fields/NAME.txt           the exact bytes of each known text field that was sent
///                             (comments_, os, prod, ver)
///   report.json               a summary with every field, escaped; written last, so a folder
///                             without it is a report still arriving (or abandoned)
/// Each file is written under a hidden temporary name and renamed when whole. Parts with other
/// names never become file names: text ones go into report.json, file ones are only noted there.
/// Destroying a report that was not committed removes its folder. Used by one thread at a time.
class IncomingReport
{
public:
    /// Takes over an empty folder that was just created for identifier id.
    IncomingReport(std::string id, std::filesystem::path folder);
    ~IncomingReport();
    IncomingReport(const IncomingReport &) = delete;
    IncomingReport &operator=(const IncomingReport &) = delete;

    const std::string &id() const { return id_; }
    const std::filesystem::path &folder() const { return folder_; }

    /// Starts the next part, named name; filename is the client's file name ("" for a text
    /// part) and is only recorded. Returns false and sets failure() when the part repeats a
    /// known field or a second dump arrives (the sender's fault), or the dump file cannot be
    /// created (the store's fault).
    bool beginPart(const std::string &name, const std::string &filename);

    /// Appends bytes to the current part. Returns false and sets failure() when the dump file
    /// cannot be written.
    bool appendToPart(const char *data, std::size_t size);

    /// True once a part named "upload_file_minidump" has begun.
    bool hasDump() const { return dumpBegun_; }

    /// Number of dump bytes received so far.
    std::uint64_t dumpSize() const { return dumpSize_; }

    /// The value of a known text field, or nullptr if it was not sent.
    const std::string *field(const std::string &name) const;

    /// Writes the fields and the summary and gives the dump its final name. Returns false and
    /// sets failure() when no dump part was sent or a file cannot be written; the folder is then
    /// removed by the destructor. After success the folder stays.
    bool commit(const ReportSender &sender);

    /// Why the last failing call failed.
    const std::string &failure() const { return failure_; }
    /// True when that failure lies with the store (a file could not be written), false when
    /// it lies with what was sent.
    bool failedInStore() const { return failedInStore_; }

private:
    struct ExtraPart
    {
        std::string name;
        std::string filename;
        std::string value; // kept only for text parts
        std::uint64_t size = 0;
    };
    enum class PartKind
    {
        Field,
        Dump,
        Extra
    };

    bool fail(std::string reason, bool inStore);
    std::string summaryJson(const ReportSender &sender) const;

    std::string id_;
    std::filesystem::path folder_;
    std::chrono::system_clock::time_point received_;
    std::map<std::string, std::string> fields_;
    std::vector<ExtraPart> extras_;
    PartKind current_ = PartKind::Extra;
    std::string *currentField_ = nullptr;
    bool dumpBegun_ = false;
    std::string dumpFilename_;
    std::ofstream dumpOut_;
    std::uint64_t dumpSize_ = 0;
    bool committed_ = false;
    std::string failure_;
    bool failedInStore_ = false;
};

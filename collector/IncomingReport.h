// SPDX-License-Identifier: MIT
#pragma once

#include "ReportSummary.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

/// What one report may hold besides its dump. The reporter's own fields are a line or a short
/// text each, so a text part over the limit is refused rather than held.
struct ReportLimits
{
    std::size_t maxFieldSize = 64 * 1024; ///< bytes of one text part
    std::size_t maxParts = 64;
};

/// One report while its multipart parts arrive, stored in its own folder:
///   upload_file_minidump.dmp  the dump bytes exactly as received
///   fields/NAME.txt           the exact bytes of each known text field that was sent
///                             (comments_, os, prod, ver)
///   attachments/N.bin         the exact bytes of the Nth other file part (from 1), such
///                             as a host's log
///   report.json               a summary with every field, escaped; written last, so a folder
///                             without it is a report still arriving (or abandoned)
/// The dump, the fields and the attachments go to their files under these names as they
/// arrive; report.json, written under a hidden name and renamed, marks the report whole. Each
/// folder is made once. Nothing is flushed to disk here: the caller flushes committed reports in
/// groups. Parts with other names never become file names: text ones (a host's annotations) go
/// into report.json, file ones are numbered, and report.json names each one's file. Destroying
/// a report that was not committed removes its folder. Used by one thread at a time.
class IncomingReport
{
public:
    /// Whose fault a failure is: the sender's (a malformed form), a limit's, or the store's.
    enum class Fault
    {
        None,
        Sender,
        TooLarge,
        Store
    };

    /// Takes over an empty folder that was just created for identifier id.
    IncomingReport(std::string id, std::filesystem::path folder, ReportLimits limits);
    ~IncomingReport();
    IncomingReport(const IncomingReport &) = delete;
    IncomingReport &operator=(const IncomingReport &) = delete;

    const std::string &id() const { return id_; }
    const std::filesystem::path &folder() const { return folder_; }

    /// Starts the next part, named name; isFile tells whether it came with a filename
    /// parameter, whose value filename is only recorded. Returns false and sets failure() when
    /// the part repeats a known field, a second dump arrives or the parts are too many (the
    /// sender's fault or a limit), or a file cannot be created (the store's fault).
    [[nodiscard]] bool beginPart(const std::string &name, bool isFile, const std::string &filename);

    /// Appends bytes to the current part. Returns false and sets failure() when a text part
    /// grows over the limit or a file cannot be written.
    [[nodiscard]] bool appendToPart(const char *data, std::size_t size);

    /// Ends the current part. Returns false and sets failure() when its file cannot be
    /// written.
    [[nodiscard]] bool endPart();

    /// Number of dump bytes received so far.
    std::uint64_t dumpSize() const { return summary_.dumpSize; }

    /// The value of a known text field, or nullptr if it was not sent.
    const std::string *field(const std::string &name) const;

    /// Writes the summary, which marks the report whole (not yet flushed to disk). Returns false
    /// and sets failure() when no dump part was sent or a file cannot be written; the folder
    /// is then removed by the destructor. After success the folder stays.
    [[nodiscard]] bool commit(const ReportSender &sender);

    /// Why the last failing call failed.
    const std::string &failure() const { return failure_; }
    /// Whose fault that failure was; None before any failure.
    Fault fault() const { return fault_; }

private:
    enum class PartKind
    {
        Field,
        Dump,
        OtherText,
        OtherFile
    };

    bool fail(std::string reason, Fault fault);
    [[nodiscard]] bool openPartFile(const std::filesystem::path &target);
    /// Makes the report's folder name the first time it is needed; made remembers it.
    [[nodiscard]] bool makeFolderOnce(const char *name, bool &made);
    [[nodiscard]] bool appendText(std::string &text, const char *data, std::size_t size);

    std::string id_;
    std::filesystem::path folder_;
    ReportLimits limits_;
    ReportSummary summary_;
    std::size_t parts_ = 0;
    std::vector<std::filesystem::path> attachments_; ///< their final paths, in order
    PartKind current_ = PartKind::OtherFile;
    std::string currentName_;
    std::ofstream partFile_;
    bool dumpBegun_ = false;
    bool fieldsFolderMade_ = false;
    bool attachmentsFolderMade_ = false;
    bool committed_ = false;
    std::string failure_;
    Fault fault_ = Fault::None;
};

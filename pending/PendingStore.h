// SPDX-License-Identifier: MIT
#pragma once

#include "AttemptRule.h"
#include "PendingRecord.h"

#include <UploadFailure.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// How much the store holds at most. The program takes the build settings
/// CRASHREPORTER_PENDING_MAX_*; tests set their own.
struct PendingBounds
{
    std::size_t maxReports = 20;
    int maxAgeDays = 30;                           ///< counted from a report's first attempt
    std::uint64_t maxBytes = 256ull * 1024 * 1024; ///< the dumps together
    int maxAttempts = 5;
};

/// The steps of keeping a report, in their order, for the test seam of StoreOptions.
enum class KeepStep
{
    MakeFolder,
    WriteRecord,     ///< the record into a temporary file, flushed
    PlaceRecord,     ///< the temporary record renamed to its own name
    CopyCompanion,   ///< the companion copied into a temporary file, flushed
    PlaceCompanion,  ///< and that renamed to its own name
    RenameDump,      ///< the dump renamed into the store (same file system)
    CopyDump,        ///< or copied into a temporary file, flushed
    PlaceDump,       ///< and that renamed to its own name
    RemoveOriginal,  ///< and then the original removed
    RemoveCompanion, ///< the companion's original removed, once the dump is in
    Settle,          ///< the report is kept; the bounds are applied again
};

/// Now on the UTC clock, in seconds since 1970.
std::int64_t currentUtcSeconds();

/// Writes "crashreporter: " and line on standard error.
void sayOnStandardError(const std::string &line);

struct StoreOptions
{
    PendingBounds bounds;
    std::function<std::int64_t()> now = currentUtcSeconds;
    /// Receives each line the store has for whoever reads the program's error output.
    std::function<void(const std::string &)> say = sayOnStandardError;
    /// Asked before each step of keeping; false makes the step fail as if the system had
    /// refused it. Only tests set it.
    std::function<bool(KeepStep)> beforeStep;
};

/// One report in the store.
struct PendingReport
{
    std::string id; ///< the name its files share
    PendingRecord record;
    std::uint64_t dumpBytes = 0;
};

struct KeepOutcome
{
    enum class Result
    {
        Kept,
        TooLarge, ///< larger than the store's whole byte bound: not kept, said
        Failed,   ///< the store cannot take it (read-only, full): the dump is where it was
    };
    Result result = Result::Failed;
    std::string id;  ///< of the kept report
    std::string why; ///< of a failure: the step and the system's reason
};

/// The reports that could not be sent, each a dump "<id>.dmp" and its record "<id>.record" in
/// one folder, with the companion "<id>.extra" where the report has one (the dialog's sidecar
/// of annotations and attachments). The companion is copied in before the dump arrives and its
/// original removed after: a kill loses it nowhere, and at worst leaves the original beside
/// where the dump was. Keeping writes the record first, under a temporary name then renamed, and
/// the dump's arrival under its own name is the one step that makes the report: killed at any
/// moment, the folder holds the old reports or the new one, never half of one, and the dump
/// is in one place (in two only between a copy's end and the original's removal, where the
/// store is on another file system). A lone record is a keeping under way, or one that died
/// and is cleaned away; a lone dump is a removal that died half-way. Several processes may
/// use one store at once.
class PendingStore
{
public:
    explicit PendingStore(std::string folder, StoreOptions options = {});

    const std::string &folder() const { return folder_; }

    /// Moves the dump at dumpPath into the store with record, and the file at companionPath
    /// with it where one is there, after making room by the bounds (the oldest leave first,
    /// each with a line). A dump larger than the whole byte bound is not kept, and that is
    /// said. A companion whose original cannot be removed once the report is kept stays there
    /// too, with a line.
    KeepOutcome keep(const std::string &dumpPath, const PendingRecord &record,
                     const std::string &companionPath = std::string());

    /// The reports, oldest first attempt first. On the way it removes what died half-way: a
    /// temporary file whose writer is gone, a lone record whose keeper is gone, a lone dump,
    /// a companion without a record (each of the last three with its companion); a record
    /// that cannot be read goes with its dump, with a line.
    std::vector<PendingReport> list();

    /// Where the dump of the report id is.
    std::string dumpPath(const std::string &id) const;

    /// Where the companion of the report id is when it has one: the dialog's sidecar, read
    /// again when the report is sent, its relative attachment paths taken from the folder of
    /// record.fileName, where the dump was written.
    std::string companionPath(const std::string &id) const;

    /// Removes the report id; true when it is gone.
    bool remove(const std::string &id);

    /// Removes the reports beyond the bounds, the oldest first, each with a line.
    void prune();

    /// Notes one attempt to send report (failure of kind None for one sent) by noteAttempt and
    /// carries out the verdict: a report sent, refused or out of attempts leaves the store (the
    /// last two with a line); one to retry gets its new record.
    AttemptVerdict settleAttempt(PendingReport &report, const UploadFailure &failure);

private:
    std::string path(const std::string &leaf) const;
    std::string temporaryFor(const std::string &leaf) const;
    [[nodiscard]] bool step(KeepStep which, std::string &why) const;
    [[nodiscard]] bool writeRecord(const std::string &id, const PendingRecord &record,
                                   std::string &why);
    [[nodiscard]] bool placeDump(const std::string &dumpPath, const std::string &id,
                                 std::string &why);
    [[nodiscard]] bool placeCompanion(const std::string &companionPath, const std::string &id,
                                      std::string &why);
    std::string newId() const;
    /// Removes reports beyond the bounds, leaving room for one more of incomingBytes.
    void pruneFor(std::vector<PendingReport> &reports, std::size_t incoming,
                  std::uint64_t incomingBytes);
    void leave(const PendingReport &report, const std::string &reason);

    std::string folder_;
    StoreOptions options_;
};

/// The folder of the pending store of the program named programName: on Windows
/// %LOCALAPPDATA%\<programName>\pending, elsewhere ${XDG_STATE_HOME:-$HOME/.local/state}/
/// <programName>/pending. Empty when the variables it needs are not set.
std::string defaultPendingFolder(const std::string &programName);

// SPDX-License-Identifier: MIT
#include "PendingStore.h"

#include "DecimalNumber.h"
#include "Platform.h"
#include "StorePlatform.h"
#include "UtcTime.h"

#include <FormUpload.h>
#include <Utf8Conversion.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>

namespace {

constexpr std::string_view dumpSuffix = ".dmp";
constexpr std::string_view recordSuffix = ".record";
constexpr std::string_view companionSuffix = ".extra";
/// A temporary file is "<final name>.tmp-<writer's process number>".
constexpr std::string_view temporaryMarker = ".tmp-";
constexpr std::int64_t secondsPerDay = 86400;

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

/// The process number a temporary file's name ends with; 0 for a name that is none.
unsigned long temporaryOwner(std::string_view name)
{
    const std::size_t marker = name.rfind(temporaryMarker);
    std::uint64_t pid = 0;
    if (marker == std::string_view::npos ||
        !parseDecimal(name.substr(marker + temporaryMarker.size()), pid, 0xFFFFFFFFu))
        return 0;
    return static_cast<unsigned long>(pid);
}

/// The keeper's process number in an id "<time>-<pid>-<serial>"; 0 for an id of another shape.
unsigned long keeperOf(std::string_view id)
{
    const std::size_t first = id.find('-');
    const std::size_t last = id.rfind('-');
    std::uint64_t pid = 0;
    if (first == std::string_view::npos || first == last ||
        !parseDecimal(id.substr(first + 1, last - first - 1), pid, 0xFFFFFFFFu))
        return 0;
    return static_cast<unsigned long>(pid);
}

std::string describeReport(const PendingReport &report)
{
    return "pending report " + report.id + " (first tried " +
           formatUtcTime(report.record.firstAttempt) + ", " + std::to_string(report.dumpBytes) +
           " bytes)";
}

const char *stepName(KeepStep step)
{
    static const char *const names[] = {
        "making the store's folder", "writing the record",  "placing the record",
        "copying the sidecar",       "placing the sidecar", "moving the report file",
        "copying the report file",   "placing the copy",    "removing the original",
        "removing the sidecar",      "applying the bounds",
    };
    return names[static_cast<int>(step)];
}

} // namespace

std::int64_t currentUtcSeconds()
{
    return storePlatform::utcSeconds();
}

void sayOnStandardError(const std::string &line)
{
    std::fprintf(stderr, "crashreporter: %s\n", line.c_str());
    std::fflush(stderr);
}

std::string defaultPendingFolder(const std::string &programName)
{
    return storePlatform::defaultFolder(programName);
}

PendingStore::PendingStore(std::string folder, StoreOptions options)
    : folder_(std::move(folder)), options_(std::move(options))
{
    if (!options_.now)
        options_.now = currentUtcSeconds;
    if (!options_.say)
        options_.say = [](const std::string &) {};
}

std::string PendingStore::path(const std::string &leaf) const
{
    return folder_ + storePlatform::separator + leaf;
}

std::string PendingStore::temporaryFor(const std::string &leaf) const
{
    return path(leaf + std::string(temporaryMarker) + std::to_string(platform::processId()));
}

std::string PendingStore::dumpPath(const std::string &id) const
{
    return path(id + std::string(dumpSuffix));
}

std::string PendingStore::companionPath(const std::string &id) const
{
    return path(id + std::string(companionSuffix));
}

bool PendingStore::step(KeepStep which, std::string &why) const
{
    if (!options_.beforeStep || options_.beforeStep(which))
        return true;
    why = "refused by the test";
    return false;
}

std::string PendingStore::newId() const
{
    static std::atomic<unsigned int> serial{0};
    std::string stamp = formatUtcTime(options_.now());
    stamp.erase(
        std::remove_if(stamp.begin(), stamp.end(), [](char c) { return c == '-' || c == ':'; }),
        stamp.end());
    const std::string prefix = stamp + "-" + std::to_string(platform::processId()) + "-";
    // A number of this process's that an earlier process of the same number left is skipped.
    for (;;) {
        std::string id = prefix + std::to_string(serial++);
        std::uint64_t size = 0;
        if (!storePlatform::regularFileSize(path(id + std::string(recordSuffix)), size) &&
            !storePlatform::regularFileSize(dumpPath(id), size))
            return id;
    }
}

bool PendingStore::writeRecord(const std::string &id, const PendingRecord &record, std::string &why)
{
    const std::string final = path(id + std::string(recordSuffix));
    const std::string temporary = temporaryFor(id + std::string(recordSuffix));
    std::string ignored;
    static_cast<void>(storePlatform::removeFile(temporary, ignored));
    if (!step(KeepStep::WriteRecord, why) ||
        !storePlatform::writeNewFile(temporary, formatRecord(record), why)) {
        why = std::string(stepName(KeepStep::WriteRecord)) + ": " + why;
        return false;
    }
    if (step(KeepStep::PlaceRecord, why) && storePlatform::renameFile(temporary, final, why))
        return true;
    why = std::string(stepName(KeepStep::PlaceRecord)) + ": " + why;
    static_cast<void>(storePlatform::removeFile(temporary, ignored));
    return false;
}

bool PendingStore::placeDump(const std::string &dumpPath_, const std::string &id, std::string &why)
{
    const std::string final = dumpPath(id);
    if (step(KeepStep::RenameDump, why) && storePlatform::renameFile(dumpPath_, final, why))
        return true;
    // Another file system: a whole copy first, and only then does the original go.
    const std::string temporary = temporaryFor(id + std::string(dumpSuffix));
    std::string ignored;
    KeepStep failed = KeepStep::CopyDump;
    if (step(failed, why) && storePlatform::copyToNewFile(dumpPath_, temporary, why)) {
        failed = KeepStep::PlaceDump;
        if (step(failed, why) && storePlatform::renameFile(temporary, final, why)) {
            failed = KeepStep::RemoveOriginal;
            if (step(failed, why) && storePlatform::removeFile(dumpPath_, why))
                return true;
            // Two copies would be sent twice: the store gives its own up.
            static_cast<void>(storePlatform::removeFile(final, ignored));
        }
    }
    static_cast<void>(storePlatform::removeFile(temporary, ignored));
    why = std::string(stepName(failed)) + ": " + why;
    return false;
}

bool PendingStore::placeCompanion(const std::string &companionPath_, const std::string &id,
                                  std::string &why)
{
    // A copy, the original staying until the dump is in: a kill before that loses nothing.
    const std::string temporary = temporaryFor(id + std::string(companionSuffix));
    KeepStep failed = KeepStep::CopyCompanion;
    if (step(failed, why) && storePlatform::copyToNewFile(companionPath_, temporary, why)) {
        failed = KeepStep::PlaceCompanion;
        if (step(failed, why) && storePlatform::renameFile(temporary, companionPath(id), why))
            return true;
    }
    std::string ignored;
    static_cast<void>(storePlatform::removeFile(temporary, ignored));
    why = std::string(stepName(failed)) + ": " + why;
    return false;
}

KeepOutcome PendingStore::keep(const std::string &dumpPath_, const PendingRecord &record,
                               const std::string &companionPath_)
{
    using Result = KeepOutcome::Result;
    std::uint64_t size = 0;
    if (!storePlatform::regularFileSize(dumpPath_, size))
        return {Result::Failed, {}, "the report file is not there"};
    if (size > options_.bounds.maxBytes) {
        options_.say("the report file (" + std::to_string(size) +
                     " bytes) is larger than the pending store holds in all (" +
                     std::to_string(options_.bounds.maxBytes) + " bytes); it is not kept");
        return {Result::TooLarge, {}, "larger than the store"};
    }
    std::string why;
    if (!step(KeepStep::MakeFolder, why) || !storePlatform::makeFolders(folder_, why))
        return {Result::Failed, {}, std::string(stepName(KeepStep::MakeFolder)) + ": " + why};
    std::vector<PendingReport> reports = list();
    pruneFor(reports, 1, size);

    const std::string id = newId();
    // Without its dump the record is no report yet: a kill from here on loses nothing.
    if (!writeRecord(id, record, why))
        return {Result::Failed, {}, why};
    std::uint64_t companionSize = 0;
    const bool withCompanion =
        !companionPath_.empty() && storePlatform::regularFileSize(companionPath_, companionSize);
    std::string ignored;
    if ((withCompanion && !placeCompanion(companionPath_, id, why)) ||
        !placeDump(dumpPath_, id, why)) {
        static_cast<void>(storePlatform::removeFile(companionPath(id), ignored));
        static_cast<void>(storePlatform::removeFile(path(id + std::string(recordSuffix)), ignored));
        return {Result::Failed, {}, why};
    }
    if (withCompanion &&
        !(step(KeepStep::RemoveCompanion, why) && storePlatform::removeFile(companionPath_, why)))
        options_.say("the sidecar " + companionPath_ +
                     " went into the pending store but stays "
                     "where it was too (" +
                     stepName(KeepStep::RemoveCompanion) + ": " + why + ")");
    storePlatform::flushFolder(folder_);
    // Another keeper may have made room at the same time for a report of its own.
    if (step(KeepStep::Settle, why))
        prune();
    return {Result::Kept, id, {}};
}

std::vector<PendingReport> PendingStore::list()
{
    struct Parts
    {
        bool record = false;
        bool dump = false;
        bool companion = false;
    };
    std::map<std::string, Parts> found;
    std::string ignored;
    for (const std::string &name : storePlatform::folderFiles(folder_)) {
        if (const unsigned long writer = temporaryOwner(name)) {
            if (writer != platform::processId() && platform::processHasEnded(writer))
                static_cast<void>(storePlatform::removeFile(path(name), ignored));
        } else if (endsWith(name, recordSuffix)) {
            found[name.substr(0, name.size() - recordSuffix.size())].record = true;
        } else if (endsWith(name, dumpSuffix)) {
            found[name.substr(0, name.size() - dumpSuffix.size())].dump = true;
        } else if (endsWith(name, companionSuffix)) {
            found[name.substr(0, name.size() - companionSuffix.size())].companion = true;
        }
    }
    std::vector<PendingReport> reports;
    for (const auto &[id, parts] : found) {
        const std::string recordPath = path(id + std::string(recordSuffix));
        // A keeping writes the record first, so a companion without one is a removal that
        // died half-way, as a lone dump is.
        if (!parts.record) {
            static_cast<void>(storePlatform::removeFile(dumpPath(id), ignored));
            static_cast<void>(storePlatform::removeFile(companionPath(id), ignored));
            continue;
        }
        if (!parts.dump) {
            const unsigned long keeper = keeperOf(id);
            if (keeper != platform::processId() &&
                (keeper == 0 || platform::processHasEnded(keeper))) {
                static_cast<void>(storePlatform::removeFile(companionPath(id), ignored));
                static_cast<void>(storePlatform::removeFile(recordPath, ignored));
            }
            continue;
        }
        PendingReport report{id, {}, 0};
        BodyBuffer text;
        if (!FormUpload::readWholeFile(utf8ToUtf16(recordPath), text) ||
            !parseRecord(text.view(), report.record) ||
            !storePlatform::regularFileSize(dumpPath(id), report.dumpBytes)) {
            // Only the disk can have damaged it: every write is whole or not there.
            options_.say("pending report " + id +
                         " has a record that cannot be read; it leaves the store");
            remove(id);
            continue;
        }
        reports.push_back(std::move(report));
    }
    std::sort(reports.begin(), reports.end(), [](const PendingReport &a, const PendingReport &b) {
        return a.record.firstAttempt != b.record.firstAttempt
                   ? a.record.firstAttempt < b.record.firstAttempt
                   : a.id < b.id;
    });
    return reports;
}

bool PendingStore::remove(const std::string &id)
{
    // The record first: a removal cut short leaves a lone dump or companion, which no listing
    // takes for a report.
    std::string why;
    return storePlatform::removeFile(path(id + std::string(recordSuffix)), why) &&
           storePlatform::removeFile(dumpPath(id), why) &&
           storePlatform::removeFile(companionPath(id), why);
}

void PendingStore::leave(const PendingReport &report, const std::string &reason)
{
    remove(report.id);
    options_.say(describeReport(report) + " leaves the store: " + reason);
}

void PendingStore::pruneFor(std::vector<PendingReport> &reports, std::size_t incoming,
                            std::uint64_t incomingBytes)
{
    const PendingBounds &bounds = options_.bounds;
    const std::int64_t oldest = options_.now() - bounds.maxAgeDays * secondsPerDay;
    std::uint64_t bytes = incomingBytes;
    std::vector<PendingReport> staying;
    for (const PendingReport &report : reports) {
        if (report.record.firstAttempt < oldest) {
            leave(report, "it is older than " + std::to_string(bounds.maxAgeDays) + " days");
            continue;
        }
        bytes += report.dumpBytes;
        staying.push_back(report);
    }
    // Oldest first, until the rest fits both bounds.
    std::size_t first = 0;
    while (first < staying.size() &&
           (staying.size() - first + incoming > bounds.maxReports || bytes > bounds.maxBytes)) {
        const bool overCount = staying.size() - first + incoming > bounds.maxReports;
        const PendingReport &report = staying[first++];
        leave(report,
              overCount
                  ? "the store holds at most " + std::to_string(bounds.maxReports) + " reports"
                  : "the store holds at most " + std::to_string(bounds.maxBytes) + " bytes");
        bytes -= report.dumpBytes;
    }
    reports.assign(staying.begin() + static_cast<std::ptrdiff_t>(first), staying.end());
}

void PendingStore::prune()
{
    std::vector<PendingReport> reports = list();
    pruneFor(reports, 0, 0);
}

AttemptVerdict PendingStore::settleAttempt(PendingReport &report, const UploadFailure &failure)
{
    const AttemptVerdict verdict =
        noteAttempt(report.record, failure, options_.now(), options_.bounds.maxAttempts);
    switch (verdict) {
    case AttemptVerdict::Sent:
        remove(report.id);
        break;
    case AttemptVerdict::Refused:
        leave(report, "the server refuses it as it is (" + describeFailure(failure) + ")");
        break;
    case AttemptVerdict::Exhausted:
        leave(report,
              "it was tried " + std::to_string(report.record.attempts) + " times without success");
        break;
    case AttemptVerdict::Retry: {
        std::string why;
        if (!writeRecord(report.id, report.record, why))
            options_.say(describeReport(report) + " keeps its old record: " + why);
        break;
    }
    }
    return verdict;
}

// SPDX-License-Identifier: MIT
#include "PendingHandOver.h"

#include "BuildSettings.h"
#include "ProgramStore.h"

#include <FormUpload.h>
#include <PendingStore.h>

void PendingHandOver::noteForm(const FormMap &textFields, const FormMap &fileFields)
{
    // The bytes that go on the wire, in the order they go.
    record.textFields.clear();
    for (const auto &[name, value] : textFields)
        record.textFields.emplace_back(FormUpload::toUtf8Bytes(name),
                                       FormUpload::toUtf8Bytes(value));
    if (!fileFields.empty()) {
        record.fileFieldName = FormUpload::toUtf8Bytes(fileFields.begin()->first);
        record.fileName = FormUpload::toUtf8Bytes(fileFields.begin()->second);
    }
}

void PendingHandOver::noteOutcome(const UploadFailure &failure)
{
    lastFailure = failure;
    verdict = noteAttempt(record, failure, currentUtcSeconds(), CRASHREPORTER_PENDING_MAX_ATTEMPTS);
}

void PendingHandOver::noteNoAttempt()
{
    record.firstAttempt = record.lastAttempt = currentUtcSeconds();
    record.attempts = 0;
    verdict = AttemptVerdict::Retry;
}

bool PendingHandOver::handOver(const QString &reportPath, const QString &sidecarPath) const
{
    switch (verdict) {
    case AttemptVerdict::Sent:
        return false;
    case AttemptVerdict::Refused:
        sayOnStandardError("the server refuses the report as it is (" +
                           describeFailure(lastFailure) + "); it is not kept for a later attempt");
        return false;
    case AttemptVerdict::Exhausted:
        sayOnStandardError("the report was tried " + std::to_string(record.attempts) +
                           " times without success; it is not kept for a later attempt");
        return false;
    case AttemptVerdict::Retry:
        break;
    }
    const std::string path = reportPath.toStdString();
    const std::string folder = programPendingFolder();
    if (folder.empty()) {
        sayOnStandardError("the report cannot be kept for a later attempt, since no folder is "
                           "known for the pending store (HOME is not set); it stays at " +
                           path);
        return true;
    }
    PendingStore store(folder, programStoreOptions());
    const KeepOutcome outcome = store.keep(path, record, sidecarPath.toStdString());
    switch (outcome.result) {
    case KeepOutcome::Result::Kept:
        sayOnStandardError("the report was not sent and waits at " + store.dumpPath(outcome.id) +
                           " for a later attempt");
        return true;
    case KeepOutcome::Result::TooLarge:
        return false;
    case KeepOutcome::Result::Failed:
        break;
    }
    sayOnStandardError("the report cannot be kept in the pending store " + folder + " (" +
                       outcome.why + "); it stays at " + path);
    return true;
}

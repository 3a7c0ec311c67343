// SPDX-License-Identifier: MIT
#pragma once

#include <AttemptRule.h>
#include <FormMap.h>
#include <PendingRecord.h>
#include <UploadFailure.h>

#include <QString>

/// The dialog's side of the pending store (CRASHREPORTER_PENDING_REPORTS): notes the form and
/// the end of each attempt, and at close moves a report whose last attempt did not send into
/// the user's store, for a later run to send with the user's words.
class PendingHandOver
{
public:
    /// The form of the attempt that starts, as it goes out, without the sidecar's fields
    /// and parts: the sidecar goes into the store itself.
    void noteForm(const FormMap &textFields, const FormMap &fileFields);
    /// How that attempt ended; kind None for a report sent.
    void noteOutcome(const UploadFailure &failure);
    /// The form is kept untried: no window could be shown to ask the user (one is open
    /// already).
    void noteNoAttempt();

    /// Moves the report at reportPath, and its sidecar at sidecarPath where there is one, into
    /// the store when the attempts call for it, saying so on standard error. True when its fate is
    /// settled: kept there, or left where it is since the store cannot take it. False when the
    /// store is not for it (sent, refused as it is, out of attempts, too large: the last three
    /// said), and the caller goes on without it.
    bool handOver(const QString &reportPath, const QString &sidecarPath) const;

private:
    PendingRecord record;
    UploadFailure lastFailure;
    AttemptVerdict verdict = AttemptVerdict::Sent;
};

// SPDX-License-Identifier: MIT
#pragma once

#include "UploadTarget.h"

#include <AttemptRule.h>
#include <FormMap.h>
#include <PendingStore.h>

#include <cstdint>
#include <string>
#include <vector>

/// A pending report's form as its record holds it: the text fields and the file part's name
/// byte for byte as they were first to go out, with the crashed product's identity, and the
/// dump read from where it waits in the store; then what its companion sidecar adds, as the
/// dialog added it.
struct PendingForm
{
    FormMap textFields;
    FormMap fileFields;
    FormMap fileNames; ///< the part's file name, for ReportDispatcher::dispatch
};
PendingForm pendingForm(const PendingStore &store, const PendingReport &report);

/// True when report may be tried at now: it has no not-before time or that has come.
bool isDue(const PendingReport &report, std::int64_t now);

/// The line for standard error of what one attempt made of report.
std::string attemptLine(const PendingReport &report, AttemptVerdict verdict);

/// Sends each of reports due now once, one after another, without a window, settles each in
/// store and says on standard error what became of it: the run of a user who chose to have
/// pending reports sent without asking.
void sendDueReports(PendingStore &store, std::vector<PendingReport> reports,
                    const UploadTarget &target);

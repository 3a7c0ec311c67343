// SPDX-License-Identifier: MIT
#pragma once

#include "UploadTarget.h"

#include <Submission.h>

#include <string>

/// What one dispatch handed back.
struct UploadOutcome
{
    DispatchResult result = DispatchResult::Failed;
    std::u16string reply;
    UploadFailure failure;
};

/// Sends one report to target's URL with transfer, counting it in target's checkpoint when it
/// goes through. A new dispatcher each call reads the tally again, so a second attempt counts
/// on top of whatever another reporter process wrote in between. fileNames is
/// ReportDispatcher::dispatch's: a report sent from the pending store keeps its part's name.
UploadOutcome dispatchReport(const UploadTarget &target, const TransferOptions &transfer,
                             const FormMap &textFields, const FormMap &fileFields,
                             const FormMap &fileNames = {});

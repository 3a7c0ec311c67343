// SPDX-License-Identifier: MIT
#include "ReportDispatch.h"

UploadOutcome dispatchReport(const UploadTarget &target, const TransferOptions &transfer,
                             const FormMap &textFields, const FormMap &fileFields,
                             const FormMap &fileNames)
{
    ReportDispatcher dispatcher(target.checkpointPath, currentUtcDayNumber, transfer);
    dispatcher.setDailyLimit(target.dailyLimit);
    UploadOutcome outcome;
    outcome.result = dispatcher.dispatch(target.reportUrl, textFields, fileFields, &outcome.reply,
                                         &outcome.failure, fileNames);
    return outcome;
}

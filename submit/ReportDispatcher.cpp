// SPDX-License-Identifier: MIT
#include "ReportDispatcher.h"

#include "Checkpoint.h"
#include "FormUpload.h"
#include "Platform.h"

#include <climits>

int currentUtcDayNumber()
{
    return platform::utcDayNumber();
}

ReportDispatcher::ReportDispatcher(std::u16string checkpointPath, DayClock today,
                                   TransferOptions transfer)
    : checkpointPath_(std::move(checkpointPath)),
      today_(today ? std::move(today) : DayClock(currentUtcDayNumber)),
      transfer_(std::move(transfer))
{
    if (checkpointPath_.empty())
        return;
    const Checkpoint tally = Checkpoint::read(checkpointPath_);
    tallyDate_ = tally.date;
    tallyCount_ = tally.count;
}

DispatchResult ReportDispatcher::dispatch(const std::u16string &url, const FormMap &textFields,
                                          const FormMap &fileFields, std::u16string *reply,
                                          UploadFailure *failure, const FormMap &fileNames)
{
    // One reading of the clock serves the whole dispatch, even a send that outlasts midnight.
    const int today = today_();
    if (today == tallyDate_ && dailyLimit_ != -1 && tallyCount_ >= dailyLimit_) {
        if (failure)
            *failure = {FailureKind::OverDailyLimit, 0,
                        std::to_string(tallyCount_) + " sent today, the limit is " +
                            std::to_string(dailyLimit_)};
        return DispatchResult::OverDailyLimit;
    }

    int status = 0;
    if (!FormUpload::postForm(url, textFields, fileFields, reply, &status, transfer_, failure,
                              fileNames))
        return status >= 400 && status <= 499 ? DispatchResult::Rejected : DispatchResult::Failed;

    if (today != tallyDate_) {
        tallyDate_ = today;
        tallyCount_ = 0;
    }
    // A damaged file may claim the largest count; it stays there instead of overflowing.
    if (tallyCount_ < INT_MAX)
        ++tallyCount_;
    // The report went through whether or not the tally could be stored; an unwritable file
    // costs only the count across runs.
    if (!checkpointPath_.empty())
        static_cast<void>(Checkpoint{tallyDate_, tallyCount_}.write(checkpointPath_));
    return DispatchResult::Sent;
}

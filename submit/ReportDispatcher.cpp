#include "ReportDispatcher.h"

#include "Checkpoint.h"
#include "FormUpload.h"

#include <climits>
#include <ctime>

int currentUtcDayNumber()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (!gmtime_r(&now, &utc))
        return -1;
    return (utc.tm_year + 1900) * 10000 + (utc.tm_mon + 1) * 100 + utc.tm_mday;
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
                                          const FormMap &fileFields, std::u16string *reply)
{
    // One reading of the clock serves the whole dispatch, even a send that outlasts midnight.
    const int today = today_();
    if (today == tallyDate_ && dailyLimit_ != -1 && tallyCount_ >= dailyLimit_)
        return DispatchResult::OverDailyLimit;

    int status = 0;
    if (!FormUpload::postForm(url, textFields, fileFields, reply, &status, transfer_))
        return status >= 400 && status <= 499 ? DispatchResult::Rejected : DispatchResult::Failed;

    if (today != tallyDate_) {
        tallyDate_ = today;
        tallyCount_ = 0;
    }
    // A damaged file may claim the largest count; it stays there instead of overflowing.
    if (tallyCount_ < INT_MAX)
        ++tallyCount_;
    if (!checkpointPath_.empty())
        Checkpoint{tallyDate_, tallyCount_}.write(checkpointPath_);
    return DispatchResult::Sent;
}

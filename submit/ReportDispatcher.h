// SPDX-License-Identifier: MIT
#pragma once

#include "DispatchResult.h"
#include "FormMap.h"
#include "TransferOptions.h"
#include "UploadFailure.h"

#include <functional>
#include <string>

/// Today's UTC date from the system clock as year*10000 + month*100 + day.
int currentUtcDayNumber();

/// Sends one report through FormUpload::postForm and keeps the daily tally of successful sends
/// in the checkpoint file. Holds no open file or network resource between calls.
class ReportDispatcher
{
public:
    using DayClock = std::function<int()>;

    /// Reads the tally from the checkpoint file at checkpointPath (relative to the working
    /// directory); an empty path keeps the tally in memory only. Never fails: a missing or
    /// damaged file gives the empty tally. today is asked once per dispatch. The program keeps
    /// the defaults of today and transfer; they are there for tests, which fix the day and
    /// shorten the time-outs.
    explicit ReportDispatcher(std::u16string checkpointPath, DayClock today = currentUtcDayNumber,
                              TransferOptions transfer = {});

    /// Sends the form unless today's tally has reached the daily limit (OverDailyLimit, nothing
    /// sent). Sent: status 200 and the reply read whole, *reply replaced, the tally counted and
    /// the file rewritten (a file that cannot be written leaves the tally in memory only).
    /// Rejected: a status from 400 to 499. Failed: anything else. reply may be null. For every
    /// result but Sent, *failure (when given) says why. fileNames is postForm's.
    [[nodiscard]] DispatchResult dispatch(const std::u16string &url, const FormMap &textFields,
                                          const FormMap &fileFields, std::u16string *reply,
                                          UploadFailure *failure = nullptr,
                                          const FormMap &fileNames = {});

    int tallyDate() const { return tallyDate_; }
    int tallyCount() const { return tallyCount_; }
    int dailyLimit() const { return dailyLimit_; }
    /// Most successful sends per UTC day; -1 (the default) for no limit. The program sets the
    /// one it was built with (CRASHREPORTER_DAILY_UPLOAD_LIMIT) for every send.
    void setDailyLimit(int limit) { dailyLimit_ = limit; }

private:
    std::u16string checkpointPath_;
    int dailyLimit_ = -1;
    int tallyDate_ = -1;
    int tallyCount_ = 0;
    DayClock today_;
    TransferOptions transfer_;
};

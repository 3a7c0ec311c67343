// SPDX-License-Identifier: MIT
#pragma once

/// Outcome of one ReportDispatcher::dispatch. The values are stable: they may be logged or
/// compared as numbers.
enum class DispatchResult : int
{
    Failed = 0,         ///< no acceptable answer: not built, not sent, no status, 5xx, short body
    Rejected = 1,       ///< the server answered with a status from 400 to 499
    Sent = 2,           ///< status 200 and the reply read whole
    OverDailyLimit = 3, ///< today's tally reached the daily limit; nothing was sent
};

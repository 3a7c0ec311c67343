// SPDX-License-Identifier: MIT
#include "AttemptRule.h"

#include <RetryAfter.h>

#include <algorithm>

namespace {

constexpr std::int64_t secondsPerDay = 86400;
/// A server asking for more is taken to mean "much later"; the age bound ends it sooner.
constexpr std::uint64_t longestRetryDelay = 365 * secondsPerDay;

/// Failures that say the report itself is wrong: sent again it would meet the same answer.
bool refusesTheReport(const UploadFailure &failure)
{
    switch (failure.kind) {
    case FailureKind::BadForm:
    case FailureKind::UnreadableFile:
    case FailureKind::TooLarge:
        return true;
    case FailureKind::Status:
        return failure.status == 400 || failure.status == 415;
    default:
        return false;
    }
}

} // namespace

bool retryAfterTime(std::string_view value, std::int64_t now, std::int64_t &notBefore)
{
    RetryAfter read;
    if (!readRetryAfter(value, read))
        return false;
    notBefore =
        read.isDate
            ? std::max(read.date, now)
            : now + static_cast<std::int64_t>(std::min(read.delaySeconds, longestRetryDelay));
    return true;
}

AttemptVerdict noteAttempt(PendingRecord &record, const UploadFailure &failure, std::int64_t now,
                           int maxAttempts)
{
    if (record.firstAttempt == 0)
        record.firstAttempt = now;
    record.lastAttempt = now;
    record.lastFailure = failureKindName(failure.kind);
    record.lastStatus = failure.status;
    record.notBefore = 0;
    if (failure.kind == FailureKind::OverDailyLimit) {
        // Nothing went out; the tally starts again with the next UTC day.
        record.notBefore = (now / secondsPerDay + 1) * secondsPerDay;
        return AttemptVerdict::Retry;
    }
    ++record.attempts;
    if (failure.kind == FailureKind::None)
        return AttemptVerdict::Sent;
    if (refusesTheReport(failure))
        return AttemptVerdict::Refused;
    if (record.attempts >= maxAttempts)
        return AttemptVerdict::Exhausted;
    if (!failure.retryAfter.empty() && !retryAfterTime(failure.retryAfter, now, record.notBefore))
        record.notBefore = 0;
    return AttemptVerdict::Retry;
}

const char *verdictName(AttemptVerdict verdict)
{
    switch (verdict) {
    case AttemptVerdict::Sent:
        return "sent";
    case AttemptVerdict::Retry:
        return "retry";
    case AttemptVerdict::Refused:
        return "refused";
    case AttemptVerdict::Exhausted:
        return "exhausted";
    }
    return "retry";
}

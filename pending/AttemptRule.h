// SPDX-License-Identifier: MIT
#pragma once

#include "PendingRecord.h"

#include <UploadFailure.h>

#include <cstdint>
#include <string_view>

/// What becomes of a report after one attempt to send it.
enum class AttemptVerdict
{
    Sent,      ///< it went through: it leaves the store
    Retry,     ///< it may go through later: kept, no attempt before the record's notBefore
    Refused,   ///< refused as it is (400, 415, too large, a form or file that cannot be sent):
               ///< removed
    Exhausted, ///< the attempts allowed are used up: removed
};

/// Notes one attempt that ended with failure (kind None for a report sent) at now in record
/// and says what becomes of the report. No connection, a server asking to be tried later (429,
/// 503), another 5xx, 408 and every other failure that may pass are retried, with the server's
/// Retry-After as the not-before time; a report over the daily limit waits for the next UTC day and
/// that counts as no attempt. A retry that would make maxAttempts attempts or more is Exhausted
/// instead.
AttemptVerdict noteAttempt(PendingRecord &record, const UploadFailure &failure, std::int64_t now,
                           int maxAttempts);

/// The time a Retry-After value names: now plus its seconds (at most a year), or its HTTP date
/// (now when that has passed). False for a value that is neither.
[[nodiscard]] bool retryAfterTime(std::string_view value, std::int64_t now,
                                  std::int64_t &notBefore);

/// "sent", "retry", "refused" or "exhausted", for lines and tests.
const char *verdictName(AttemptVerdict verdict);

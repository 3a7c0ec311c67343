// SPDX-License-Identifier: MIT
#include "AttemptRule.h"
#include "TestTable.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t now = 1714564800; // 2024-05-01T12:00:00Z
constexpr std::int64_t nextDay = 1714608000;
constexpr int maxAttempts = 5;

struct AttemptCase : testTable::Row
{
    UploadFailure failure;
    int attemptsBefore;
    AttemptVerdict verdict;
    int attemptsAfter;
    std::int64_t notBefore; ///< 0 for none
};

class AttemptEnd : public testing::TestWithParam<AttemptCase>
{
};

TEST_P(AttemptEnd, DecidesWhatBecomesOfTheReport)
{
    const AttemptCase &row = GetParam();
    PendingRecord record;
    record.attempts = row.attemptsBefore;
    record.firstAttempt = row.attemptsBefore > 0 ? now - 3600 : 0;
    record.notBefore = now - 1; // an earlier attempt's, which the new one replaces
    EXPECT_EQ(verdictName(noteAttempt(record, row.failure, now, maxAttempts)),
              std::string(verdictName(row.verdict)));
    EXPECT_EQ(record.attempts, row.attemptsAfter);
    EXPECT_EQ(record.notBefore, row.notBefore);
    EXPECT_EQ(record.lastAttempt, now);
    EXPECT_EQ(record.firstAttempt, row.attemptsBefore > 0 ? now - 3600 : now);
    EXPECT_EQ(record.lastFailure, failureKindName(row.failure.kind));
    EXPECT_EQ(record.lastStatus, row.failure.status);
}

UploadFailure status(int code, std::string retryAfter = {})
{
    return {FailureKind::Status, code, {}, std::move(retryAfter)};
}

UploadFailure rateLimited(int code, std::string retryAfter = {})
{
    return {FailureKind::RateLimited, code, {}, std::move(retryAfter)};
}

UploadFailure tooLarge(int code)
{
    return {FailureKind::TooLarge, code, {}, {}};
}

UploadFailure kind(FailureKind failureKind)
{
    return {failureKind, 0, {}, {}};
}

using Verdict = AttemptVerdict;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, AttemptEnd,
    testing::Values(
        AttemptCase{{"sent"},                 kind(FailureKind::None),           1, Verdict::Sent,      2, 0},
        AttemptCase{{"noConnection"},         kind(FailureKind::Connect),        0, Verdict::Retry,     1, 0},
        AttemptCase{{"serverError"},          status(500),                       1, Verdict::Retry,     2, 0},
        AttemptCase{{"unavailableInSeconds"}, rateLimited(503, "120"),                1, Verdict::Retry,     2, now + 120},
        AttemptCase{{"requestTimeout"},       status(408),                       1, Verdict::Retry,     2, 0},
        AttemptCase{{"tooManyUntilADate"},    rateLimited(429, "Wed, 01 May 2024 14:00:00 GMT"), 1, Verdict::Retry, 2, now + 7200},
        AttemptCase{{"dateAlreadyPast"},      rateLimited(429, "Wed, 01 May 2024 11:00:00 GMT"), 1, Verdict::Retry, 2, now},
        AttemptCase{{"retryAfterGarbled"},    rateLimited(503, "soon"),               1, Verdict::Retry,     2, 0},
        AttemptCase{{"retryAfterOverAYear"},  rateLimited(503, "99999999999"),        1, Verdict::Retry,     2, now + 365 * 86400},
        AttemptCase{{"stalled"},              kind(FailureKind::Stall),          1, Verdict::Retry,     2, 0},
        AttemptCase{{"cancelled"},            kind(FailureKind::Cancelled),      0, Verdict::Retry,     1, 0},
        AttemptCase{{"notFound"},             status(404),                       1, Verdict::Retry,     2, 0},
        AttemptCase{{"badRequest"},           status(400),                       1, Verdict::Refused,   2, 0},
        AttemptCase{{"tooLarge"},             tooLarge(413),                     1, Verdict::Refused,   2, 0},
        AttemptCase{{"overTheUploadLimit"},   tooLarge(0),                       0, Verdict::Refused,   1, 0},
        AttemptCase{{"unsupportedType"},      status(415),                       0, Verdict::Refused,   1, 0},
        AttemptCase{{"fileUnreadable"},       kind(FailureKind::UnreadableFile), 1, Verdict::Refused,   2, 0},
        AttemptCase{{"fifthFailure"},         rateLimited(503, "60"),                 4, Verdict::Exhausted, 5, 0},
        AttemptCase{{"fourthFailure"},        kind(FailureKind::Connect),        3, Verdict::Retry,     4, 0},
        AttemptCase{{"fifthSends"},           kind(FailureKind::None),           4, Verdict::Sent,      5, 0},
        AttemptCase{{"overDailyLimit"},       kind(FailureKind::OverDailyLimit), 4, Verdict::Retry,     4, nextDay}),
    testTable::ByLabel());
// clang-format on

} // namespace

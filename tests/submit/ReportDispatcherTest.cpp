// SPDX-License-Identifier: MIT
#include "ReportDispatcher.h"
#include "ScriptedHttpServer.h"
#include "TestFiles.h"
#include "TestTable.h"
#include "TextHelpers.h"
#include "UnderWine.h"
#include "WaitingPipe.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

namespace {

using Ending = ScriptedHttpServer::Ending;

// Runs a ReportDispatcher against a scripted local server and a checkpoint file in a temporary
// directory, then compares the result, the reply, the failure kind, the tally in memory and the
// file's bytes. A test puts the checkpoint in place before it constructs the dispatcher, since the
// tally is expected to be there from then on. The day comes from a clock passed in, as a number of
// the form year * 10000 + month * 100 + day, so the tests do not depend on the date they run on.
// The separate test of currentUtcDayNumber checks the real clock.
constexpr int today = 20240229;
constexpr int yesterday = 20240228;

// The lambda holds its own copy of day, so it stays valid after this function returns and gives
// the same date on each reading, even if a test runs across midnight.
ReportDispatcher::DayClock fixedDay(int day)
{
    return [day] { return day; };
}

// GoogleTest constructs a new fixture for each test and each table row, so the directory, the
// checkpoint and the server's connection count start afresh and no tally carries over.
class Dispatch : public testing::Test
{
protected:
    // The file must be written before the constructor runs: the failure tests expect the count in
    // it to be the dispatcher's without any further call to load it.
    ReportDispatcher dispatcherOn(const std::string &content, int day = today)
    {
        writeFile(checkpoint, content);
        return ReportDispatcher(u16(checkpoint), fixedDay(day));
    }

    // Posts one text field and no files. Tests that judge only the result leave both outputs null.
    DispatchResult send(ReportDispatcher &dispatcher, std::u16string *reply = nullptr,
                        UploadFailure *failure = nullptr)
    {
        return dispatcher.dispatch(u16(server.url("/upload.php")), {{u"prod", u"Demo"}}, {}, reply,
                                   failure);
    }

    TemporaryDirectory dir;
    // Initialised from dir, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    const std::string checkpoint = dir.file("checkpoint");
    // The default answer is a success. A test that wants another one calls setScript before it
    // sends.
    ScriptedHttpServer server{{ScriptedHttpServer::reply(200, "stored"), Ending::Close}};
};

/// Days from 1970-01-01 to the date of a day number, by the proleptic Gregorian calendar in
/// eras of 400 years (146097 days each), the years counted from March so that the leap day
/// comes last.
long long daysSinceEpoch(int dayNumber)
{
    // 20240229 / 100 is 202402, and % 100 leaves month 2.
    const int month = dayNumber / 100 % 100;
    // January and February belong to the year that began the March before, so 20240229 counts as
    // year 2023.
    const long long year = dayNumber / 10000 - (month <= 2 ? 1 : 0);
    // Integer division truncates toward zero; taking 399 off a negative year first makes it round
    // down instead, so that yearOfEra stays within 0 to 399.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    // The month term gives the days before the month, counted from March: 0 for March, 31 for
    // April, 61 for May. For 20240229 it is (153 * 11 + 2) / 5 = 337, and 337 + 29 - 1 makes day
    // 365, the leap day at the very end of the year.
    const long long dayOfYear =
        (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + dayNumber % 100 - 1;
    // For 20240229, yearOfEra is 23: 23 * 365 + 5 - 0 + 365 = 8765.
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // The constant is what the rest of the formula gives for 19700101, which makes that date day
    // 0. For 20240229: 5 * 146097 + 8765 - 719468 = 19782.
    return era * 146097 + dayOfEra - 719468;
}

struct ZoneCase : testTable::Row
{
    const char *zone;   ///< the TZ the process runs in; nullptr: as it was started
    const char *offset; ///< what strftime's %z then gives, when the zone is set
};

// TZ belongs to the whole process, so a row that sets it must put it back, or the tests that run
// later would see the changed zone.
class CurrentUtcDayNumber : public testing::TestWithParam<ZoneCase>
{
protected:
    void SetUp() override
    {
        if (!GetParam().zone)
            return;
#ifdef _WIN32
        GTEST_SKIP() << "Windows reads the UTC day from GetSystemTime, which no TZ changes";
#else
        // The value is copied into a string because the pointer from getenv may no longer be valid
        // once setenv has changed the variable.
        if (const char *was = std::getenv("TZ"))
            startZone_ = was;
        ::setenv("TZ", GetParam().zone, 1);
        ::tzset();
#endif
    }
    // Runs even when an ASSERT has ended the test body early, so the zone is restored then too.
    void TearDown() override
    {
#ifndef _WIN32
        // Matches the early return in SetUp. Without it, the row that sets no zone would have
        // nothing saved, and would remove a TZ the process was started with.
        if (!GetParam().zone)
            return;
        // A TZ that was unset is unset again rather than made empty, since the C library treats
        // the two differently: unset means the system's default zone.
        if (startZone_)
            ::setenv("TZ", startZone_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
#endif
    }

private:
    // Empty when TZ was not set at the start, which is distinct from a TZ set to an empty string.
    std::optional<std::string> startZone_;
};

// Whatever the hour in UTC, the local day is another one in at least one of the two zones.
TEST_P(CurrentUtcDayNumber, IsTheDayTheSystemClockIsIn)
{
    if (GetParam().zone) {
        const std::time_t now = std::time(nullptr);
        char offset[8] = {};
        // strftime returns 0 if the text does not fit; "+1400" and its terminator take 6 of the 8
        // characters.
        ASSERT_GT(std::strftime(offset, sizeof offset, "%z", std::localtime(&now)), 0u);
        // With a zone it cannot find, the C library may quietly fall back to UTC. The local day
        // would then equal the UTC day and the row would prove nothing, so the offset is checked
        // first.
        ASSERT_STREQ(offset, GetParam().offset) << "the zone data for " << GetParam().zone;
    }
    // Known dates first, so that the conversion itself is not in doubt.
    ASSERT_EQ(daysSinceEpoch(19700101), 0);
    // The first day of an era: year, month and day terms are all 0, leaving 5 * 146097 - 719468 =
    // 11017.
    ASSERT_EQ(daysSinceEpoch(20000301), 11017);
    ASSERT_EQ(daysSinceEpoch(today), 19782);
    ASSERT_EQ(daysSinceEpoch(20241231), 20088);

    // Whole days since the epoch by the C++ library's clock, which knows no calendar and no
    // time zone.
    const auto clockDay = [] {
        using namespace std::chrono;
        return duration_cast<seconds>(system_clock::now().time_since_epoch()).count() / 86400;
    };
    const long long before = clockDay();
    const int got = currentUtcDayNumber();
    const long long after = clockDay(); // the readings may straddle midnight
    // The ranges are checked separately because the conversion accepts impossible dates: 20231301
    // comes out as the same day as 20240101, so the comparison of days alone would let it pass.
    EXPECT_GE(got / 100 % 100, 1) << got;
    EXPECT_LE(got / 100 % 100, 12) << got;
    EXPECT_GE(got % 100, 1) << got;
    EXPECT_LE(got % 100, 31) << got;
    const long long days = daysSinceEpoch(got);
    EXPECT_TRUE(days == before || days == after) << got << " is day " << days << ", not " << before;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, CurrentUtcDayNumber,
    testing::Values(
        ZoneCase{"asStarted",          nullptr,      nullptr},
        ZoneCase{"twelveHoursBehind",  "Etc/GMT+12", "-1200"},
        ZoneCase{"fourteenHoursAhead", "Etc/GMT-14", "+1400"}),
    testTable::ByLabel());
// clang-format on

TEST_F(Dispatch, NoFileStartsEmptyAndTheFirstSuccessWritesIt)
{
    // No test code has written the checkpoint here, so these are the starting values: -1 for no
    // tally date, 0 for the count and -1 for no daily limit.
    ReportDispatcher dispatcher(u16(checkpoint), fixedDay(today));
    EXPECT_EQ(dispatcher.tallyDate(), -1);
    EXPECT_EQ(dispatcher.tallyCount(), 0);
    EXPECT_EQ(dispatcher.dailyLimit(), -1);
    std::u16string reply;
    EXPECT_EQ(send(dispatcher, &reply), DispatchResult::Sent);
    EXPECT_EQ(reply, u"stored");
    EXPECT_EQ(readFile(checkpoint), textFileBytes("GBP1\n20240229\n1\n"));
}

struct TallyCase : testTable::Row
{
    std::string before;
    std::string after; ///< the file after one successful dispatch today
};

class DispatchTally : public Dispatch, public testing::WithParamInterface<TallyCase>
{
};

// A tally of today goes from 5 to 6, while one of another day starts again at 1. A count of
// 2147483647, the largest 32-bit int, stays as it is, since adding 1 would overflow.
TEST_P(DispatchTally, SuccessRewritesTheFile)
{
    ReportDispatcher dispatcher = dispatcherOn(GetParam().before);
    EXPECT_EQ(send(dispatcher), DispatchResult::Sent);
    EXPECT_EQ(readFile(checkpoint), textFileBytes(GetParam().after));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, DispatchTally,
    testing::Values(
        TallyCase{"todayCounts",          "GBP1\n20240229\n5\n",          "GBP1\n20240229\n6\n"},
        TallyCase{"yesterdayStartsAgain", "GBP1\n20240228\n5\n",          "GBP1\n20240229\n1\n"},
        TallyCase{"largestCountStays",    "GBP1\n20240229\n2147483647\n", "GBP1\n20240229\n2147483647\n"}),
    testTable::ByLabel());
// clang-format on

struct OutcomeCase : testTable::Row
{
    ScriptedHttpServer::Script script;
    DispatchResult result;
    FailureKind kind;
};

class DispatchOutcome : public Dispatch, public testing::WithParamInterface<OutcomeCase>
{
};

// Only 400 to 499 count as a rejection; 399 and 500, just outside, are plain failures. A 200 is
// not enough for success either: shortBody declares 10 bytes and delivers 8, so it fails and is
// not counted.
TEST_P(DispatchOutcome, FailureLeavesTallyAndFileAlone)
{
    if (runningUnderWine() && GetParam().script.cutsOffTheHead())
        GTEST_SKIP() << "Wine's WinINet takes the end of the connection for the end of the head";
    const std::string before = "GBP1\n20240229\n5\n";
    ReportDispatcher dispatcher = dispatcherOn(before);
    // Replaces the fixture's script, which would answer 200, so it has to come before the send.
    server.setScript(GetParam().script);
    // A value no script sends, so that any write to the reply on failure shows up below.
    std::u16string reply = u"kept";
    UploadFailure failure;
    EXPECT_EQ(send(dispatcher, &reply, &failure), GetParam().result);
    EXPECT_EQ(failure.kind, GetParam().kind) << describeFailure(failure);
    EXPECT_EQ(reply, u"kept");
    EXPECT_EQ(dispatcher.tallyCount(), 5);
    // Compared with the exact bytes the test wrote, not through textFileBytes as a rewritten file
    // is.
    EXPECT_EQ(readFile(checkpoint), before);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, DispatchOutcome,
    testing::Values(
        OutcomeCase{"status400",           {ScriptedHttpServer::reply(400, "bad"), Ending::Close},                                        DispatchResult::Rejected, FailureKind::Status},
        OutcomeCase{"status499",           {ScriptedHttpServer::reply(499, ""), Ending::Close},                                           DispatchResult::Rejected, FailureKind::Status},
        OutcomeCase{"status399",           {ScriptedHttpServer::reply(399, ""), Ending::Close},                                           DispatchResult::Failed,   FailureKind::Status},
        OutcomeCase{"status500",           {ScriptedHttpServer::reply(500, ""), Ending::Close},                                           DispatchResult::Failed,   FailureKind::Status},
        OutcomeCase{"noStatus",            {"", Ending::Reset},                                                                           DispatchResult::Failed,   FailureKind::Exchange},
        // The head never completed, so no status was obtained: not a refusal.
        OutcomeCase{"resetInsideA404Head", {"HTTP/1.1 404 Not Found\r\nServer: scripted\r\n", Ending::Reset},                             DispatchResult::Failed,   FailureKind::Exchange},
        OutcomeCase{"shortBody",           {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n12345678", Ending::Close}, DispatchResult::Failed,   FailureKind::ShortReply}),
    testTable::ByLabel());
// clang-format on

struct UnbuildableCase : testTable::Row
{
    FormMap textFields;
    std::string reportFile; ///< in the test's folder; "" for none
    std::string setUp;      ///< "", "fifo" or "folder": what the report file is
    FailureKind kind;
};

class UnbuildableForm : public Dispatch, public testing::WithParamInterface<UnbuildableCase>
{
};

// Nothing that is not a regular file is read: a FIFO would block the open until a writer
// came, for ever.
TEST_P(UnbuildableForm, FailsWithoutNetwork)
{
    const UnbuildableCase &row = GetParam();
    ReportDispatcher dispatcher = dispatcherOn("GBP1\n20240229\n5\n");
    FormMap files;
    // Declared outside the block so that the pipe still exists when dispatch tries to read it;
    // only the fifo row creates one.
    std::optional<WaitingPipe> pipe;
    if (!row.reportFile.empty()) {
        std::string path = dir.file(row.reportFile);
        if (row.setUp == "fifo") {
            pipe.emplace(dir, row.reportFile);
            path = pipe->path();
        } else if (row.setUp == "folder") {
            // Has to stop the test on failure: a folder that was not created would be a missing
            // file, which gives the same UnreadableFile and would pass for the wrong reason.
            ASSERT_TRUE(std::filesystem::create_directory(path));
        }
        files[u"upload_file_minidump"] = u16(path);
    }
    UploadFailure failure;
    EXPECT_EQ(dispatcher.dispatch(u16(server.url()), row.textFields, files, nullptr, &failure),
              DispatchResult::Failed);
    EXPECT_EQ(failure.kind, row.kind) << describeFailure(failure);
    // Shows that the form is built, files included, before a connection is opened.
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_EQ(readFile(checkpoint), "GBP1\n20240229\n5\n");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, UnbuildableForm,
    testing::Values(
        UnbuildableCase{"badFieldName",    {{u"bad\"name", u"v"}}, "",           "",       FailureKind::BadForm},
        UnbuildableCase{"missingReport",   {},                     "gone.dmp",   "",       FailureKind::UnreadableFile},
        UnbuildableCase{"reportIsAFifo",   {},                     "fifo.dmp",   "fifo",   FailureKind::UnreadableFile},
        UnbuildableCase{"reportIsAFolder", {},                     "folder.dmp", "folder", FailureKind::UnreadableFile}),
    testTable::ByLabel());
// clang-format on

TEST_F(Dispatch, CheckpointThatIsAFifoCountsInMemoryAndStaysAFifo)
{
    // The dispatcher must neither block on the pipe when it is constructed nor put a regular file
    // in its place after the success.
    const WaitingPipe pipe(dir, "checkpoint-fifo");
    ReportDispatcher dispatcher(u16(pipe.path()), fixedDay(today));
    EXPECT_EQ(dispatcher.tallyDate(), -1);
    EXPECT_EQ(send(dispatcher), DispatchResult::Sent);
    EXPECT_EQ(dispatcher.tallyCount(), 1);
    EXPECT_TRUE(pipe.stillAPipe());
}

TEST_F(Dispatch, EmptyPathCountsInMemoryOnly)
{
    ReportDispatcher dispatcher(u"", fixedDay(today));
    EXPECT_EQ(send(dispatcher), DispatchResult::Sent);
    EXPECT_EQ(send(dispatcher), DispatchResult::Sent);
    EXPECT_EQ(dispatcher.tallyDate(), today);
    EXPECT_EQ(dispatcher.tallyCount(), 2);
    // A default-constructed directory_iterator is the end iterator, so equality means that the
    // directory has no entries.
    EXPECT_EQ(std::filesystem::directory_iterator(dir.path()),
              std::filesystem::directory_iterator());
}

#ifdef _WIN32
TEST_F(Dispatch, CheckpointHeldWithoutSharingIsNeitherReadNorWritten)
{
    // Another program holds the file open and shares it with nobody: it can be neither read
    // nor replaced, so the tally lives in memory and the file stays as it was.
    const std::string before = "GBP1\n20240229\n5\n";
    writeFile(checkpoint, before);
    // The share mode 0 refuses other opens until the handle is closed. It is taken before the
    // dispatcher is constructed, so that the first read meets it too.
    const HANDLE held = CreateFileW(std::filesystem::u8path(checkpoint).wstring().c_str(),
                                    GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ReportDispatcher dispatcher(u16(checkpoint), fixedDay(today));
    EXPECT_EQ(dispatcher.tallyDate(), -1);
    EXPECT_EQ(send(dispatcher), DispatchResult::Sent);
    EXPECT_EQ(dispatcher.tallyCount(), 1);
    // Must come before readFile, which the handle would otherwise keep out as well.
    CloseHandle(held);
    EXPECT_EQ(readFile(checkpoint), before);
    // The checkpoint is the one entry, so the failed write left no other file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}
#endif

TEST_F(Dispatch, UnwritableFileStillSentAndCountedInMemory)
{
    // The parent directories do not exist, so the checkpoint can be neither read nor created; the
    // dispatch still counts as Sent.
    ReportDispatcher dispatcher(u16(dir.file("no/such/dir/checkpoint")), fixedDay(today));
    EXPECT_EQ(send(dispatcher), DispatchResult::Sent);
    EXPECT_EQ(dispatcher.tallyCount(), 1);
}

struct LimitCase : testTable::Row
{
    int limit;
    int tallyDay;
    int tallyCount;
    DispatchResult result;
};

class DailyLimit : public Dispatch, public testing::WithParamInterface<LimitCase>
{
};

// A dispatch is held back when the tally is of today and its count is at least the limit, with -1
// meaning no limit. So limit 0 stops today's count of 0, but not a count of 9 from yesterday, nor
// a count of -1, which is below 0.
TEST_P(DailyLimit, HoldsBackOnlyWhenTodaysTallyReachedIt)
{
    const LimitCase &row = GetParam();
    ReportDispatcher dispatcher = dispatcherOn("GBP1\n" + std::to_string(row.tallyDay) + "\n" +
                                               std::to_string(row.tallyCount) + "\n");
    dispatcher.setDailyLimit(row.limit);
    std::u16string reply = u"kept";
    UploadFailure failure;
    EXPECT_EQ(send(dispatcher, &reply, &failure), row.result);
    const bool held = row.result == DispatchResult::OverDailyLimit;
    EXPECT_EQ(failure.kind, held ? FailureKind::OverDailyLimit : FailureKind::None);
    // A held dispatch must not even connect; one that is let through connects exactly once.
    EXPECT_EQ(server.connectionCount(), held ? 0 : 1);
    EXPECT_EQ(reply, held ? u"kept" : u"stored");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, DailyLimit,
    testing::Values(
        LimitCase{"zeroToday",          0,  today,     0,    DispatchResult::OverDailyLimit},
        LimitCase{"zeroOtherDay",       0,  yesterday, 9,    DispatchResult::Sent},
        LimitCase{"reached",            2,  today,     2,    DispatchResult::OverDailyLimit},
        LimitCase{"passed",             2,  today,     7,    DispatchResult::OverDailyLimit},
        LimitCase{"below",              2,  today,     1,    DispatchResult::Sent},
        LimitCase{"noLimit",            -1, today,     1000, DispatchResult::Sent},
        LimitCase{"negativeCountToday", 0,  today,     -1,   DispatchResult::Sent}),
    testTable::ByLabel());
// clang-format on

TEST_F(Dispatch, ClockIsReadOncePerDispatch)
{
    int readings = 0;
    int day = today;
    // The lambda refers to readings and day, so both are declared before the dispatcher and
    // outlive it. Each reading moves the day on, so a second one within a dispatch would show in
    // the count and could give another date.
    ReportDispatcher dispatcher(u16(checkpoint), [&] {
        ++readings;
        return day++;
    });
    EXPECT_EQ(send(dispatcher), DispatchResult::Sent);
    // Also shows that the constructor does not read the clock.
    EXPECT_EQ(readings, 1);
    EXPECT_EQ(readFile(checkpoint), textFileBytes("GBP1\n20240229\n1\n"));
    EXPECT_EQ(send(dispatcher), DispatchResult::Sent);
    EXPECT_EQ(readings, 2);
    // 20240230 is no real date, but it differs from the stored number, and that is enough to start
    // the count again at 1.
    EXPECT_EQ(readFile(checkpoint), textFileBytes("GBP1\n20240230\n1\n"));
}

} // namespace

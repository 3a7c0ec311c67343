// SPDX-License-Identifier: MIT
// The store as separate processes meet it: a keeper killed at each step, keepers at once, a
// keeper whose files may not grow, and what dead processes left behind.
#include "KeeperRun.h"
#include "StoreFixture.h"
#include "TestTable.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using Result = KeepOutcome::Result;

std::string thisProcess()
{
#ifdef _WIN32
    return std::to_string(GetCurrentProcessId());
#else
    return std::to_string(::getpid());
#endif
}

/// The number of a process that has ended.
unsigned long goneProcess(const StoreFixture &fixture)
{
    const std::string file = fixture.work.file("pid");
    EXPECT_EQ(runKeeper({fixture.folder(), "-", "--pid-file", file}), 0);
    return std::stoul(readFile(file));
}

struct KillCase : testTable::Row
{
    KeepStep step; ///< the keeper dies before it
    bool copy;     ///< the rename is refused, as between file systems
    bool kept;     ///< the store holds the new report afterwards
    bool originalStays;
    bool companionStays; ///< the report's sidecar is where it was afterwards
};

class KilledKeeper : public testing::TestWithParam<KillCase>
{
};

/// Killed at any moment, the store holds the old reports or the new one, never half of one,
/// and the report's bytes are somewhere: in one place where a rename moved them.
TEST_P(KilledKeeper, LeavesTheOldStateOrTheNew)
{
    const KillCase &row = GetParam();
    StoreFixture fixture;
    fixture.now = currentUtcSeconds(); // the keeper's clock: the earlier report is not too old
    ASSERT_EQ(fixture.store().keep(fixture.dump("earlier.dmp"), fixture.record("earlier")).result,
              Result::Kept);
    const std::string original = fixture.dump("crash.dmp", 4096);
    const std::string bytes = readFile(original);
    const std::string companion = fixture.work.file("crash.extra");
    writeFile(companion, "{\"channel\": \"beta\"}");
    std::vector<std::string> arguments{fixture.folder(), original,
                                       "--kill-before",  std::to_string(static_cast<int>(row.step)),
                                       "--companion",    companion};
    if (row.copy)
        arguments.push_back("--copy");
    EXPECT_NE(runKeeper(arguments), 0);

    PendingStore store = fixture.store();
    const std::vector<PendingReport> reports = store.list();
    ASSERT_EQ(reports.size(), row.kept ? 2u : 1u);
    // Both were kept within a second or so: the listing's order between them is not the
    // order of keeping, so the earlier report is found by its words.
    const auto earlier =
        std::find_if(reports.begin(), reports.end(), [](const PendingReport &report) {
            return report.record.textFields[0].second == "me@example.org\nearlier";
        });
    ASSERT_NE(earlier, reports.end());
    if (row.kept) {
        const PendingReport &kept = reports[earlier == reports.begin() ? 1 : 0];
        EXPECT_EQ(readFile(store.dumpPath(kept.id)), bytes);
        EXPECT_EQ(readFile(store.companionPath(kept.id)), "{\"channel\": \"beta\"}");
    }
    EXPECT_EQ(fileExists(original), row.originalStays);
    if (row.originalStays) {
        EXPECT_EQ(readFile(original), bytes);
    }
    // The sidecar is lost nowhere: beside the dump that stays, or in the store.
    EXPECT_EQ(fileExists(companion), row.companionStays);
    EXPECT_TRUE(row.companionStays || row.kept);
    // The listing has cleaned away what the dead keeper had half done: the earlier report's
    // two files and the new one's three.
    EXPECT_EQ(fixture.storeFiles().size(), row.kept ? 5u : 2u)
        << testing::PrintToString(fixture.storeFiles());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, KilledKeeper,
    testing::Values(
        KillCase{{"beforeMakeFolder"},      KeepStep::MakeFolder,      false, false, true,  true},
        KillCase{{"beforeWriteRecord"},     KeepStep::WriteRecord,     false, false, true,  true},
        KillCase{{"beforePlaceRecord"},     KeepStep::PlaceRecord,     false, false, true,  true},
        KillCase{{"beforeCopyCompanion"},   KeepStep::CopyCompanion,   false, false, true,  true},
        KillCase{{"beforePlaceCompanion"},  KeepStep::PlaceCompanion,  false, false, true,  true},
        KillCase{{"beforeRenameDump"},      KeepStep::RenameDump,      false, false, true,  true},
        KillCase{{"beforeRemoveCompanion"}, KeepStep::RemoveCompanion, false, true,  false, true},
        KillCase{{"beforeSettle"},          KeepStep::Settle,          false, true,  false, false},
        KillCase{{"beforeCopyDump"},        KeepStep::CopyDump,        true,  false, true,  true},
        KillCase{{"beforePlaceCopy"},       KeepStep::PlaceDump,       true,  false, true,  true},
        KillCase{{"beforeRemoveOriginal"},  KeepStep::RemoveOriginal,  true,  true,  true,  true},
        KillCase{{"copiedBeforeSettle"},    KeepStep::Settle,          true,  true,  false, false}),
    testTable::ByLabel());
// clang-format on

TEST(KeepersAtOnce, StayWithinTheBoundAndLeaveNoHalfReport)
{
    StoreFixture fixture;
    constexpr int keepers = 8;
    constexpr int maxReports = 3;
    std::vector<std::string> dumps;
    for (int i = 0; i < keepers; ++i)
        dumps.push_back(fixture.dump("crash-" + std::to_string(i) + ".dmp", 2000));
    std::vector<int> statuses(keepers, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < keepers; ++i)
        threads.emplace_back([&, i] {
            statuses[i] = runKeeper({fixture.folder(), dumps[static_cast<std::size_t>(i)],
                                     "--max-reports", std::to_string(maxReports)});
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(statuses, std::vector<int>(keepers, 0));

    PendingStore store = fixture.store();
    const std::vector<PendingReport> reports = store.list();
    EXPECT_GE(reports.size(), 1u);
    EXPECT_LE(reports.size(), static_cast<std::size_t>(maxReports));
    for (const PendingReport &report : reports) {
        EXPECT_EQ(report.dumpBytes, 2000u);
        EXPECT_EQ(readFile(store.dumpPath(report.id)).substr(0, 4), "MDMP");
    }
    EXPECT_EQ(fixture.storeFiles().size(), 2 * reports.size());
    for (const std::string &dump : dumps)
        EXPECT_FALSE(fileExists(dump));
}

struct FullCase : testTable::Row
{
    unsigned long fileLimit; ///< bytes a file of the keeper may grow to
    bool copy;
};

class FullDisk : public testing::TestWithParam<FullCase>
{
};

/// A store whose files cannot grow, as on a full disk, takes nothing and loses nothing.
TEST_P(FullDisk, LeavesTheReportWhereItWas)
{
#ifdef _WIN32
    GTEST_SKIP() << "the file size limit is POSIX's";
#else
    StoreFixture fixture;
    const std::string original = fixture.dump("crash.dmp", 5000);
    std::vector<std::string> arguments{fixture.folder(), original, "--file-limit",
                                       std::to_string(GetParam().fileLimit)};
    if (GetParam().copy)
        arguments.push_back("--copy");
    EXPECT_EQ(runKeeper(arguments), 1);
    EXPECT_EQ(readFile(original).size(), 5000u);
    EXPECT_TRUE(fixture.store().list().empty());
    EXPECT_TRUE(fixture.storeFiles().empty());
#endif
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, FullDisk,
    testing::Values(
        FullCase{{"recordDoesNotFit"}, 16,   false},
        FullCase{{"copyDoesNotFit"},   1000, true}),
    testTable::ByLabel());
// clang-format on

TEST(PendingStoreListing, CleansWhatDeadProcessesLeftAndSparesTheLiving)
{
    StoreFixture fixture;
    PendingStore store = fixture.store();
    const KeepOutcome kept = store.keep(fixture.dump("crash.dmp"), fixture.record("whole"));
    ASSERT_EQ(kept.result, Result::Kept);
    const std::string gone = std::to_string(goneProcess(fixture));
    const std::string folder = fixture.folder() + "/";
    const std::string deadId = "20240501T120000Z-" + gone + "-0";
    writeFile(folder + deadId + ".record", formatRecord(fixture.record("half")));
    writeFile(folder + deadId + ".dmp.tmp-" + gone, "MDMP half a cop");
    writeFile(folder + kept.id + ".record.tmp-" + gone, "crashreporter-pend");
    writeFile(folder + "20240501T110000Z-1-0.dmp", "MDMP of a removal cut short");
    // A keeper that is still at work: this test's own process.
    const std::string living = "20240501T120000Z-" + thisProcess() + "-9";
    const std::string livingCopy = living + ".dmp.tmp-" + thisProcess();
    writeFile(folder + living + ".record", formatRecord(fixture.record("under way")));
    writeFile(folder + livingCopy, "MDMP");
    writeFile(folder + "notes.txt", "someone else's");

    const std::vector<PendingReport> reports = store.list();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].id, kept.id);
    std::vector<std::string> expected{kept.id + ".dmp", kept.id + ".record", livingCopy,
                                      living + ".record", "notes.txt"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fixture.storeFiles(), expected);
}

} // namespace

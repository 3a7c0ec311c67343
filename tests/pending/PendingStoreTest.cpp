// SPDX-License-Identifier: MIT
#include "StoreFixture.h"
#include "TestTable.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using Result = KeepOutcome::Result;

/// Whether any line said holds text.
bool saidSomething(const std::vector<std::string> &said, const std::string &text)
{
    return std::any_of(said.begin(), said.end(), [&](const std::string &line) {
        return line.find(text) != std::string::npos;
    });
}

std::vector<std::string> descriptionsOf(const std::vector<PendingReport> &reports)
{
    std::vector<std::string> descriptions;
    for (const PendingReport &report : reports)
        descriptions.push_back(report.record.textFields[0].second.substr(15));
    return descriptions;
}

TEST(PendingStore, KeptReportIsListedWithItsRecordAndDump)
{
    StoreFixture fixture;
    const std::string original = fixture.dump("crash.dmp", 300);
    const std::string bytes = readFile(original);
    PendingStore store = fixture.store();
    const KeepOutcome outcome = store.keep(original, fixture.record("It crashed."));
    ASSERT_EQ(outcome.result, Result::Kept) << outcome.why;
    EXPECT_FALSE(fileExists(original));

    const std::vector<PendingReport> reports = store.list();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].id, outcome.id);
    EXPECT_EQ(reports[0].record, fixture.record("It crashed."));
    EXPECT_EQ(reports[0].dumpBytes, 300u);
    EXPECT_EQ(readFile(store.dumpPath(outcome.id)), bytes);
    EXPECT_EQ(fixture.storeFiles(),
              (std::vector<std::string>{outcome.id + ".dmp", outcome.id + ".record"}));
    EXPECT_TRUE(fixture.said.empty());

    EXPECT_TRUE(store.remove(outcome.id));
    EXPECT_TRUE(store.list().empty());
    EXPECT_TRUE(fixture.storeFiles().empty());
}

/// The sidecar arrives under the report's id, listed with it and removed with it.
TEST(PendingStore, CompanionGoesWithTheReport)
{
    StoreFixture fixture;
    const std::string original = fixture.dump("crash.dmp");
    const std::string companion = fixture.work.file("crash.extra");
    writeFile(companion, "{\"channel\": \"beta\"}");
    PendingStore store = fixture.store();
    const KeepOutcome outcome = store.keep(original, fixture.record("It crashed."), companion);
    ASSERT_EQ(outcome.result, Result::Kept) << outcome.why;
    EXPECT_FALSE(fileExists(companion));
    EXPECT_EQ(readFile(store.companionPath(outcome.id)), "{\"channel\": \"beta\"}");
    EXPECT_EQ(fixture.storeFiles(),
              (std::vector<std::string>{outcome.id + ".dmp", outcome.id + ".extra",
                                        outcome.id + ".record"}));
    ASSERT_EQ(store.list().size(), 1u);
    EXPECT_TRUE(fixture.said.empty());

    EXPECT_TRUE(store.remove(outcome.id));
    EXPECT_TRUE(fixture.storeFiles().empty());
}

/// What a removal or a keeping that died half-way left of a report, its companion with it,
/// goes at the next listing.
TEST(PendingStore, ListingRemovesALoneCompanion)
{
    StoreFixture fixture;
    PendingStore store = fixture.store();
    const KeepOutcome kept = store.keep(fixture.dump("crash.dmp"), fixture.record("kept"));
    ASSERT_EQ(kept.result, Result::Kept) << kept.why;
    writeFile(store.companionPath("20240501T110000Z-1-0"), "{}");
    writeFile(store.companionPath("20240501T110000Z-1-1"), "{}");
    writeFile(store.dumpPath("20240501T110000Z-1-1"), "MDMP");
    ASSERT_EQ(store.list().size(), 1u);
    EXPECT_EQ(fixture.storeFiles(),
              (std::vector<std::string>{kept.id + ".dmp", kept.id + ".record"}));
}

TEST(PendingStore, NonAsciiFoldersAndNamesHoldTheReport)
{
    StoreFixture fixture;
    std::filesystem::create_directories(
        std::filesystem::u8path(fixture.work.file("D\xC3\xBCmps \xE6\x8A\xA5")));
    const std::string original =
        fixture.dump("D\xC3\xBCmps \xE6\x8A\xA5/cr\xC3\xA4sh \xE2\x82\xAC.dmp");
    PendingRecord record = fixture.record("Stra\xC3\x9F"
                                          "e");
    record.fileName = original;
    PendingStore store(fixture.work.file("St\xC3\xB6re \xE5\xAD\x98") + "/pending",
                       fixture.options());
    const KeepOutcome outcome = store.keep(original, record);
    ASSERT_EQ(outcome.result, Result::Kept) << outcome.why;
    const std::vector<PendingReport> reports = store.list();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].record, record);
    EXPECT_TRUE(fileExists(store.dumpPath(outcome.id)));
    EXPECT_FALSE(fileExists(original));
}

struct BoundCase : testTable::Row
{
    PendingBounds bounds;
    std::vector<std::size_t> sizes; ///< kept one after another, an hour apart
    std::int64_t lastOneLater;      ///< seconds more before the last one is kept
    std::vector<std::string> left;  ///< the descriptions listed afterwards, oldest first
    std::string line;               ///< said for what left
};

class StoreBound : public testing::TestWithParam<BoundCase>
{
};

/// The oldest go first, each with a line, and the store holds no more than its bounds.
TEST_P(StoreBound, RemovesTheOldestFirst)
{
    const BoundCase &row = GetParam();
    StoreFixture fixture;
    fixture.bounds = row.bounds;
    for (std::size_t i = 0; i < row.sizes.size(); ++i) {
        fixture.now += 3600 + (i + 1 == row.sizes.size() ? row.lastOneLater : 0);
        const std::string name = "r" + std::to_string(i);
        PendingStore store = fixture.store();
        const KeepOutcome outcome =
            store.keep(fixture.dump(name, row.sizes[i]), fixture.record(name));
        EXPECT_EQ(outcome.result, Result::Kept) << outcome.why;
    }
    EXPECT_EQ(descriptionsOf(fixture.store().list()), row.left);
    EXPECT_EQ(fixture.said.size(), row.sizes.size() - row.left.size());
    if (!row.line.empty()) {
        EXPECT_TRUE(saidSomething(fixture.said, row.line)) << testing::PrintToString(fixture.said);
    }
}

PendingBounds bounds(std::size_t reports, int days, std::uint64_t bytes)
{
    return {reports, days, bytes, 5};
}

constexpr std::int64_t days = 86400;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, StoreBound,
    testing::Values(
        BoundCase{{"count"},     bounds(3, 30, 1000), {10, 10, 10, 10, 10}, 0,       {"r2", "r3", "r4"}, "leaves the store: the store holds at most 3 reports"},
        BoundCase{{"bytes"},     bounds(20, 30, 100), {40, 40, 40},         0,       {"r1", "r2"},       "leaves the store: the store holds at most 100 bytes"},
        BoundCase{{"bigOne"},    bounds(20, 30, 100), {30, 30, 30, 90},     0,       {"r3"},             "pending report 20240501T140000Z"},
        BoundCase{{"age"},       bounds(20, 2, 1000), {10, 10, 10},         2 * days - 3600, {"r1", "r2"},      "leaves the store: it is older than 2 days"},
        BoundCase{{"justInAge"}, bounds(20, 2, 1000), {10, 10},             2 * days - 3600, {"r0", "r1"}, ""}),
    testTable::ByLabel());
// clang-format on

TEST(PendingStore, ReportLargerThanTheWholeBoundIsNotKept)
{
    StoreFixture fixture;
    fixture.bounds.maxBytes = 100;
    const std::string original = fixture.dump("crash.dmp", 101);
    const KeepOutcome outcome = fixture.store().keep(original, fixture.record("big"));
    EXPECT_EQ(outcome.result, Result::TooLarge);
    EXPECT_TRUE(fileExists(original));
    EXPECT_TRUE(fixture.storeFiles().empty());
    ASSERT_EQ(fixture.said.size(), 1u);
    EXPECT_EQ(fixture.said[0], "the report file (101 bytes) is larger than the pending store "
                               "holds in all (100 bytes); it is not kept");
}

struct InjectedCase : testTable::Row
{
    KeepStep failing;
    bool copy; ///< the rename is refused too, as between file systems
    Result result;
    bool companionStays; ///< the report's companion is where it was afterwards
};

class InjectedFailure : public testing::TestWithParam<InjectedCase>
{
};

/// A step that fails leaves the store as it was and the report file where it was; nothing
/// half-written stays behind.
TEST_P(InjectedFailure, LeavesTheOldStateAndTheReportWhereItWas)
{
    const InjectedCase &row = GetParam();
    StoreFixture fixture;
    const std::string earlier = fixture.dump("earlier.dmp");
    ASSERT_EQ(fixture.store().keep(earlier, fixture.record("earlier")).result, Result::Kept);
    const std::vector<std::string> before = fixture.storeFiles();

    const std::string original = fixture.dump("crash.dmp");
    const std::string bytes = readFile(original);
    const std::string companion = fixture.work.file("crash.extra");
    writeFile(companion, "{\"build\": \"4711\"}");
    StoreOptions options = fixture.options();
    options.beforeStep = [&](KeepStep step) {
        return step != row.failing && !(row.copy && step == KeepStep::RenameDump);
    };
    PendingStore store(fixture.folder(), options);
    const KeepOutcome outcome = store.keep(original, fixture.record("now"), companion);
    EXPECT_EQ(outcome.result, row.result) << outcome.why;
    EXPECT_EQ(fileExists(companion), row.companionStays);
    if (row.companionStays) {
        EXPECT_EQ(readFile(companion), "{\"build\": \"4711\"}");
    }
    const std::vector<std::string> kept = descriptionsOf(store.list());
    if (row.result == Result::Kept) {
        EXPECT_EQ(kept, (std::vector<std::string>{"earlier", "now"}));
        EXPECT_FALSE(fileExists(original));
        EXPECT_EQ(readFile(store.dumpPath(outcome.id)), bytes);
        EXPECT_EQ(readFile(store.companionPath(outcome.id)), "{\"build\": \"4711\"}");
        // A companion left behind as well is said.
        EXPECT_EQ(saidSomething(fixture.said, "stays where it was too"), row.companionStays);
        return;
    }
    EXPECT_NE(outcome.why.find("refused by the test"), std::string::npos) << outcome.why;
    EXPECT_EQ(kept, std::vector<std::string>{"earlier"});
    EXPECT_EQ(fixture.storeFiles(), before);
    EXPECT_EQ(readFile(original), bytes);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, InjectedFailure,
    testing::Values(
        InjectedCase{{"makeFolder"},      KeepStep::MakeFolder,      false, Result::Failed, true},
        InjectedCase{{"writeRecord"},     KeepStep::WriteRecord,     false, Result::Failed, true},
        InjectedCase{{"placeRecord"},     KeepStep::PlaceRecord,     false, Result::Failed, true},
        InjectedCase{{"copyCompanion"},   KeepStep::CopyCompanion,   false, Result::Failed, true},
        InjectedCase{{"placeCompanion"},  KeepStep::PlaceCompanion,  false, Result::Failed, true},
        InjectedCase{{"renameRefused"},   KeepStep::RenameDump,      false, Result::Kept,   false},
        InjectedCase{{"copyDump"},        KeepStep::CopyDump,        true,  Result::Failed, true},
        InjectedCase{{"placeDump"},       KeepStep::PlaceDump,       true,  Result::Failed, true},
        InjectedCase{{"removeOriginal"},  KeepStep::RemoveOriginal,  true,  Result::Failed, true},
        InjectedCase{{"removeCompanion"}, KeepStep::RemoveCompanion, false, Result::Kept,   true},
        InjectedCase{{"settle"},          KeepStep::Settle,          false, Result::Kept,   false}),
    testTable::ByLabel());
// clang-format on

TEST(PendingStore, ReadOnlyStoreLeavesTheReportWhereItWas)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows takes a folder's read-only attribute for no bar to new files";
#else
    StoreFixture fixture;
    const std::string earlier = fixture.dump("earlier.dmp");
    ASSERT_EQ(fixture.store().keep(earlier, fixture.record("earlier")).result, Result::Kept);
    const std::string original = fixture.dump("crash.dmp");
    std::filesystem::permissions(fixture.folder(), std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_exec);
    EXPECT_TRUE(asUnprivilegedUser(fixture.work.path(), [&] {
        const KeepOutcome outcome = fixture.store().keep(original, fixture.record("now"));
        return outcome.result == Result::Failed &&
               outcome.why.find("writing the record") != std::string::npos;
    }));
    std::filesystem::permissions(fixture.folder(), std::filesystem::perms::owner_all);
    EXPECT_TRUE(fileExists(original));
    EXPECT_EQ(descriptionsOf(fixture.store().list()), std::vector<std::string>{"earlier"});
#endif
}

TEST(PendingStore, DamagedRecordLeavesWithItsDumpAndALine)
{
    StoreFixture fixture;
    PendingStore store = fixture.store();
    const KeepOutcome outcome = store.keep(fixture.dump("crash.dmp"), fixture.record("x"));
    ASSERT_EQ(outcome.result, Result::Kept);
    writeFile(fixture.folder() + "/" + outcome.id + ".record",
              "crashreporter-pending 1\nattempts=");
    EXPECT_TRUE(store.list().empty());
    EXPECT_TRUE(fixture.storeFiles().empty());
    EXPECT_TRUE(saidSomething(fixture.said, "has a record that cannot be read"));
}

struct SettleCase : testTable::Row
{
    UploadFailure failure;
    int attemptsBefore;
    bool stays;
    std::string line; ///< said; empty for none
};

class SettledAttempt : public testing::TestWithParam<SettleCase>
{
};

TEST_P(SettledAttempt, KeepsOrRemovesTheReport)
{
    const SettleCase &row = GetParam();
    StoreFixture fixture;
    fixture.bounds.maxAttempts = 3;
    PendingRecord record = fixture.record("x");
    record.attempts = row.attemptsBefore;
    PendingStore store = fixture.store();
    ASSERT_EQ(store.keep(fixture.dump("crash.dmp"), record).result, Result::Kept);
    PendingReport report = store.list().at(0);
    fixture.now += 600;
    store.settleAttempt(report, row.failure);

    const std::vector<PendingReport> reports = store.list();
    ASSERT_EQ(reports.size(), row.stays ? 1u : 0u);
    if (row.stays) {
        EXPECT_EQ(reports[0].record, report.record);
        EXPECT_EQ(reports[0].record.lastAttempt, fixture.now);
    } else {
        EXPECT_TRUE(fixture.storeFiles().empty());
    }
    if (row.line.empty()) {
        EXPECT_TRUE(fixture.said.empty()) << testing::PrintToString(fixture.said);
    } else {
        EXPECT_TRUE(saidSomething(fixture.said, row.line)) << testing::PrintToString(fixture.said);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, SettledAttempt,
    testing::Values(
        SettleCase{{"sent"},      {FailureKind::None, 200, {}, {}},      1, false, ""},
        SettleCase{{"busy"},      {FailureKind::RateLimited, 503, {}, "30"}, 1, true,  ""},
        SettleCase{{"down"},      {FailureKind::Connect, 0, {}, {}},     1, true,  ""},
        SettleCase{{"tooLarge"},  {FailureKind::TooLarge, 413, {}, {}},  1, false, "leaves the store: the server refuses it as it is (the report is larger than the server takes, status 413)"},
        SettleCase{{"lastTry"},   {FailureKind::Connect, 0, {}, {}},     2, false, "leaves the store: it was tried 3 times without success"}),
    testTable::ByLabel());
// clang-format on

#ifdef _WIN32
// Wine sets LOCALAPPDATA itself, to a folder of its prefix; the test sets its own, with letters
// of no code page, and a report kept in the default store lands there.
TEST(PendingStoreFolder, FollowsThePlatformsRule)
{
    StoreFixture fixture;
    const std::string local = fixture.work.file("L\xC3\xB6"
                                                "cal \xE6\x97\xA5");
    ASSERT_EQ(_wputenv_s(L"LOCALAPPDATA", std::filesystem::u8path(local).wstring().c_str()), 0);
    const std::string folder = defaultPendingFolder("orvane-crash-report");
    EXPECT_EQ(folder, local + "\\orvane-crash-report\\pending");

    PendingStore store(folder, fixture.options());
    const KeepOutcome outcome = store.keep(fixture.dump("crash.dmp"), fixture.record("Kept."));
    ASSERT_EQ(outcome.result, Result::Kept) << outcome.why;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(local) / "orvane-crash-report" /
                                        "pending" / (outcome.id + ".dmp")));

    ASSERT_EQ(_wputenv_s(L"LOCALAPPDATA", L""), 0);
    EXPECT_EQ(defaultPendingFolder("x"), "");
}
#else
TEST(PendingStoreFolder, FollowsThePlatformsRule)
{
    ::setenv("HOME", "/home/tester", 1);
    ::setenv("XDG_STATE_HOME", "/var/state", 1);
    EXPECT_EQ(defaultPendingFolder("orvane-crash-report"),
              "/var/state/orvane-crash-report/pending");
    ::setenv("XDG_STATE_HOME", "relative/state", 1);
    EXPECT_EQ(defaultPendingFolder("x"), "/home/tester/.local/state/x/pending");
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(defaultPendingFolder("x"), "/home/tester/.local/state/x/pending");
    ::unsetenv("HOME");
    EXPECT_EQ(defaultPendingFolder("x"), "");
}
#endif

} // namespace

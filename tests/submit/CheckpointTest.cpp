#include "Checkpoint.h"
#include "TestFiles.h"
#include "TestTable.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif
#include <filesystem>
#include <ostream>

namespace {

struct ParseCase : testTable::Row
{
    std::string content;
    int date;
    int count;
};

class CheckpointRead : public testing::TestWithParam<ParseCase>
{
};

TEST_P(CheckpointRead, FallsBackLineByLine)
{
    TemporaryDirectory dir;
    writeFile(dir.file("checkpoint"), GetParam().content);
    const Checkpoint tally = Checkpoint::read(u16(dir.file("checkpoint")));
    EXPECT_EQ(tally.date, GetParam().date);
    EXPECT_EQ(tally.count, GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckpointRead,
    testing::Values(ParseCase{"valid", "GBP1\n20240105\n5\n", 20240105, 5},
                    ParseCase{"crLf", "GBP1\r\n20240105\r\n5\r\n", 20240105, 5},
                    ParseCase{"empty", "", -1, 0},
                    ParseCase{"otherMagic", "GBP2\n20240105\n5\n", -1, 0},
                    ParseCase{"lowerCaseMagic", "gbp1\n20240105\n5\n", -1, 0},
                    ParseCase{"spaceAfterMagic", "GBP1 \n20240105\n5\n", -1, 0},
                    ParseCase{"magicWithoutLineFeed", "GBP1", -1, 0},
                    ParseCase{"longFirstLine", "GBP1" + std::string(300, ' ') + "\n1\n2\n", -1, 0},
                    ParseCase{"dateNotANumber", "GBP1\ntoday\n5\n", -1, 0},
                    ParseCase{"noDate", "GBP1\n", -1, 0},
                    ParseCase{"countMissing", "GBP1\n20240105\n", 20240105, 0},
                    ParseCase{"countNotANumber", "GBP1\n20240105\nfive\n", 20240105, 0},
                    ParseCase{"oneLine", "GBP1\n20240105 7\n", 20240105, 7},
                    ParseCase{"extraBlankLines", "GBP1\n\n  20240105\n\n\n5", 20240105, 5},
                    ParseCase{"signs", "GBP1\n-3\n+4\n", -3, 4},
                    ParseCase{"noDayWithACount", "GBP1\n-1\n5\n", -1, 0},
                    ParseCase{"trailingText", "GBP1\n20240105\n5 and more\n", 20240105, 5}),
    testTable::ByLabel());

TEST(CheckpointRead, MissingFileOrEmptyPathGivesTheEmptyTally)
{
    TemporaryDirectory dir;
    for (const std::u16string &path : {u16(dir.file("none")), std::u16string()}) {
        const Checkpoint tally = Checkpoint::read(path);
        EXPECT_EQ(tally.date, -1);
        EXPECT_EQ(tally.count, 0);
    }
}

std::vector<std::string> namesIn(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(CheckpointWrite, WritesThreeLinesAndLeavesNoTemporaryFile)
{
    TemporaryDirectory dir;
    const std::string path = dir.file("checkpoint");
    EXPECT_TRUE((Checkpoint{20240105, 1}).write(u16(path)));
    EXPECT_EQ(readFile(path), textFileBytes("GBP1\n20240105\n1\n"));
    EXPECT_TRUE((Checkpoint{20240106, -2}).write(u16(path)));
    EXPECT_EQ(readFile(path), textFileBytes("GBP1\n20240106\n-2\n"));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"checkpoint"});
}

// Size limits, forks and modes are POSIX.
#ifndef _WIN32
TEST(CheckpointWrite, FailureHalfWayKeepsTheOldTally)
{
    // A file size limit of a few bytes makes the write fail in the middle of the new content.
    TemporaryDirectory dir;
    const std::string path = dir.file("checkpoint");
    writeFile(path, "GBP1\n20240105\n5\n");
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{6, 6};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit((Checkpoint{20240106, 1}).write(u16(path)) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed";
    EXPECT_EQ(readFile(path), "GBP1\n20240105\n5\n");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"checkpoint"});
}

TEST(CheckpointWrite, UnwritableDirectoryKeepsTheOldTally)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only directories";
    TemporaryDirectory dir;
    const std::string path = dir.file("checkpoint");
    writeFile(path, "GBP1\n20240105\n5\n");
    ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
    EXPECT_FALSE((Checkpoint{20240106, 1}).write(u16(path)));
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(readFile(path), "GBP1\n20240105\n5\n");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"checkpoint"});
}
#endif

TEST(CheckpointWrite, TargetThatIsADirectoryFailsAndCleansUp)
{
    TemporaryDirectory dir;
    std::filesystem::create_directory(dir.file("checkpoint"));
    writeFile(dir.file("checkpoint/keep"), "x");
    EXPECT_FALSE((Checkpoint{20240106, 1}).write(u16(dir.file("checkpoint"))));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"checkpoint"});
    EXPECT_EQ(readFile(dir.file("checkpoint/keep")), "x");
}

TEST(CheckpointWrite, MissingDirectoryOrEmptyPathFails)
{
    TemporaryDirectory dir;
    EXPECT_FALSE((Checkpoint{1, 1}).write(u16(dir.file("no/such/checkpoint"))));
    EXPECT_FALSE((Checkpoint{1, 1}).write(u""));
}

} // namespace

// SPDX-License-Identifier: MIT
#include "Checkpoint.h"
#include "TestFiles.h"
#include "TestTable.h"
#include "TextHelpers.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>

#ifdef _WIN32
#include <windows.h>

#include <process.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#endif
#include <filesystem>
#include <ostream>
#include <vector>

namespace {

// Checks what Checkpoint::read makes of good and broken content, and what Checkpoint::write leaves
// on disk. The read tests put a text in a fresh folder and compare the date and count that come
// back. The write tests first arrange the folder, then write a tally over it and look at the
// result flag, the content and the names left in the folder. Tables hold the variants, so a new
// case is mostly a new row. Cases about leftovers need the number of a process that has ended,
// which a helper gets by starting a child and waiting for it.
struct ParseCase : testTable::Row
{
    std::string content;
    // -1 where no date is to be read.
    int date;
    // 0 where no count is to be read, or where there is no date for it to belong to.
    int count;
};

class CheckpointRead : public testing::TestWithParam<ParseCase>
{
};

// A part counts only if what comes before it was good: a wrong first line loses both values, while
// a good date survives a missing or unreadable count.
TEST_P(CheckpointRead, FallsBackLineByLine)
{
    TemporaryDirectory dir;
    writeFile(dir.file("checkpoint"), GetParam().content);
    const Checkpoint tally = Checkpoint::read(u16(dir.file("checkpoint")));
    EXPECT_EQ(tally.date, GetParam().date);
    EXPECT_EQ(tally.count, GetParam().count);
}

// White space separates the numbers, not strictly line ends: "20240105 7" on one line gives date
// 20240105 and count 7. The first line is stricter, as "GBP1 " with a blank is refused. A date of
// -1 means no day, so the 5 after it is dropped and the count is 0, while -3 is kept with its
// count of 4.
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

// Reading has no error result: a file that is not there looks the same as one with nothing in it.
TEST(CheckpointRead, MissingFileOrEmptyPathGivesTheEmptyTally)
{
    TemporaryDirectory dir;
    for (const std::u16string &path : {u16(dir.file("none")), std::u16string()}) {
        const Checkpoint tally = Checkpoint::read(path);
        EXPECT_EQ(tally.date, -1);
        EXPECT_EQ(tally.count, 0);
    }
}

// Lists one level, folders included, in whatever order the system gives. A caller that expects
// more than one name has to sort the result.
std::vector<std::string> namesIn(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

// The first write creates the file and the second goes over an existing one, so both ways are
// covered before the folder is listed.
TEST(CheckpointWrite, WritesThreeLinesAndLeavesNoTemporaryFile)
{
    TemporaryDirectory dir;
    const std::string path = dir.file("checkpoint");
    EXPECT_TRUE((Checkpoint{20240105, 1}).write(u16(path)));
    EXPECT_EQ(readFile(path), textFileBytes("GBP1\n20240105\n1\n"));
    // A negative count is written with its sign, as the reader accepts it.
    EXPECT_TRUE((Checkpoint{20240106, -2}).write(u16(path)));
    EXPECT_EQ(readFile(path), textFileBytes("GBP1\n20240106\n-2\n"));
    // One name after two writes shows that neither left a temporary file behind.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"checkpoint"});
}

// Size limits, forks and modes are POSIX.
#ifndef _WIN32
TEST(CheckpointWrite, FailureHalfWayKeepsTheOldTally)
{
    // A file size limit of a few bytes makes the write fail in the middle of the new content.
    // The signal that the limit raises must not end the process: the write fails instead.
    TemporaryDirectory dir;
    const std::string path = dir.file("checkpoint");
    writeFile(path, "GBP1\n20240105\n5\n");
    // The limit is set in a child because it holds for the whole process and, once the hard limit
    // is lowered, an ordinary user cannot raise it again. The parent stays free to inspect the
    // files.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The first line takes 5 bytes, so a limit of 6 cuts the new content after the first digit
        // of the date.
        const rlimit limit{6, 6};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit((Checkpoint{20240106, 1}).write(u16(path)) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Fails if the limit's signal killed the child instead of letting write() return.
    ASSERT_TRUE(WIFEXITED(status));
    // The child turns the result round: 0 means that write() returned false.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed";
    // The old 16 bytes must be whole, which rules out cutting the file short before the new
    // content is complete.
    EXPECT_EQ(readFile(path), "GBP1\n20240105\n5\n");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"checkpoint"});
}
#endif

#ifndef _WIN32
// Permission bits with the set-id and sticky bits, without the file type. A failed stat gives 0,
// the same as a file with no permissions. Links are followed.
mode_t modeOf(const std::string &path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// symlink_status looks at the link itself; status would give the type of its target, and a link
// would not be noticed.
bool isLink(const std::string &path)
{
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path));
}
#endif

/// Whether nobody may write the file: mode 0444 on POSIX, the read-only attribute on Windows.
bool isReadOnly(const std::string &path)
{
#ifdef _WIN32
    // The path goes through UTF-8 to wide characters, so the ANSI code page has no part in it.
    const DWORD attributes = GetFileAttributesW(std::filesystem::u8path(path).wstring().c_str());
    // The error value has every bit set, so without the first comparison a missing file would pass
    // as read-only.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
#else
    // Exactly 0444: a file of mode 0400 does not count, nor does one with any write bit.
    return modeOf(path) == 0444u;
#endif
}

void makeReadOnly(const std::string &path)
{
    // On Windows this sets the read-only attribute.
    using std::filesystem::perms;
    // Without a further option the call replaces the whole mode, which gives the exact 0444 that
    // isReadOnly looks for on POSIX.
    std::filesystem::permissions(std::filesystem::u8path(path),
                                 perms::owner_read | perms::group_read | perms::others_read);
}

/// A process id that no process has: that of a child that has ended.
unsigned long goneProcess()
{
#ifdef _WIN32
    // With _P_NOWAIT the call returns at once and gives a process handle, not an id.
    const intptr_t child = _spawnlp(_P_NOWAIT, "cmd.exe", "cmd.exe", "/c", "exit", nullptr);
    if (child == -1)
        return 0;
    const auto process = reinterpret_cast<HANDLE>(child);
    // The id has to be asked for while the handle is still open.
    const DWORD pid = GetProcessId(process);
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
    return pid;
#else
    // The child leaves by _exit, so it runs none of the exit handlers and flushes none of the
    // buffers copied from the parent. The waitpid that follows is needed too: a child that has
    // ended but was not waited for still holds its id and would look alive.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return static_cast<unsigned long>(child);
#endif
}

/// One way the checkpoint can lie: made by setUp in dir, written as "nobody" where modes bind,
/// then looked at by check. written is what write() must return.
struct PlaceCase : testTable::Row
{
    // Plain function pointers, so the lambdas in the rows can capture nothing and get the folder
    // as their argument.
    void (*setUp)(const std::string &dir);
    bool written;
    void (*check)(const std::string &dir);
};

class CheckpointPlace : public testing::TestWithParam<PlaceCase>
{
};

// Its day and count both differ from the new tally's, so the two cannot be mistaken for each
// other.
constexpr const char *oldTally = "GBP1\n20240105\n5\n";
// Must stay in step with the Checkpoint{20240106, 1} that the test writes.
constexpr const char *newTally = "GBP1\n20240106\n1\n";

// The order matters: the folder is searched for temporary files before check runs, since check may
// change modes to let the folder be read or removed.
TEST_P(CheckpointPlace, OnlyTheContentChanges)
{
    TemporaryDirectory dir;
    GetParam().setUp(dir.path());
    const std::string path = dir.file("checkpoint");
    const bool written = GetParam().written;
    // Root is not held back by file modes, so the read-only rows would prove nothing if root did
    // the write. The comparison is made inside the call, which hands back one bool: true when
    // write() returned what the row expects.
    EXPECT_TRUE(asUnprivilegedUser(dir.path(), [&] {
        return (Checkpoint{20240106, 1}).write(u16(path)) == written;
    }));
    // The folder holds nothing new: no temporary file is left, whatever happened.
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    GetParam().check(dir.path());
}

/// The rows for every platform, then those that need POSIX folder modes, links or FIFOs.
std::vector<PlaceCase> placeCases()
{
    std::vector<PlaceCase> rows{
        PlaceCase{"readOnlyFileStaysAsItIs",
                  [](const std::string &dir) {
                      // On POSIX a rename over the file needs permission for the folder, not for
                      // the file. The row therefore demands that write() respects the file's own
                      // mode and does not simply replace it.
                      writeFile(dir + "/checkpoint", oldTally);
                      makeReadOnly(dir + "/checkpoint");
                  },
                  false,
                  [](const std::string &dir) {
                      EXPECT_EQ(readFile(dir + "/checkpoint"), oldTally);
                      EXPECT_TRUE(isReadOnly(dir + "/checkpoint"));
                      // Windows removes no read-only file, nor the folder holding it.
                      std::filesystem::permissions(std::filesystem::u8path(dir + "/checkpoint"),
                                                   std::filesystem::perms::owner_write,
                                                   std::filesystem::perm_options::add);
                  }},
        PlaceCase{"secondHardLinkSeesTheNewTally",
                  [](const std::string &dir) {
                      writeFile(dir + "/checkpoint", oldTally);
                      // Both names stand for one file. Renaming a new file over "checkpoint" would
                      // leave "other" with the old tally.
                      std::filesystem::create_hard_link(dir + "/checkpoint", dir + "/other");
                  },
                  true,
                  [](const std::string &dir) {
                      EXPECT_EQ(readFile(dir + "/checkpoint"), textFileBytes(newTally));
                      EXPECT_EQ(readFile(dir + "/other"), textFileBytes(newTally));
                  }},
        PlaceCase{"leftoverOfAProcessThatDiedIsRemoved",
                  [](const std::string &dir) {
                      writeFile(dir + "/checkpoint", oldTally);
                      // The content breaks off inside the date, as if its writer had died there.
                      // That the file is gone is shown by the search for ".tmp" in the test; check
                      // looks at the tally.
                      writeFile(dir + "/checkpoint.tmp" + std::to_string(goneProcess()) + "-0",
                                "GBP1\n2024");
                  },
                  true,
                  [](const std::string &dir) {
                      EXPECT_EQ(readFile(dir + "/checkpoint"), textFileBytes(newTally));
                  }}};
#ifndef _WIN32
    rows.insert(
        rows.end(),
        {PlaceCase{"writableFileInReadOnlyFolderIsRewrittenInPlace",
                   [](const std::string &dir) {
                       // Mode 0555 lets an ordinary user create or rename nothing in the folder,
                       // so the tally can get in only through the existing file. The check gives
                       // the folder its write permission back first.
                       writeFile(dir + "/checkpoint", oldTally);
                       ::chmod(dir.c_str(), 0555);
                   },
                   true,
                   [](const std::string &dir) {
                       ::chmod(dir.c_str(), 0700);
                       EXPECT_EQ(readFile(dir + "/checkpoint"), textFileBytes(newTally));
                   }},
         PlaceCase{"missingFileInReadOnlyFolderIsNotCreated",
                   [](const std::string &dir) { ::chmod(dir.c_str(), 0555); }, false,
                   [](const std::string &dir) {
                       ::chmod(dir.c_str(), 0700);
                       // Neither the checkpoint nor a temporary file may have appeared.
                       EXPECT_TRUE(std::filesystem::is_empty(dir));
                   }},
         PlaceCase{"modeIsKept",
                   [](const std::string &dir) {
                       // Mode 0600 is narrower than the 0644 that new files commonly get, so a
                       // replacement that forgot to carry the mode over would show.
                       writeFile(dir + "/checkpoint", oldTally);
                       ::chmod((dir + "/checkpoint").c_str(), 0600);
                   },
                   true,
                   [](const std::string &dir) {
                       EXPECT_EQ(readFile(dir + "/checkpoint"), textFileBytes(newTally));
                       EXPECT_EQ(modeOf(dir + "/checkpoint"), 0600u);
                   }},
         PlaceCase{"symbolicLinkIsFollowed",
                   [](const std::string &dir) {
                       std::filesystem::create_directory(dir + "/real");
                       writeFile(dir + "/real/tally", oldTally);
                       // The target is relative and is resolved from the folder that holds the
                       // link, not from the working directory.
                       std::filesystem::create_symlink("real/tally", dir + "/checkpoint");
                   },
                   true,
                   [](const std::string &dir) {
                       // A rename onto the link's own name would have put a plain file in its
                       // place.
                       EXPECT_TRUE(isLink(dir + "/checkpoint"));
                       EXPECT_EQ(readFile(dir + "/real/tally"), textFileBytes(newTally));
                       // The test's search for temporary files does not go down into this folder,
                       // so its entry is looked at here.
                       EXPECT_EQ(std::filesystem::directory_iterator(dir + "/real")->path(),
                                 dir + "/real/tally");
                   }},
         PlaceCase{"danglingLinkCreatesItsTarget",
                   [](const std::string &dir) {
                       // The target does not exist yet; the write has to create it through the
                       // link.
                       std::filesystem::create_symlink("tally", dir + "/checkpoint");
                   },
                   true,
                   [](const std::string &dir) {
                       EXPECT_TRUE(isLink(dir + "/checkpoint"));
                       EXPECT_EQ(readFile(dir + "/tally"), textFileBytes(newTally));
                   }},
         PlaceCase{"fifoIsLeftAlone",
                   [](const std::string &dir) { ::mkfifo((dir + "/checkpoint").c_str(), 0600); },
                   false,
                   [](const std::string &dir) {
                       // Only the type is checked, because reading a FIFO that has no writer would
                       // block. Opening one to write blocks in the same way while it has no
                       // reader, so write() has to refuse it without waiting.
                       EXPECT_EQ(std::filesystem::status(dir + "/checkpoint").type(),
                                 std::filesystem::file_type::fifo);
                   }}});
#endif
    return rows;
}

// The rows only hold functions, so building the table touches no files; each setUp runs inside its
// own test.
INSTANTIATE_TEST_SUITE_P(Table, CheckpointPlace, testing::ValuesIn(placeCases()),
                         testTable::ByLabel());

struct LeftoverCase : testTable::Row
{
    std::string before; ///< of the gone process's number, after "checkpoint.tmp"
    std::string after;  ///< of the number
    bool removed;
};

class LeftoverName : public testing::TestWithParam<LeftoverCase>
{
};

/// Only a name that this code itself makes, "<name>.tmp<pid>-<n>", is taken for a leftover of a
/// gone process; a user's file that merely begins like one stays. The path is given whole and
/// as the bare name that the program uses, in the working directory.
TEST_P(LeftoverName, IsRemovedOnlyWhenExactlyATemporaryName)
{
    const LeftoverCase &row = GetParam();
    const unsigned long gone = goneProcess();
    // 0 is what goneProcess gives when it could not start a child on Windows.
    ASSERT_NE(gone, 0u);
    // With process 1234, the row "zeroBefore" gives "checkpoint.tmp01234-0" and "exact" gives
    // "checkpoint.tmp1234-0".
    const std::string leftover = "checkpoint.tmp" + row.before + std::to_string(gone) + row.after;
    for (const bool bare : {false, true}) {
        TemporaryDirectory dir;
        writeFile(dir.file(leftover), "GBP1\n2024");
        // Declared after dir, so it is destroyed before it.
        const WorkingDirectory inside(dir.path());
        // The bare name has no folder part, so the search for leftovers has to fall back on the
        // working directory.
        const std::u16string path = bare ? u"checkpoint" : u16(dir.file("checkpoint"));
        EXPECT_TRUE((Checkpoint{20240106, 1}).write(path)) << bare;
        std::vector<std::string> names = namesIn(dir.path());
        // Folder order is not fixed. Sorted, "checkpoint" comes before any longer name that begins
        // with it, which is the order in which expected is built.
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected{"checkpoint"};
        if (!row.removed)
            expected.push_back(leftover);
        EXPECT_EQ(names, expected) << (bare ? "bare name" : "whole path");
    }
}

// A blank, a plus sign or a leading zero would get past a lenient number parser, yet a process id
// printed plainly has none of them. 4294967295 is the largest 32-bit unsigned number and still
// counts as a serial.
INSTANTIATE_TEST_SUITE_P(Table, LeftoverName,
                         testing::Values(LeftoverCase{"exact", "", "-0", true},
                                         LeftoverCase{"largeSerial", "", "-4294967295", true},
                                         LeftoverCase{"wordsAfter", "", "-my-notes.txt", false},
                                         LeftoverCase{"spaceInWords", "", "-my notes.txt", false},
                                         LeftoverCase{"nothingAfterDash", "", "-", false},
                                         LeftoverCase{"noSerial", "", "", false},
                                         LeftoverCase{"extension", "", "-0.txt", false},
                                         LeftoverCase{"spaceBefore", " ", "-0", false},
                                         LeftoverCase{"signBefore", "+", "-0", false},
                                         LeftoverCase{"zeroBefore", "0", "-0", false}),
                         testTable::ByLabel());

#ifndef _WIN32
// The name has exactly the form of a leftover, so here the running process alone must protect the
// file.
TEST(CheckpointWrite, TemporaryFileOfALiveProcessStays)
{
    TemporaryDirectory dir;
    // The parent of this test is alive while it runs, and may be writing that file right now.
    const std::string live = dir.file("checkpoint.tmp" + std::to_string(::getppid()) + "-7");
    writeFile(live, "GBP1\n");
    EXPECT_TRUE((Checkpoint{20240106, 1}).write(u16(dir.file("checkpoint"))));
    EXPECT_EQ(readFile(live), "GBP1\n");
}
#endif

TEST(CheckpointWrite, TargetThatIsADirectoryFailsAndCleansUp)
{
    TemporaryDirectory dir;
    std::filesystem::create_directory(dir.file("checkpoint"));
    // Something inside the folder shows that its content survives, and keeps it from being removed
    // as an empty folder.
    writeFile(dir.file("checkpoint/keep"), "x");
    EXPECT_FALSE((Checkpoint{20240106, 1}).write(u16(dir.file("checkpoint"))));
    // The failed write must take its own temporary file away as well.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"checkpoint"});
    EXPECT_EQ(readFile(dir.file("checkpoint/keep")), "x");
}

TEST(CheckpointWrite, MissingDirectoryOrEmptyPathFails)
{
    TemporaryDirectory dir;
    // Missing folders are not created on the way.
    EXPECT_FALSE((Checkpoint{1, 1}).write(u16(dir.file("no/such/checkpoint"))));
    EXPECT_FALSE((Checkpoint{1, 1}).write(u""));
}

} // namespace

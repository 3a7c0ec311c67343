// SPDX-License-Identifier: MIT
// Setups the launcher refuses, starts that fail, and the order of start and wait, each with
// the reason it reports. A stand-in reporter that ends at once with code 7 is started.
#include "StandInLauncher.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Three tables feed the parameterised tests, and the LauncherTest fixture supplies the setup, the
// paths and prepared(). Rows of the first table damage the setup before prepare, which must then
// refuse it. Rows of the other two leave prepare to succeed and bring the trouble afterwards, as
// dump texts that are too long or as files changed on disk. Those tests check that the failed
// start left no process and nothing to wait for, then start the same launcher properly and expect
// code 7. A setup only points at its texts, so the storage behind each one must last until prepare
// has returned.
struct RefusedSetup
{
    const char *name;
    // A plain function pointer, so the rows can only use lambdas without captures; what they need
    // comes in through the parameters or sits in static storage.
    void (*spoil)(crashreporter_launch_setup &setup, const fs::path &work);
    crashreporter_launch_status expected;
};

// GoogleTest prints a parameter through this operator when a test fails; without it the output
// would show the row's raw bytes.
std::ostream &operator<<(std::ostream &out, const RefusedSetup &row)
{
    return out << row.name;
}

// One more than the eight arguments the reporter takes, with no null among them, so only the count
// is at fault.
const std::vector<const char *> nineArguments{"Orvane",  "2.4.1", "Linux", "en",   "dumps",
                                              "crash-1", "",      "1",     "extra"};
#ifndef _WIN32
// Linux's MAX_ARG_STRLEN: the longest text with its zero that execve takes.
size_t longestText()
{
    // The limit is counted in pages, so the page size is asked for at run time: with pages of 4096
    // bytes it is 131072 bytes.
    return 32 * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}
#endif

// Six entries are an accepted count, which leaves the null in the middle as the only reason to
// refuse.
const std::vector<const char *> withNull{"Orvane", "2.4.1", nullptr, "en", "dumps", "crash-1"};
// The setup's text must outlive prepare; these live as long as the test program.
std::string missingPath, notRunnablePath;

const RefusedSetup refusedSetups[] = {
    {"reporterMissing",
     [](crashreporter_launch_setup &s, const fs::path &work) {
         // string() returns a temporary; a pointer taken straight from it would dangle before
         // prepare reads it.
         missingPath = (work / "no-such-reporter").string();
         s.reporter_path = missingPath.c_str();
     },
     CRASHREPORTER_LAUNCH_REPORTER_MISSING},
    {"reporterIsADirectory",
     [](crashreporter_launch_setup &s, const fs::path &) { s.reporter_path = s.working_directory; },
     CRASHREPORTER_LAUNCH_REPORTER_MISSING},
#ifndef _WIN32
    {"reporterNotExecutable",
     [](crashreporter_launch_setup &s, const fs::path &work) {
         notRunnablePath = (work / "not-runnable").string();
         // The temporary stream closes at the end of the statement, so the file is complete before
         // prepare looks at it. A file made this way has no execute permission, which is the one
         // thing wrong with it.
         std::ofstream(notRunnablePath) << "#!/bin/sh\n";
         s.reporter_path = notRunnablePath.c_str();
     },
     CRASHREPORTER_LAUNCH_REPORTER_MISSING},
    // 32 pages of letters: with its zero one byte beyond what execve takes.
    {"argumentOf32Pages",
     [](crashreporter_launch_setup &s, const fs::path &) {
         static const std::string text(longestText(), 'x');
         // A copy, so that the eightArguments other tests use stay as they are. It is static
         // because the setup keeps a pointer into it after the lambda has returned.
         static std::vector<const char *> arguments = eightArguments;
         arguments[6] = text.c_str();
         s.arguments = arguments.data();
     },
     CRASHREPORTER_LAUNCH_TOO_LARGE},
    {"variableOf32Pages",
     [](crashreporter_launch_setup &s, const fs::path &) {
         // The limit covers the whole entry, name included, so the 4 bytes of "BIG=" are taken off
         // the letters: with 4096-byte pages 4 + 131068 = 131072, and the closing zero is the one
         // byte too many.
         static const std::string text = "BIG=" + std::string(longestText() - 4, 'x');
         static const char *const environment[] = {"A=1", text.c_str(), nullptr};
         s.environment = environment;
     },
     CRASHREPORTER_LAUNCH_TOO_LARGE},
    {"environmentBeyondArgMax",
     [](crashreporter_launch_setup &s, const fs::path &) {
         // Half the limit for one text, so no entry is refused by itself and only the sum can be
         // too large.
         static const std::string text = "PART=" + std::string(longestText() / 2, 'x');
         // Dividing rounds down and the 1 more takes the sum past ARG_MAX. With 4096-byte pages an
         // entry has 65541 bytes; for an ARG_MAX of 2097152 the division gives 31, and 32 entries
         // make 2097312 bytes, before zeros and pointers are counted. The same text may be
         // repeated because each pointer counts with its full length.
         static std::vector<const char *> environment(
             static_cast<size_t>(::sysconf(_SC_ARG_MAX)) / text.size() + 1, text.c_str());
         environment.push_back(nullptr);
         s.environment = environment.data();
     },
     CRASHREPORTER_LAUNCH_TOO_LARGE},
    // Fits as prepared, not once start_dump fills the room of the dump directory and name.
    {"beyondArgMaxWithTheDumpTexts",
     [](crashreporter_launch_setup &s, const fs::path &) {
         static const std::string part = "PART=" + std::string(longestText() / 2, 'x');
         static std::vector<const char *> environment;
         static std::string rest;
         // The environment is built to end exactly 4096 bytes below ARG_MAX, so by this count it
         // is not too large by itself.
         const size_t target = static_cast<size_t>(::sysconf(_SC_ARG_MAX)) - 4096;
         // What one variable costs: its text, the closing zero and its pointer in the array.
         const size_t entry = part.size() + 1 + sizeof(char *);
         size_t used = 0;
         // Stops while more than one entry's worth is still free, so that the last variable has
         // room for its name and can fill the gap to the byte.
         for (; used + 2 * entry < target; used += entry)
             environment.push_back(part.c_str());
         // The pointer, the zero and the 5 letters of "REST=" come off the gap. With 4096-byte
         // pages, 8-byte pointers and an ARG_MAX of 2097152, the target is 2093056 and 30 entries
         // of 65550 use 1966500. The gap is 126556, so 126542 letters follow the name.
         rest = "REST=" + std::string(target - used - sizeof(char *) - 1 - 5, 'x');
         environment.push_back(rest.c_str());
         environment.push_back(nullptr);
         s.environment = environment.data();
     },
     CRASHREPORTER_LAUNCH_TOO_LARGE},
#else
    {"textNotUtf8",
     [](crashreporter_launch_setup &s, const fs::path &) {
         // The byte 0xff occurs nowhere in valid UTF-8, so the last text cannot be converted.
         static const char *const broken[] = {"Orvane", "2.4.1", "Windows",
                                              "en",     "dumps", "crash-\xff"};
         s.arguments = broken;
         // The array is shorter than the fixture's, so the count has to change with it or prepare
         // would read past its end.
         s.argument_count = 6;
     },
     CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT},
#endif
    {"directoryMissing",
     [](crashreporter_launch_setup &s, const fs::path &work) {
         missingPath = (work / "no-such-directory").string();
         s.working_directory = missingPath.c_str();
     },
     CRASHREPORTER_LAUNCH_DIRECTORY_MISSING},
    {"directoryIsAFile",
     [](crashreporter_launch_setup &s, const fs::path &) { s.working_directory = s.reporter_path; },
     CRASHREPORTER_LAUNCH_DIRECTORY_MISSING},
    {"fiveArguments", [](crashreporter_launch_setup &s, const fs::path &) { s.argument_count = 5; },
     CRASHREPORTER_LAUNCH_ARGUMENT_COUNT},
    {"noArguments",
     [](crashreporter_launch_setup &s, const fs::path &) {
         // The null array comes with a count of 0, and the answer expected is the one about the
         // count, not the one about a null pointer.
         s.arguments = nullptr;
         s.argument_count = 0;
     },
     CRASHREPORTER_LAUNCH_ARGUMENT_COUNT},
    {"nineArguments",
     [](crashreporter_launch_setup &s, const fs::path &) {
         s.arguments = nineArguments.data();
         s.argument_count = nineArguments.size();
     },
     CRASHREPORTER_LAUNCH_ARGUMENT_COUNT},
    {"nullArgument",
     [](crashreporter_launch_setup &s, const fs::path &) {
         s.arguments = withNull.data();
         s.argument_count = withNull.size();
     },
     CRASHREPORTER_LAUNCH_INVALID_SETUP},
    {"nullReporterPath",
     [](crashreporter_launch_setup &s, const fs::path &) { s.reporter_path = nullptr; },
     CRASHREPORTER_LAUNCH_INVALID_SETUP},
    {"nullWorkingDirectory",
     [](crashreporter_launch_setup &s, const fs::path &) { s.working_directory = nullptr; },
     CRASHREPORTER_LAUNCH_INVALID_SETUP},
};

// LauncherTest is not parameterised itself; the second base adds GetParam, so the same fixture
// serves TEST_F and TEST_P.
class RefusedSetupTest : public LauncherTest, public testing::WithParamInterface<RefusedSetup>
{
};

TEST_P(RefusedSetupTest, GivesItsReasonAndNoLauncher)
{
    GetParam().spoil(setup, work);
    // Any value that is not null, to see prepare clear it.
    crashreporter_launcher *made = reinterpret_cast<crashreporter_launcher *>(&setup);
    EXPECT_EQ(crashreporter_launcher_prepare(&setup, &made), GetParam().expected);
    // A caller that frees its pointer after a refusal must find null there, not what the variable
    // held before.
    EXPECT_EQ(made, nullptr);
}

// The row's name becomes part of the test's name, so it must be unique in its table and consist of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, RefusedSetupTest, testing::ValuesIn(refusedSetups),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(LauncherTest, NullPointersAreRefused)
{
    crashreporter_launcher *made = nullptr;
    EXPECT_EQ(crashreporter_launcher_prepare(nullptr, &made), CRASHREPORTER_LAUNCH_INVALID_SETUP);
    EXPECT_EQ(crashreporter_launcher_prepare(&setup, nullptr), CRASHREPORTER_LAUNCH_INVALID_SETUP);
    EXPECT_EQ(crashreporter_launcher_start(nullptr), CRASHREPORTER_LAUNCH_INVALID_SETUP);
    EXPECT_EQ(crashreporter_launcher_start_dump(nullptr, "dumps", "crash-2"),
              CRASHREPORTER_LAUNCH_INVALID_SETUP);
    EXPECT_EQ(crashreporter_launcher_wait(nullptr, nullptr), CRASHREPORTER_LAUNCH_INVALID_SETUP);
    // This function returns no status, so 0 stands for "no process".
    EXPECT_EQ(crashreporter_launcher_process_id(nullptr), 0);
    // Passes by not crashing. The Launcher handle never calls its deleter for null, so only a
    // direct call reaches this case.
    crashreporter_launcher_free(nullptr);
}

// What the launcher needs is copied at prepare: the caller's arrays may go at once.
TEST_F(LauncherTest, StartsOnceUntilWaitedFor)
{
    // Declared outside the block so that it outlives the texts it was prepared from.
    Launcher launcher;
    {
        std::vector<std::string> copies(eightArguments.begin(), eightArguments.end());
        std::vector<const char *> arguments;
        for (const std::string &copy : copies)
            arguments.push_back(copy.c_str());
        // The count stays as it was, since there are as many copies as eightArguments. After the
        // block this pointer dangles, so setup must not be prepared again in this test.
        setup.arguments = arguments.data();
        launcher = prepared();
    }
    ASSERT_TRUE(launcher);
    EXPECT_EQ(crashreporter_launcher_wait(launcher.get(), nullptr),
              CRASHREPORTER_LAUNCH_NOT_STARTED);
    ASSERT_EQ(crashreporter_launcher_start(launcher.get()), CRASHREPORTER_LAUNCH_OK);
    EXPECT_GT(crashreporter_launcher_process_id(launcher.get()), 0);
    EXPECT_EQ(crashreporter_launcher_start(launcher.get()), CRASHREPORTER_LAUNCH_ALREADY_STARTED);

    // Neither 0 nor 7, so a wait that wrote nothing would show.
    int exitCode = -1;
    EXPECT_EQ(crashreporter_launcher_wait(launcher.get(), &exitCode), CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(exitCode, 7);
    EXPECT_EQ(crashreporter_launcher_process_id(launcher.get()), 0);
    // The first wait collected the child, so a second has nothing left to wait for and must say so
    // instead of blocking.
    EXPECT_EQ(crashreporter_launcher_wait(launcher.get(), &exitCode),
              CRASHREPORTER_LAUNCH_NOT_STARTED);
    // Once waited for, the launcher may start the reporter again.
    EXPECT_EQ(crashreporter_launcher_start(launcher.get()), CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(crashreporter_launcher_wait(launcher.get(), nullptr), CRASHREPORTER_LAUNCH_OK);
}

struct TooLongDumpText
{
    const char *name;
    size_t directoryLength; // 0: null
    // As with the directory, 0 passes null.
    size_t dumpNameLength;
};

std::ostream &operator<<(std::ostream &out, const TooLongDumpText &row)
{
    return out << row.name;
}

constexpr size_t capacity = CRASHREPORTER_LAUNCH_DUMP_TEXT_CAPACITY;

// clang-format off
const TooLongDumpText tooLongDumpTexts[] = {
    {"directory",   capacity + 1, 0},
    {"name",        0,            capacity + 1},
    {"both",        capacity + 1, capacity + 1},
    {"nameFarOver", capacity,     10 * capacity},
};
// clang-format on

class TooLongDumpTextTest : public LauncherTest, public testing::WithParamInterface<TooLongDumpText>
{
};

// A crash-time text that does not fit the room prepare reserved starts nothing, and the
// launcher starts as before afterwards.
TEST_P(TooLongDumpTextTest, StartsNothing)
{
    Launcher launcher = prepared();
    ASSERT_TRUE(launcher);
    // Built for a length of 0 too, but then the call below passes null and not an empty text.
    const std::string directoryText(GetParam().directoryLength, 'd');
    const std::string nameText(GetParam().dumpNameLength, 'n');
    EXPECT_EQ(crashreporter_launcher_start_dump(
                  launcher.get(), GetParam().directoryLength ? directoryText.c_str() : nullptr,
                  GetParam().dumpNameLength ? nameText.c_str() : nullptr),
              CRASHREPORTER_LAUNCH_DUMP_TEXT_TOO_LONG);
    EXPECT_EQ(crashreporter_launcher_process_id(launcher.get()), 0);
    EXPECT_EQ(crashreporter_launcher_wait(launcher.get(), nullptr),
              CRASHREPORTER_LAUNCH_NOT_STARTED);
    EXPECT_FALSE(fs::exists(work / "received-arguments")) << "the stand-in ran";
    int exitCode = -1;
    ASSERT_EQ(crashreporter_launcher_start(launcher.get()), CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(crashreporter_launcher_wait(launcher.get(), &exitCode), CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(exitCode, 7);
}

INSTANTIATE_TEST_SUITE_P(Table, TooLongDumpTextTest, testing::ValuesIn(tooLongDumpTexts),
                         [](const auto &row) { return std::string(row.param.name); });

struct FailedStart
{
    const char *name;
    // Runs after prepare has succeeded, so it changes files on disk and not the setup.
    void (*spoil)(const fs::path &reporter, const fs::path &directory);
    int error; // the errno of the step that fails on Linux; on Windows any error
};

std::ostream &operator<<(std::ostream &out, const FailedStart &row)
{
    return out << row.name;
}

#ifndef _WIN32
// The processes whose parent is this one, from /proc: a child that ended and was not reaped
// is still there, as a zombie.
std::vector<std::string> childProcesses()
{
    std::vector<std::string> children;
    const std::string self = std::to_string(::getpid());
    for (const fs::directory_entry &entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        // /proc also holds entries that are not processes; only names made of digits are process
        // ids.
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream file(entry.path() / "stat");
        std::string stat;
        std::getline(file, stat);
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const size_t nameEnd = stat.rfind(')');
        // A process may end between the listing and the reading. Its line is then empty, no
        // parenthesis is found and it is passed over.
        if (nameEnd == std::string::npos)
            continue;
        // Reading on from the last parenthesis keeps the name out of the fields: "12 (a) b) S 34"
        // leaves " S 34", so the state is S and the parent 34.
        std::istringstream rest(stat.substr(nameEnd + 1));
        std::string state, parent;
        if (rest >> state >> parent && parent == self)
            children.push_back(pid + " " + state);
    }
    return children;
}

// Truncating keeps the file's permissions, so it can still be executed and the system rejects its
// content with ENOEXEC, not its mode with EACCES. The octal escape ends after three digits; a
// hexadecimal one would take the E that follows as another digit.
void garbleReporter(const fs::path &reporter, const fs::path &)
{
    // The first bytes of an ELF file's magic (0x7f, "ELF"), and nothing of the rest.
    std::ofstream(reporter, std::ios::trunc) << "\177ELF garbage";
}

// The path still exists but is no longer a directory, so entering it fails with ENOTDIR, where a
// missing one gives ENOENT.
void fileForDirectory(const fs::path &, const fs::path &directory)
{
    fs::remove(directory);
    std::ofstream(directory) << "file";
}
#endif

// clang-format off
const FailedStart failedStarts[] = {
    {"reporterGone",          [](const fs::path &r, const fs::path &) { fs::remove(r); },                              ENOENT},
    {"directoryGone",         [](const fs::path &, const fs::path &d) { fs::remove(d); },                              ENOENT},
#ifndef _WIN32
    {"reporterNotExecutable", [](const fs::path &r, const fs::path &) { fs::permissions(r, fs::perms::owner_read); }, EACCES},
    {"reporterNotAProgram",   garbleReporter,                                                                          ENOEXEC},
    {"directoryNowAFile",     fileForDirectory,                                                                        ENOTDIR},
#endif
};
// clang-format on

class FailedStartTest : public LauncherTest, public testing::WithParamInterface<FailedStart>
{
};

// What was there at prepare may be gone at the crash; the start says why, with the error of
// the step that failed, and can be tried again.
TEST_P(FailedStartTest, ReportsTheSystemsErrorAndLeavesTheLauncherAsItWas)
{
    // An empty directory of its own, because fs::remove deletes a directory only when nothing is
    // in it.
    const fs::path inner = work / "inner";
    fs::create_directories(inner);
    const std::string innerDirectory = inner.string();
    setup.working_directory = innerDirectory.c_str();
    Launcher launcher = prepared();
    ASSERT_TRUE(launcher);
    // Must come after prepare, which would otherwise refuse the missing file or directory itself
    // and leave no launcher to test.
    GetParam().spoil(reporter, inner);

    EXPECT_EQ(crashreporter_launcher_start(launcher.get()), CRASHREPORTER_LAUNCH_START_FAILED);
#ifdef _WIN32
    EXPECT_NE(crashreporter_launcher_os_error(launcher.get()), 0);
#else
    EXPECT_EQ(crashreporter_launcher_os_error(launcher.get()), GetParam().error)
        << std::strerror(crashreporter_launcher_os_error(launcher.get()));
#endif
#ifndef _WIN32
    // The child that failed before it became the reporter is gone, not left a zombie.
    EXPECT_EQ(childProcesses(), std::vector<std::string>{});
#endif
    EXPECT_EQ(crashreporter_launcher_process_id(launcher.get()), 0);
    EXPECT_EQ(crashreporter_launcher_wait(launcher.get(), nullptr),
              CRASHREPORTER_LAUNCH_NOT_STARTED);

    // The same repair suits every row: remove deletes an empty directory or a file and accepts a
    // path that is already gone.
    fs::remove(inner);
    fs::create_directories(inner);
    fs::remove(reporter);
    fs::copy_file(STAND_IN_REPORTER, reporter);
    int exitCode = -1;
    // The launcher is not prepared again: the new files at the same paths are enough for it to
    // start.
    ASSERT_EQ(crashreporter_launcher_start(launcher.get()), CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(crashreporter_launcher_wait(launcher.get(), &exitCode), CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(exitCode, 7);
}

INSTANTIATE_TEST_SUITE_P(Table, FailedStartTest, testing::ValuesIn(failedStarts),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace

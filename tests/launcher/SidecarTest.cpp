// SPDX-License-Identifier: MIT
// The report's sidecar that start and start_dump write beside the dump: its exact text for
// the setup's annotations and attachments, where it goes, none for a setup without them, the
// setups prepare refuses, and, on Linux, the write from inside a SIGSEGV handler.
#include "StandInLauncher.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const crashreporter_annotation annotations[] = {
    {"build_id", "4711-beta"},
    {"session", "say \"hi\"\\ C:\\logs\ttab\nline\x01 caf\xc3\xa9 \xe2\x82\xac"},
};
const char *const attachments[] = {"/var/log/orvane/host.log", "render \xc3\xa9.log"};
// The JSON object the reporter reads: control characters as \u00XX, the attachments one a line.
const std::string expectedSidecar =
    "{\"build_id\": \"4711-beta\", \"session\": \"say \\\"hi\\\"\\\\ "
    "C:\\\\logs\\u0009tab\\u000aline"
    "\\u0001 caf\xc3\xa9 \xe2\x82\xac\", \"attachments\": \"/var/log/orvane/host.log\\u000arender "
    "\xc3\xa9.log\"}\n";

// Binary mode keeps line ends as they are on disk. A file that can't be opened reads as an empty
// string, so a missing sidecar shows up as a failed comparison.
std::string readText(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SidecarTest : public LauncherTest
{
protected:
    void withAnnotations()
    {
        setup.annotations = annotations;
        setup.annotation_count = std::size(annotations);
        setup.attachment_paths = attachments;
        setup.attachment_count = std::size(attachments);
    }

    // Starts and waits for the stand-in reporter.
    static void startAndWait(crashreporter_launcher *launcher, const char *directory,
                             const char *name)
    {
        // A failed ASSERT here leaves only this helper; the calling test goes on to its own
        // checks. A null directory or name keeps the prepared one, here "dumps" and "crash-1" from
        // eightArguments.
        ASSERT_EQ(crashreporter_launcher_start_dump(launcher, directory, name),
                  CRASHREPORTER_LAUNCH_OK);
        int exitCode = -1;
        ASSERT_EQ(crashreporter_launcher_wait(launcher, &exitCode), CRASHREPORTER_LAUNCH_OK);
        EXPECT_EQ(exitCode, 7);
    }
};

// The prepared dump directory "dumps" is relative: it is the working directory's.
TEST_F(SidecarTest, StartWritesItBesideThePreparedDump)
{
    fs::create_directories(work / "dumps");
    withAnnotations();
    const Launcher launcher = prepared();
    ASSERT_TRUE(launcher);
    startAndWait(launcher.get(), nullptr, nullptr);
    EXPECT_EQ(readText(work / "dumps" / "crash-1.extra"), expectedSidecar);
}

// An absolute directory and a name given at crash time, an older sidecar of that name
// replaced whole.
TEST_F(SidecarTest, StartDumpWritesItBesideTheDumpOfThisCrash)
{
    const fs::path crashes = work / "crash dumps \xc3\xa9";
    fs::create_directories(crashes);
    // The old file is far longer than the new text, so a write that did not truncate would leave a
    // tail of x's and fail the comparison. The temporary stream closes at the end of this
    // statement, before the reporter starts.
    std::ofstream(crashes / "3f2a9c1e.extra") << std::string(100000, 'x');
    withAnnotations();
    const Launcher launcher = prepared();
    ASSERT_TRUE(launcher);
    startAndWait(launcher.get(), crashes.u8string().c_str(), "3f2a9c1e");
    EXPECT_EQ(readText(crashes / "3f2a9c1e.extra"), expectedSidecar);
    // This test never creates "dumps", so its absence shows that the prepared directory was not
    // used as well.
    EXPECT_FALSE(fs::exists(work / "dumps"));
}

// A zeroed setup, as every host had before: no sidecar, the report as it always was.
TEST_F(SidecarTest, ZeroedSetupWritesNone)
{
    // The folder exists, so a missing sidecar can't be put down to a missing place to write it.
    fs::create_directories(work / "dumps");
    const Launcher launcher = prepared();
    ASSERT_TRUE(launcher);
    startAndWait(launcher.get(), nullptr, nullptr);
    EXPECT_FALSE(fs::exists(work / "dumps" / "crash-1.extra"));
}

// A dump folder that is not there: no sidecar, and the reporter starts all the same.
TEST_F(SidecarTest, SidecarThatCannotBeWrittenLeavesTheStartAlone)
{
    withAnnotations();
    const Launcher launcher = prepared();
    ASSERT_TRUE(launcher);
    startAndWait(launcher.get(), (work / "gone").u8string().c_str(), "crash-2");
    EXPECT_FALSE(fs::exists(work / "gone"));
}

// One setup for prepare and the status it must return. Rows expecting CRASHREPORTER_LAUNCH_OK mark
// the accepted side of a limit. The vectors hold only pointers, so the texts they point to must
// outlive the table.
struct Refusal
{
    const char *name;
    std::vector<crashreporter_annotation> annotations;
    std::vector<const char *> attachments;
    crashreporter_launch_status status;
};

std::ostream &operator<<(std::ostream &out, const Refusal &row)
{
    return out << row.name;
}

// Defined above the table because its rows take c_str() of these strings, and objects in one
// source file are initialized in order of definition. The empty frame {"k": ""} with its line feed
// is 10 bytes, so justFits is the capacity less 10 and fills it exactly, while tooLong overshoots
// it by 10.
const std::string tooLong(CRASHREPORTER_LAUNCH_SIDECAR_CAPACITY, 'v');
const std::string
    justFits(CRASHREPORTER_LAUNCH_SIDECAR_CAPACITY - std::string("{\"k\": \"\"}\n").size(), 'v');

// clang-format off
const Refusal refusals[] = {
    {"keyWithQuote",        {{"a\"b", "1"}},          {},                 CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT},
    {"keyWithLineFeed",     {{"a\nb", "1"}},          {},                 CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT},
    {"nonAsciiKey",         {{"caf\xc3\xa9", "1"}},   {},                 CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT},
    {"emptyKey",            {{"", "1"}},              {},                 CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT},
    {"reservedKey",         {{"attachments", "x"}},   {},                 CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT},
    {"valueNotUtf8",        {{"k", "caf\xe9"}},       {},                 CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT},
    {"overlongUtf8",        {{"k", "\xc0\xaf"}},      {},                 CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT},
    {"surrogateUtf8",       {{"k", "\xed\xa0\x80"}},  {},                 CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT},
    {"pathWithLineFeed",    {},                       {"a.log\nb.log"},   CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT},
    {"emptyPath",           {},                       {""},               CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT},
    {"nullKey",             {{nullptr, "1"}},         {},                 CRASHREPORTER_LAUNCH_INVALID_SETUP},
    {"nullValue",           {{"k", nullptr}},         {},                 CRASHREPORTER_LAUNCH_INVALID_SETUP},
    {"nullPath",            {},                       {nullptr},          CRASHREPORTER_LAUNCH_INVALID_SETUP},
    {"overCapacity",        {{"k", tooLong.c_str()}}, {},                 CRASHREPORTER_LAUNCH_TOO_LARGE},
    {"atCapacity",          {{"k", justFits.c_str()}}, {},                CRASHREPORTER_LAUNCH_OK},
    {"fourByteUtf8",        {{"k", "\xf0\x9f\x98\x80"}}, {"\xe6\x97\xa5.log"}, CRASHREPORTER_LAUNCH_OK},
};
// clang-format on

class SidecarRefusal : public LauncherTest, public testing::WithParamInterface<Refusal>
{
};

TEST_P(SidecarRefusal, PrepareSaysWhy)
{
    const Refusal &row = GetParam();
    setup.annotations = row.annotations.data();
    setup.annotation_count = row.annotations.size();
    setup.attachment_paths = row.attachments.data();
    setup.attachment_count = row.attachments.size();
    crashreporter_launcher *made = nullptr;
    EXPECT_EQ(crashreporter_launcher_prepare(&setup, &made), row.status);
    // A refusal must leave the pointer null, and a success must set it.
    EXPECT_EQ(made != nullptr, row.status == CRASHREPORTER_LAUNCH_OK);
    crashreporter_launcher_free(made);
}

// The row's name becomes part of the test's name and so of its folder, as in
// "launcher-Table-SidecarRefusal-PrepareSaysWhy-keyWithQuote". Names must therefore be unique and
// free of characters gtest does not allow.
INSTANTIATE_TEST_SUITE_P(Table, SidecarRefusal, testing::ValuesIn(refusals),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(SidecarTest, NullListsWithCountsAreRefused)
{
    setup.annotation_count = 1;
    crashreporter_launcher *made = nullptr;
    EXPECT_EQ(crashreporter_launcher_prepare(&setup, &made), CRASHREPORTER_LAUNCH_INVALID_SETUP);
    // Back to zero, so that the second refusal can come only from the attachments.
    setup.annotation_count = 0;
    setup.attachment_count = 1;
    EXPECT_EQ(crashreporter_launcher_prepare(&setup, &made), CRASHREPORTER_LAUNCH_INVALID_SETUP);
    EXPECT_EQ(made, nullptr);
}

#ifndef _WIN32
// --- A host that crashes: this runs in the death test's child. ---

crashreporter_launcher *crashLauncher;
// Globals, because a signal handler receives nothing but the signal number.
const char *crashDirectory;

// Waits for the reporter before returning, so the child does not die first. With the default
// action restored, returning runs the faulting store again, and this second fault kills the
// process by SIGSEGV, as the test expects.
void onCrash(int)
{
    int exitCode = -1;
    if (crashreporter_launcher_start_dump(crashLauncher, crashDirectory, "segv") ==
            CRASHREPORTER_LAUNCH_OK &&
        crashreporter_launcher_wait(crashLauncher, &exitCode) == CRASHREPORTER_LAUNCH_OK) {
        static const char line[] = "crash handler: the reporter ran\n";
        // write is async-signal-safe, unlike stdio. The length leaves out the terminating zero.
        ssize_t ignored = ::write(STDERR_FILENO, line, sizeof line - 1);
        (void)ignored;
    }
    ::signal(SIGSEGV, SIG_DFL);
}

[[noreturn]] void crashWithHandler(crashreporter_launcher *launcher, const char *directory)
{
    // Both globals are set before the handler is installed, as it reads them.
    crashLauncher = launcher;
    crashDirectory = directory;
    struct sigaction action = {};
    action.sa_handler = onCrash;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGSEGV, &action, nullptr);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // A page mapped without any access makes the store below fault reliably.
    void *page = ::mmap(nullptr, static_cast<size_t>(pageSize), PROT_NONE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // volatile keeps the compiler from dropping a store whose result is never read.
    static_cast<volatile char *>(page)[0] = 1;
    ::_exit(3); // never reached
}

TEST_F(SidecarTest, SigsegvHandlerWritesIt)
{
    withAnnotations();
    const Launcher launcher = prepared();
    ASSERT_TRUE(launcher);
    const std::string crashes = work.string();
    // The child must die by SIGSEGV and its stderr must contain the handler's line, which is
    // printed only if both start and wait succeeded. EXPECT_EXIT returns after the child has
    // ended, so the sidecar can be read next.
    EXPECT_EXIT(crashWithHandler(launcher.get(), crashes.c_str()), testing::KilledBySignal(SIGSEGV),
                "the reporter ran\n");
    EXPECT_EQ(readText(work / "segv.extra"), expectedSidecar);
}
#endif

} // namespace

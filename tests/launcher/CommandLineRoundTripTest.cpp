// SPDX-License-Identifier: MIT
// The launcher's command line, split again by CommandLineToArgvW in a program it starts, gives
// back exactly the arguments it was prepared with; a given environment is the program's.
#include "ArgumentCases.h"
#include "StandInLauncher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the echo program in a folder of its own with the arguments and the environment (null:
// the test's own), and gives back the folder it wrote its findings to. A dump directory or
// name given goes to start_dump.
fs::path echo(const char *name, const std::vector<std::string> &given,
              const char *const *environment, const char *dumpDirectory = nullptr,
              const char *dumpName = nullptr)
{
    const fs::path work = fs::temp_directory_path() / (std::string("echo-") + name);
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string directory = work.string();
    std::vector<const char *> arguments;
    for (const std::string &argument : given)
        arguments.push_back(argument.c_str());

    crashreporter_launch_setup setup = {};
    setup.reporter_path = ARGUMENT_ECHO;
    setup.working_directory = directory.c_str();
    setup.arguments = arguments.data();
    setup.argument_count = arguments.size();
    setup.environment = environment;
    crashreporter_launcher *made = nullptr;
    EXPECT_EQ(crashreporter_launcher_prepare(&setup, &made), CRASHREPORTER_LAUNCH_OK);
    Launcher launcher(made);
    EXPECT_EQ(crashreporter_launcher_start_dump(launcher.get(), dumpDirectory, dumpName),
              CRASHREPORTER_LAUNCH_OK)
        << "error " << crashreporter_launcher_os_error(launcher.get());
    int exitCode = -1;
    EXPECT_EQ(crashreporter_launcher_wait(launcher.get(), &exitCode), CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(exitCode, 0);
    return work;
}

class CommandLineRoundTrip : public testing::TestWithParam<ArgumentCase>
{
};

TEST_P(CommandLineRoundTrip, SplitsBackIntoTheSameArguments)
{
    const fs::path work = echo(GetParam().name, GetParam().arguments, nullptr);
    // Written in the prepared working directory, or not found at all.
    EXPECT_EQ(readReceived(work / "received-arguments"), GetParam().arguments);
    std::error_code ignored;
    fs::remove_all(work, ignored);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLineRoundTrip, testing::ValuesIn(argumentCases()),
                         [](const auto &row) { return std::string(row.param.name); });

// A dump named at crash time is converted and quoted again at the start, in the room prepare
// reserved: spaces, a trailing backslash and letters outside any code page arrive intact.
TEST(StartDump, QuotesTheNamesOfThisCrash)
{
    const char *directory = "C:\\Users\\Zo\xc3\xab\\crash dumps\\";
    const char *dumpName = "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 \"3f2a\"";
    std::vector<std::string> expected = argumentCases().front().arguments;
    const fs::path work = echo("start-dump", expected, nullptr, directory, dumpName);
    expected[4] = directory;
    expected[5] = dumpName;
    EXPECT_EQ(readReceived(work / "received-arguments"), expected);
    std::error_code ignored;
    fs::remove_all(work, ignored);
}

// A given environment, in whatever order, reaches the program (Wine adds its own variables).
TEST(EnvironmentBlock, ReachesTheProgram)
{
    const char *const environment[] = {"ZETA=last", "alpha=first \xc3\xa9", "Mid=a=b", nullptr};
    const fs::path work = echo("environment", argumentCases().front().arguments, environment);
    std::vector<std::string> received = readReceived(work / "received-environment");
    for (const char *const *entry = environment; *entry; ++entry) {
        EXPECT_NE(std::find(received.begin(), received.end(), *entry), received.end())
            << *entry << " is missing";
    }
    std::error_code ignored;
    fs::remove_all(work, ignored);
}

} // namespace

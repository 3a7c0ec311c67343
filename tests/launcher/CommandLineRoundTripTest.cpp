// SPDX-License-Identifier: MIT
// The launcher's command line, split again by CommandLineToArgvW in a program it starts, gives
// back exactly the arguments it was prepared with; a given environment is the program's.
#include "ArgumentCases.h"
#include "LauncherHandle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The zero-ended entries the echo program wrote.
std::vector<std::string> readReceived(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> entries;
    size_t from = 0;
    for (size_t end; (end = all.find('\0', from)) != std::string::npos; from = end + 1)
        entries.push_back(all.substr(from, end - from));
    return entries;
}

// Runs the echo program in a folder of its own with the arguments and the environment (null:
// the test's own), and gives back the folder it wrote its findings to.
fs::path echo(const char *name, const std::vector<std::string> &given,
              const char *const *environment)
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
    EXPECT_EQ(crashreporter_launcher_start(launcher.get()), CRASHREPORTER_LAUNCH_OK)
        << "error " << crashreporter_launcher_os_error(launcher.get());
    int exitCode = -1;
    EXPECT_EQ(crashreporter_launcher_wait(launcher.get(), &exitCode), CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(exitCode, 0);
    return work;
}

class CommandLineRoundTrip : public testing::TestWithParam<ArgumentCase>
{
};

TEST_P(CommandLineRoundTrip, splitsBackIntoTheSameArguments)
{
    const fs::path work = echo(GetParam().name, GetParam().arguments, nullptr);
    // Written in the prepared working directory, or not found at all.
    EXPECT_EQ(readReceived(work / "received-arguments"), GetParam().arguments);
    std::error_code ignored;
    fs::remove_all(work, ignored);
}

INSTANTIATE_TEST_SUITE_P(Launcher, CommandLineRoundTrip, testing::ValuesIn(argumentCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// A given environment, in whatever order, reaches the program (Wine adds its own variables).
TEST(EnvironmentBlock, reachesTheProgram)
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

// SPDX-License-Identifier: MIT
// The launcher's command line, split again by CommandLineToArgvW in a program it starts, gives
// back exactly the arguments it was prepared with.
#include "ArgumentCases.h"
#include "LauncherHandle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The zero-ended arguments the echo program wrote.
std::vector<std::string> readReceived(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments;
    size_t from = 0;
    for (size_t end; (end = all.find('\0', from)) != std::string::npos; from = end + 1)
        arguments.push_back(all.substr(from, end - from));
    return arguments;
}

class CommandLineRoundTrip : public testing::TestWithParam<ArgumentCase>
{
};

TEST_P(CommandLineRoundTrip, splitsBackIntoTheSameArguments)
{
    const fs::path work = fs::temp_directory_path() / (std::string("echo-") + GetParam().name);
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string directory = work.string();
    std::vector<const char *> arguments;
    for (const std::string &argument : GetParam().arguments)
        arguments.push_back(argument.c_str());

    crashreporter_launch_setup setup = {};
    setup.reporter_path = ARGUMENT_ECHO;
    setup.working_directory = directory.c_str();
    setup.arguments = arguments.data();
    setup.argument_count = arguments.size();
    crashreporter_launcher *made = nullptr;
    ASSERT_EQ(crashreporter_launcher_prepare(&setup, &made), CRASHREPORTER_LAUNCH_OK);
    Launcher launcher(made);
    ASSERT_EQ(crashreporter_launcher_start(launcher.get()), CRASHREPORTER_LAUNCH_OK)
        << "error " << crashreporter_launcher_os_error(launcher.get());
    int exitCode = -1;
    ASSERT_EQ(crashreporter_launcher_wait(launcher.get(), &exitCode), CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(exitCode, 0);

    // Written in the prepared working directory, or not found at all.
    EXPECT_EQ(readReceived(work / "received-arguments"), GetParam().arguments);
    std::error_code ignored;
    fs::remove_all(work, ignored);
}

INSTANTIATE_TEST_SUITE_P(Launcher, CommandLineRoundTrip, testing::ValuesIn(argumentCases()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

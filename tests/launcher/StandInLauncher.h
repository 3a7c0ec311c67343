// SPDX-License-Identifier: MIT
// A folder of the test's own with a copy of the stand-in reporter (which a test may remove),
// a setup that starts it there, and what it recorded of its start.
#pragma once

#include "LauncherHandle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline const std::vector<const char *> eightArguments{"Orvane", "2.4.1",   "Linux", "en",
                                                      "dumps",  "crash-1", "",      "1"};

/// The zero-ended entries of a file the stand-in or the echo program wrote.
inline std::vector<std::string> readReceived(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> entries;
    size_t from = 0;
    for (size_t end; (end = all.find('\0', from)) != std::string::npos; from = end + 1)
        entries.push_back(all.substr(from, end - from));
    return entries;
}

class LauncherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("launcher-") + test->test_suite_name() + "-" + test->name();
        for (char &c : name) {
            if (c == '/')
                c = '-';
        }
        work = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work);
        reporter = (work / std::filesystem::path(STAND_IN_REPORTER).filename()).string();
        std::filesystem::copy_file(STAND_IN_REPORTER, reporter);
        directory = work.string();
        setup.reporter_path = reporter.c_str();
        setup.working_directory = directory.c_str();
        setup.arguments = eightArguments.data();
        setup.argument_count = eightArguments.size();
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(work, ignored);
    }

    Launcher prepared()
    {
        crashreporter_launcher *made = nullptr;
        EXPECT_EQ(crashreporter_launcher_prepare(&setup, &made), CRASHREPORTER_LAUNCH_OK);
        return Launcher(made);
    }

    std::vector<std::string> receivedArguments() const
    {
        return readReceived(work / "received-arguments");
    }

    std::filesystem::path work;
    std::string reporter;
    std::string directory;
    crashreporter_launch_setup setup = {};
};

// SPDX-License-Identifier: MIT
// A dump named at crash time: the texts given to start_dump reach the reporter byte for byte
// in the places of the dump directory and name, a null keeps the prepared one, and the next
// plain start uses the prepared ones again. Read back from what the stand-in reporter recorded.
#include "StandInLauncher.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr size_t capacity = CRASHREPORTER_LAUNCH_DUMP_TEXT_CAPACITY;

struct DumpNaming
{
    const char *name;
    std::optional<std::string> directory; // nullopt: null, the prepared one stays
    std::optional<std::string> dumpName;
};

std::ostream &operator<<(std::ostream &out, const DumpNaming &row)
{
    return out << row.name;
}

// clang-format off
const DumpNaming dumpNamings[] = {
    {"bothGiven",     "/var/tmp/Orvane crash dumps", "3f2a6c1e-9b7d-4e55-8a0f-2c1d9e8b7a65"},
    {"directoryOnly", "elsewhere",                   std::nullopt},
    {"nameOnly",      std::nullopt,                  "fresh"},
    {"neither",       std::nullopt,                  std::nullopt},
    {"emptyTexts",    "",                            ""},
    {"nonAscii",      "D\xc3\xbcmps \xe6\x97\xa5\xe6\x9c\xac", "cr\xc3\xa2sh \xf0\x9f\x98\x80"},
    {"bytesNotUtf8",  "dumps-\xff\xfe",              "crash-\x80"},
    {"atCapacity",    std::string(capacity, 'd'),    std::string(capacity, 'n')},
};
// clang-format on

class StartDumpTest : public LauncherTest, public testing::WithParamInterface<DumpNaming>
{
};

const char *orNull(const std::optional<std::string> &text)
{
    return text ? text->c_str() : nullptr;
}

TEST_P(StartDumpTest, GivesTheReporterTheNamesOfThisCrash)
{
    Launcher launcher = prepared();
    ASSERT_TRUE(launcher);
    const DumpNaming &row = GetParam();
    ASSERT_EQ(crashreporter_launcher_start_dump(launcher.get(), orNull(row.directory),
                                                orNull(row.dumpName)),
              CRASHREPORTER_LAUNCH_OK);
    int exitCode = -1;
    ASSERT_EQ(crashreporter_launcher_wait(launcher.get(), &exitCode), CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(exitCode, 7);
    std::vector<std::string> expected(eightArguments.begin(), eightArguments.end());
    expected[4] = row.directory.value_or(expected[4]);
    expected[5] = row.dumpName.value_or(expected[5]);
    EXPECT_EQ(receivedArguments(), expected);

    ASSERT_EQ(crashreporter_launcher_start(launcher.get()), CRASHREPORTER_LAUNCH_OK);
    ASSERT_EQ(crashreporter_launcher_wait(launcher.get(), &exitCode), CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(receivedArguments(),
              std::vector<std::string>(eightArguments.begin(), eightArguments.end()));
}

INSTANTIATE_TEST_SUITE_P(Table, StartDumpTest, testing::ValuesIn(dumpNamings),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace

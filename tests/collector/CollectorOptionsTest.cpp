// SPDX-License-Identifier: MIT
#include "CollectorOptions.h"
#include "TestTable.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::seconds;

// Feeds command lines to parseCollectorOptions and checks the options or the refusal that comes
// back. Two tables share that pattern: CommandLine covers port, storage, body size, help and
// threads, and PacingOptions covers field size, times and rate. Each row carries its arguments,
// whether they are accepted and the values expected afterwards; an option the row does not give is
// expected at its default. A refused row ends once its error text has been checked, so its
// remaining values are only fillers.
struct OptionsCase : testTable::Row
{
    std::vector<std::string> arguments;
    bool accepted;
    int port;
    std::string storage;
    std::uint64_t maxBodySize;
    bool help;
    unsigned threads = 0; ///< serving threads; 0 for one per core
};

// Holds no state. It exists to give the table below its row type and its suite name.
class CommandLine : public testing::TestWithParam<OptionsCase>
{
};

TEST_P(CommandLine, ParsesOrRefuses)
{
    const OptionsCase &row = GetParam();
    // Made anew for each row, so the defaults checked are those of an untouched CollectorOptions.
    CollectorOptions options;
    std::string error;
    // A wrong verdict stops the row here, since the values would mean nothing after it. The
    // parser's message is printed to show why a good line was refused.
    ASSERT_EQ(parseCollectorOptions(row.arguments, options, &error), row.accepted) << error;
    if (!row.accepted) {
        // Refusing is not enough: the user must also be told something.
        EXPECT_FALSE(error.empty());
        return;
    }
    EXPECT_EQ(options.port, row.port);
    EXPECT_EQ(options.server.storageDir, row.storage);
    EXPECT_EQ(options.server.maxBodySize, row.maxBodySize);
    EXPECT_EQ(options.help, row.help);
    // Rows that leave out the last member expect 0, the value that stands for one thread per core.
    EXPECT_EQ(options.server.servingThreads, row.threads);
}

// The default body limit, 1073741824 bytes. It also explains the row sizeSuffixOverflow:
// 17179869184 is 2^34, which fits 64 bits by itself, but times 2^30 it gives 2^64, one more than
// the type holds. The row sizeOverflow is too large before any suffix is applied.
const std::uint64_t GiB = std::uint64_t{1} << 30;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    testing::Values(
        OptionsCase{{"defaults"},           {},                                     true,  8080,  "reports", GiB,  false},
        OptionsCase{{"all"}, {"--port", "0", "--storage", "/tmp/r", "--max-size", "64M"}, true, 0, "/tmp/r", 64u << 20, false},
        OptionsCase{{"highestPort"},        {"--port", "65535"},                    true,  65535, "reports", GiB,  false},
        OptionsCase{{"plainBytes"},         {"--max-size", "1000"},                 true,  8080,  "reports", 1000, false},
        OptionsCase{{"kibibytes"},          {"--max-size", "4K"},                   true,  8080,  "reports", 4096, false},
        OptionsCase{{"help"},               {"--help"},                             true,  8080,  "reports", GiB,  true},
        OptionsCase{{"portTooHigh"},        {"--port", "65536"},                    false, 0,     "",        0,    false},
        OptionsCase{{"portNegative"},       {"--port", "-1"},                       false, 0,     "",        0,    false},
        OptionsCase{{"portNotNumber"},      {"--port", "80x"},                      false, 0,     "",        0,    false},
        OptionsCase{{"portWord"},           {"--port", "http"},                     false, 0,     "",        0,    false},
        OptionsCase{{"portMissing"},        {"--port"},                             false, 0,     "",        0,    false},
        OptionsCase{{"storageEmpty"},       {"--storage", ""},                      false, 0,     "",        0,    false},
        OptionsCase{{"sizeZero"},           {"--max-size", "0"},                    false, 0,     "",        0,    false},
        OptionsCase{{"sizeNegative"},       {"--max-size", "-5"},                   false, 0,     "",        0,    false},
        OptionsCase{{"sizeOverflow"},       {"--max-size", "99999999999999999999"}, false, 0,     "",        0,    false},
        OptionsCase{{"sizeSuffixOverflow"}, {"--max-size", "17179869184G"},         false, 0,     "",        0,    false},
        OptionsCase{{"sizeSuffixAlone"},    {"--max-size", "G"},                    false, 0,     "",        0,    false},
        OptionsCase{{"unknown"},            {"--verbose"},                          false, 0,     "",        0,    false},
        OptionsCase{{"oneThread"},          {"--threads", "1"},                     true,  8080,  "reports", GiB,  false, 1},
        OptionsCase{{"mostThreads"},        {"--threads", "1024"},                  true,  8080,  "reports", GiB,  false, 1024},
        OptionsCase{{"threadsZero"},        {"--threads", "0"},                     false, 0,     "",        0,    false},
        OptionsCase{{"threadsTooMany"},     {"--threads", "1025"},                  false, 0,     "",        0,    false},
        OptionsCase{{"threadsWord"},        {"--threads", "all"},                   false, 0,     "",        0,    false}),
    testTable::ByLabel());
// clang-format on

struct PacingCase : testTable::Row
{
    // For a refused row the option at fault must come first, because the test looks for its name
    // in the error.
    std::vector<std::string> arguments;
    bool accepted;
    // In bytes; the row "all" gives 1K and expects 1024.
    std::size_t maxFieldSize;
    // Whole seconds from 1 to 86400, which is one day. The rows try both 86400 and 86401 to pin
    // the upper end.
    seconds requestTimeout;
    // Bytes per second, and at least 1, as the row rateZero shows.
    std::uint64_t minRate;
    // Unlike the request timeout this may be 0; its upper end of 86400 is tried by the row
    // longestTimes.
    seconds stopGrace;
};

// A suite of its own, because its rows have another type and its errors a stricter check than
// those of CommandLine.
class PacingOptions : public testing::TestWithParam<PacingCase>
{
};

TEST_P(PacingOptions, SetLimitsAndTimes)
{
    const PacingCase &row = GetParam();
    CollectorOptions options;
    std::string error;
    // As in CommandLine, a wrong verdict ends the row before any value is compared.
    ASSERT_EQ(parseCollectorOptions(row.arguments, options, &error), row.accepted) << error;
    if (!row.accepted) {
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. The row rateZero, for example, needs an error that begins with "--min-rate takes
        // ".
        EXPECT_EQ(error.rfind(row.arguments.front() + " takes ", 0), 0u) << error;
        return;
    }
    // All four values are compared in every accepted row, so setting one option must leave the
    // others at their defaults.
    EXPECT_EQ(options.server.reportLimits.maxFieldSize, row.maxFieldSize);
    EXPECT_EQ(options.server.requestTimeout, row.requestTimeout);
    EXPECT_EQ(options.server.minBytesPerSecond, row.minRate);
    EXPECT_EQ(options.server.stopGrace, row.stopGrace);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, PacingOptions,
    testing::Values(
        PacingCase{{"defaults"},       {},                             true,  64 * 1024, seconds(10), 16 * 1024, seconds(5)},
        PacingCase{{"all"},
                   {"--max-field-size", "1K", "--request-timeout", "2", "--min-rate", "100",
                    "--stop-grace", "0"},
                   true,
                   1024,
                   seconds(2),
                   100,
                   seconds(0)},
        PacingCase{{"longestTimes"},
                   {"--request-timeout", "86400", "--stop-grace", "86400"},
                   true,
                   64 * 1024,
                   seconds(86400),
                   16 * 1024,
                   seconds(86400)},
        PacingCase{{"fieldSizeZero"},  {"--max-field-size", "0"},      false, 0,         {},          0,         {}},
        PacingCase{{"rateZero"},       {"--min-rate", "0"},            false, 0,         {},          0,         {}},
        PacingCase{{"timeoutZero"},    {"--request-timeout", "0"},     false, 0,         {},          0,         {}},
        PacingCase{{"timeoutTooLong"}, {"--request-timeout", "86401"}, false, 0,         {},          0,         {}},
        PacingCase{{"graceNegative"},  {"--stop-grace", "-1"},         false, 0,         {},          0,         {}},
        PacingCase{{"graceFraction"},  {"--stop-grace", "0.5"},        false, 0,         {},          0,         {}}),
    testTable::ByLabel());
// clang-format on

} // namespace

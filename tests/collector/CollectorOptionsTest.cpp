#include "CollectorOptions.h"

#include <gtest/gtest.h>

namespace {

struct OptionsCase
{
    const char *label;
    std::vector<std::string> arguments;
    bool accepted;
    int port;
    std::string storage;
    std::uint64_t maxBodySize;
    bool help;
};

class CommandLine : public testing::TestWithParam<OptionsCase>
{
};

TEST_P(CommandLine, parsesOrRefuses)
{
    const OptionsCase &row = GetParam();
    CollectorOptions options;
    std::string error;
    ASSERT_EQ(parseCollectorOptions(row.arguments, options, &error), row.accepted) << error;
    if (!row.accepted) {
        EXPECT_FALSE(error.empty());
        return;
    }
    EXPECT_EQ(options.port, row.port);
    EXPECT_EQ(options.storageDir, row.storage);
    EXPECT_EQ(options.maxBodySize, row.maxBodySize);
    EXPECT_EQ(options.help, row.help);
}

const std::uint64_t GiB = std::uint64_t{1} << 30;

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    testing::Values(
        OptionsCase{"defaults", {}, true, 8080, "reports", GiB, false},
        OptionsCase{"all",
                    {"--port", "0", "--storage", "/tmp/r", "--max-size", "64M"},
                    true,
                    0,
                    "/tmp/r",
                    64u << 20,
                    false},
        OptionsCase{"highestPort", {"--port", "65535"}, true, 65535, "reports", GiB, false},
        OptionsCase{"plainBytes", {"--max-size", "1000"}, true, 8080, "reports", 1000, false},
        OptionsCase{"kibibytes", {"--max-size", "4K"}, true, 8080, "reports", 4096, false},
        OptionsCase{"help", {"--help"}, true, 8080, "reports", GiB, true},
        OptionsCase{"portTooHigh", {"--port", "65536"}, false, 0, "", 0, false},
        OptionsCase{"portNegative", {"--port", "-1"}, false, 0, "", 0, false},
        OptionsCase{"portNotNumber", {"--port", "80x"}, false, 0, "", 0, false},
        OptionsCase{"portMissing", {"--port"}, false, 0, "", 0, false},
        OptionsCase{"storageEmpty", {"--storage", ""}, false, 0, "", 0, false},
        OptionsCase{"sizeZero", {"--max-size", "0"}, false, 0, "", 0, false},
        OptionsCase{"sizeOverflow", {"--max-size", "99999999999999999999"}, false, 0, "", 0, false},
        OptionsCase{"sizeSuffixOverflow", {"--max-size", "17179869184G"}, false, 0, "", 0, false},
        OptionsCase{"sizeSuffixAlone", {"--max-size", "G"}, false, 0, "", 0, false},
        OptionsCase{"unknown", {"--verbose"}, false, 0, "", 0, false}),
    [](const testing::TestParamInfo<OptionsCase> &info) { return info.param.label; });

} // namespace

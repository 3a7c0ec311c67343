// SPDX-License-Identifier: MIT
#include "TestTable.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

namespace {

struct DescribeCase : testTable::Row
{
    UploadFailure failure;
    std::string line;
};

class DescribeFailure : public testing::TestWithParam<DescribeCase>
{
};

TEST_P(DescribeFailure, IsOnePrintableLine)
{
    EXPECT_EQ(describeFailure(GetParam().failure), GetParam().line);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, DescribeFailure,
    testing::Values(
        DescribeCase{"status",              {FailureKind::Status, 404, ""},                        "the server answered with status 404"},
        DescribeCase{"proxy",               {FailureKind::Proxy, 407, ""},                         "the proxy refused the connection with status 407"},
        DescribeCase{"rateLimitedInSeconds", {FailureKind::RateLimited, 429, "", "120"},            "the server asks to be tried later with status 429, again in 120 s"},
        DescribeCase{"rateLimitedUntilADate", {FailureKind::RateLimited, 503, "", "Sun, 06 Nov 1994 08:49:37 GMT"}, "the server asks to be tried later with status 503, again from 1994-11-06T08:49:37Z"},
        DescribeCase{"rateLimitedWhenever", {FailureKind::RateLimited, 429, "", ""},                "the server asks to be tried later with status 429"},
        DescribeCase{"tooLargeForTheServer", {FailureKind::TooLarge, 413, ""},                      "the report is larger than the server takes, status 413"},
        DescribeCase{"overTheUploadLimit",  {FailureKind::TooLarge, 0, "30 bytes, the upload limit is 20"}, "the report is larger than the server takes (30 bytes, the upload limit is 20)"},
        DescribeCase{"withDetail",          {FailureKind::Connect, 0, "Connection refused"},       "no connection to the server (Connection refused)"},
        // A client's message may quote the server; escape sequences must not reach a terminal.
        DescribeCase{"controlBytesEscaped", {FailureKind::Exchange, 0, "bad \x1b[2J\r\nline\x7f"}, "the exchange with the server broke off (bad \\x1B[2J\\x0D\\x0Aline\\x7F)"}),
    testTable::ByLabel());
// clang-format on

/// The names in backquotes of the README's sentence that lists the failure kinds.
std::set<std::string> kindsTheReadmeLists()
{
    std::ifstream file(CRASHREPORTER_README);
    std::stringstream text;
    text << file.rdbuf();
    std::smatch sentence;
    const std::string all = text.str();
    if (!std::regex_search(all, sentence, std::regex("The kinds are ([^.]*)\\.")))
        return {};
    const std::string list = sentence[1];
    std::set<std::string> names;
    const std::regex quoted("`([^`]*)`");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), quoted);
         it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

// What the maker reads in the README is what the standard error line names, both ways.
TEST(FailureKindName, EveryKindIsTheOneTheReadmeLists)
{
    constexpr FailureKind lastKind = FailureKind::Cancelled; // the enumeration's last
    std::set<std::string> named;
    for (int kind = static_cast<int>(FailureKind::None) + 1; kind <= static_cast<int>(lastKind);
         ++kind)
        named.insert(failureKindName(static_cast<FailureKind>(kind)));
    EXPECT_EQ(named.size(), static_cast<std::size_t>(lastKind));
    EXPECT_EQ(kindsTheReadmeLists(), named);
}

} // namespace

// SPDX-License-Identifier: MIT
#include "TestTable.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(
    Table, DescribeFailure,
    testing::Values(
        DescribeCase{
            "status", {FailureKind::Status, 404, ""}, "the server answered with status 404"},
        DescribeCase{"proxy",
                     {FailureKind::Proxy, 407, ""},
                     "the proxy refused the connection with status 407"},
        DescribeCase{"withDetail",
                     {FailureKind::Connect, 0, "Connection refused"},
                     "no connection to the server (Connection refused)"},
        // A client's message may quote the server; escape sequences must not reach a terminal.
        DescribeCase{"controlBytesEscaped",
                     {FailureKind::Exchange, 0, "bad \x1b[2J\r\nline\x7f"},
                     "the exchange with the server broke off (bad \\x1B[2J\\x0D\\x0Aline\\x7F)"}),
    testTable::ByLabel());

} // namespace

// SPDX-License-Identifier: MIT
// The Transfer-Encoding headers of an upload: chunked alone frames the body; a second
// Transfer-Encoding header, even one that says chunked again, is refused, since a proxy in
// front may frame the body by another of them than the HTTP library does.
#include "CollectorServerFixture.h"
#include "RawConnection.h"
#include "TestTable.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct CodingCase : testTable::Row
{
    std::string headerLines; ///< the Transfer-Encoding lines of the head
    int status;
    std::string replyText;
};

class TransferCoding : public CollectorServerFixture, public testing::WithParamInterface<CodingCase>
{
};

TEST_P(TransferCoding, FramesOrRefusesTheBody)
{
    const CodingCase &row = GetParam();
    const std::string boundary = reporterBoundary();
    const std::string body =
        reporterBody(boundary, ordinaryFields, "upload_file_minidump", "/tmp/a.dmp", "dump");
    RawConnection connection(server_->port());
    ASSERT_TRUE(connection.connected());
    connection.send(uploadHead(boundary, row.headerLines) + chunkedBody(body, 100));
    const std::optional<RawReply> reply = connection.readReply(20s);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, row.status) << reply->body;
    EXPECT_NE(reply->body.find(row.replyText), std::string::npos) << reply->body;
    if (row.status == 200) {
        EXPECT_EQ(treeBelow(storage_), wholeReportIn(idInReply(reply->body)));
        return;
    }
    EXPECT_NE(logLineContaining("refused " + std::to_string(row.status)), "");
    EXPECT_EQ(treeBelow(storage_), std::vector<std::string>{});
}

const std::string refused = "the only Transfer-Encoding accepted is chunked";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, TransferCoding, testing::Values(
    CodingCase{{"chunkedOnce"}, "Transfer-Encoding: chunked\r\n", 200, "received as "},
    CodingCase{{"chunkedTwice"}, "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", 400, refused},
    CodingCase{{"chunkedThenGzip"}, "Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n", 400, refused},
    CodingCase{{"gzipThenChunked"}, "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", 400, refused}),
    testTable::ByLabel());
// clang-format on

} // namespace

// SPDX-License-Identifier: MIT
// The library built to compress: the form goes out as one gzip stream of the body that an
// uncompressed upload sends, under the same Content-Type line, when a sample of the body
// shows that compressing it pays; otherwise the body goes out as it is.
#include "FormUpload.h"
#include "RecordedRequest.h"
#include "ScriptedHttpServer.h"
#include "TestFiles.h"
#include "TestTable.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <random>

namespace {

using Ending = ScriptedHttpServer::Ending;

/// The bytes a gzip stream stands for, read with zlib's own gzip reader; "" with a failure
/// noted when the stream is not one whole gzip stream and nothing more.
std::string gunzip(const std::string &stream)
{
    z_stream inflater{};
    EXPECT_EQ(inflateInit2(&inflater, 15 + 16), Z_OK);
    inflater.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.data()));
    inflater.avail_in = static_cast<uInt>(stream.size());
    std::string plain;
    int result = Z_OK;
    while (result == Z_OK) {
        char chunk[16 * 1024];
        inflater.next_out = reinterpret_cast<Bytef *>(chunk);
        inflater.avail_out = sizeof chunk;
        result = inflate(&inflater, Z_NO_FLUSH);
        plain.append(chunk, sizeof chunk - inflater.avail_out);
    }
    EXPECT_EQ(result, Z_STREAM_END);
    EXPECT_EQ(inflater.avail_in, 0u) << "bytes after the gzip stream";
    inflateEnd(&inflater);
    return result == Z_STREAM_END ? plain : std::string();
}

std::string randomBytes(std::size_t size)
{
    std::mt19937 generator(11);
    std::string bytes(size, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

/// Random bytes that take only the byte values below values.
std::string fewSymbols(std::size_t size, unsigned values)
{
    std::string bytes = randomBytes(size);
    for (char &byte : bytes)
        byte = static_cast<char>(static_cast<unsigned char>(byte) % values);
    return bytes;
}

struct GzipCase : testTable::Row
{
    std::string dump; ///< the report file's bytes; no file part when "-"
    bool compressed;  ///< the body goes out compressed
    bool shrinks;     ///< the compressed body is far smaller than the form
};

class GzipUpload : public testing::TestWithParam<GzipCase>
{
};

TEST_P(GzipUpload, BodyIsTheGzipOfTheUncompressedForm)
{
    const GzipCase &row = GetParam();
    TemporaryDirectory dir;
    FormMap files;
    if (row.dump != "-") {
        writeFile(dir.file("r.dmp"), row.dump);
        files[u"upload_file_minidump"] = u16(dir.file("r.dmp"));
    }
    const FormMap text{{u"comments_", u"me@example.com\nIt crashed."},
                       {u"os", u"Linux 6.1"},
                       {u"prod", u"Demo"},
                       {u"ver", u"1.0"}};
    ScriptedHttpServer server({ScriptedHttpServer::reply(200, "thanks"), Ending::Close});

    std::u16string boundary;
    const RecordedRequest request = postFormWithKnownBoundary(server, text, files, boundary);
    EXPECT_EQ(request.lines("Content-Type"), std::vector<std::string>{FormUpload::toUtf8Bytes(
                                                 FormUpload::contentTypeLine(boundary))});
    EXPECT_EQ(request.lines("Content-Length"),
              std::vector<std::string>{"Content-Length: " + std::to_string(request.body.size())});
    BodyBuffer expectedBody;
    ASSERT_TRUE(FormUpload::encodeBody(text, files, boundary, expectedBody));
    if (!row.compressed) {
        EXPECT_TRUE(request.lines("Content-Encoding").empty());
        EXPECT_TRUE(request.body == expectedBody.view()) << "the body is not the form";
        return;
    }
    EXPECT_EQ(request.lines("Content-Encoding"),
              std::vector<std::string>{"Content-Encoding: gzip"});
    EXPECT_EQ(request.body.compare(0, 3, "\x1f\x8b\x08"), 0) << "no gzip header";
    EXPECT_TRUE(gunzip(request.body) == expectedBody.view()) << "the body is not the form";
    if (row.shrinks) {
        EXPECT_LT(request.body.size() * 100, expectedBody.size());
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, GzipUpload,
    testing::Values(
        GzipCase{{"zeros"},           std::string(3 * 1024 * 1024 + 7, '\0'),                   true,  true},
        // Incompressible: the stream would be a little larger than the form.
        GzipCase{{"randomBytes"},     randomBytes(700 * 1024),                                  false, false},
        // Bytes of 200 values: some 95% would stay, not enough to pay for the time.
        GzipCase{{"nearlyRandom"},    fewSymbols(700 * 1024, 200),                              false, false},
        // The sample spans the body: zeros in its last part are found.
        GzipCase{{"randomThenZeros"}, randomBytes(700 * 1024) + std::string(2100 * 1024, '\0'), true,  false},
        // Only the last slice of the sample lands in zeros, and that is enough.
        GzipCase{{"zerosInTheLastEighth"}, randomBytes(3584 * 1024) + std::string(512 * 1024, '\0'), true, false},
        GzipCase{{"smallText"},       std::string(2000, 'x'),                                   true,  false},
        GzipCase{{"emptyDump"},       "",                                                       true,  false},
        GzipCase{{"textFieldsOnly"},  "-",                                                      true,  false}),
    testTable::ByLabel());
// clang-format on

struct CompressedLimitCase : testTable::Row
{
    std::string dump;
    bool sent;
};

class CompressedBodyLimit : public testing::TestWithParam<CompressedLimitCase>
{
};

/// The upload limit is a collector's, which counts the bytes that arrive: a form far over it
/// that compresses below it goes, one that does not stays unsent without a connection.
TEST_P(CompressedBodyLimit, CountsTheBodyAsItGoesOut)
{
    const CompressedLimitCase &row = GetParam();
    TemporaryDirectory dir;
    writeFile(dir.file("r.dmp"), row.dump);
    TransferOptions options;
    options.bodyLimitBytes = 512 * 1024;
    ScriptedHttpServer server({ScriptedHttpServer::reply(200, "thanks"), Ending::Close});
    UploadFailure failure;
    EXPECT_EQ(FormUpload::postForm(u16(server.url()), {{u"prod", u"Demo"}},
                                   {{u"upload_file_minidump", u16(dir.file("r.dmp"))}}, nullptr,
                                   nullptr, options, &failure),
              row.sent);
    EXPECT_EQ(failure.kind, row.sent ? FailureKind::None : FailureKind::TooLarge)
        << describeFailure(failure);
    EXPECT_EQ(server.connectionCount(), row.sent ? 1 : 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, CompressedBodyLimit,
    testing::Values(
        CompressedLimitCase{{"zerosShrinkBelowIt"},  std::string(3 * 1024 * 1024, '\0'), true},
        CompressedLimitCase{{"randomStaysOverIt"},   randomBytes(700 * 1024),            false}),
    testTable::ByLabel());
// clang-format on

// transmitRequest sends what it is given: compression is the form's, not every request's.
TEST(GzipBuild, TransmitRequestSendsItsBodyAsGiven)
{
    ScriptedHttpServer server({ScriptedHttpServer::reply(200, ""), Ending::Close});
    const std::string body(64 * 1024, 'a');
    ASSERT_TRUE(FormUpload::transmitRequest(u16(server.url("/x")), u"PUT", u"X-Kind: plain", body,
                                            nullptr, nullptr));
    ASSERT_EQ(server.requests().size(), 1u);
    const RecordedRequest request(server.requests()[0]);
    EXPECT_TRUE(request.lines("Content-Encoding").empty());
    EXPECT_TRUE(request.body == body);
}

} // namespace

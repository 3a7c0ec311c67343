// SPDX-License-Identifier: MIT
// The library built to read each file while it sends it (CRASHREPORTER_STREAM_UPLOAD): the
// bytes on the wire are those of the body built in memory, and a file that changes on the way
// fails the attempt.
#include "FileContents.h"
#include "FormUpload.h"
#include "RecordedRequest.h"
#include "ScriptedHttpServer.h"
#include "TestFiles.h"
#include "TestTable.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

constexpr std::size_t piece = filePieceBytes;

/// The first boundary the generator draws from its starting state.
std::string firstBoundary()
{
    std::srand(1);
    return FormUpload::toUtf8Bytes(FormUpload::newBoundary());
}

struct StreamCase : testTable::Row
{
    std::size_t fileBytes;
    std::size_t boundaryAt; ///< where the first boundary goes in the file; npos for nowhere
    bool boundaryInValue;
    bool secondFile;
};

constexpr std::size_t nowhere = std::string::npos;

class StreamedForm : public testing::TestWithParam<StreamCase>
{
};

TEST_P(StreamedForm, SendsTheBodyThatMemoryWouldHold)
{
    const StreamCase &row = GetParam();
    const std::string first = firstBoundary();
    std::string content = patternedBytes(row.fileBytes);
    if (row.boundaryAt != nowhere)
        content.replace(row.boundaryAt, first.size(), first);
    TemporaryDirectory dir;
    writeFile(dir.file("s.dmp"), content);
    writeFile(dir.file("t.txt"), "second file\n");
    FormMap files{{u"upload_file_minidump", u16(dir.file("s.dmp"))}};
    if (row.secondFile)
        files[u"upload_file_log"] = u16(dir.file("t.txt"));
    const FormMap text{{u"prod", row.boundaryInValue ? u16("x" + first) : u"Orvane"}};

    std::srand(1);
    std::u16string boundary;
    BodyBuffer expected;
    ASSERT_TRUE(FormUpload::encodeWithUniqueBoundary(text, files, boundary, expected));

    ScriptedHttpServer server(ScriptedHttpServer::Script(ScriptedHttpServer::reply(200, "ok")));
    std::srand(1);
    UploadFailure failure;
    ASSERT_TRUE(FormUpload::postForm(u16(server.url("/upload.php")), text, files, nullptr, nullptr,
                                     {}, &failure))
        << describeFailure(failure);
    ASSERT_EQ(server.requests().size(), 1u);
    const RecordedRequest request(server.requests()[0]);
    EXPECT_EQ(request.lines("Content-Type"), std::vector<std::string>{FormUpload::toUtf8Bytes(
                                                 FormUpload::contentTypeLine(boundary))});
    EXPECT_EQ(request.lines("Content-Length"),
              std::vector<std::string>{"Content-Length: " + std::to_string(expected.size())});
    EXPECT_TRUE(request.lines("Transfer-Encoding").empty());
    EXPECT_TRUE(request.body == expected.view()) << "the body is not the form";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Forms, StreamedForm, testing::Values(
    StreamCase{"emptyFile",                 0,             nowhere,       false, false},
    StreamCase{"oneShortOfAPiece",          piece - 1,     nowhere,       false, false},
    StreamCase{"threePiecesAndFive",        3 * piece + 5, nowhere,       false, true},
    StreamCase{"boundaryInTheFileAtOnce",   piece,         0,             false, false},
    StreamCase{"boundaryAcrossAPieceEdge",  3 * piece,     2 * piece - 9, false, true},
    StreamCase{"boundaryInAValue",          piece + 1,     nowhere,       true,  false}),
    testTable::ByLabel());
// clang-format on

struct ChangeCase : testTable::Row
{
    const char *mode; ///< how the file is opened to change it: "ab" appends, "r+b" rewrites
};

class FileChangingWhileSent : public testing::TestWithParam<ChangeCase>
{
};

TEST_P(FileChangingWhileSent, FailsTheAttempt)
{
    // More than the system's socket buffers take, so that most of the file is still to be read
    // when it changes: the server holds the body unread for a while, then reads it slowly.
    TemporaryDirectory dir;
    const std::string path = dir.file("growing.dmp");
    writeFile(path, patternedBytes(24u << 20));
    ScriptedHttpServer::Script script(ScriptedHttpServer::reply(200, "ok"));
    script.bodyHoldMilliseconds = 1500;
    script.readPauseMilliseconds = 1;
    ScriptedHttpServer server(script);

    bool sent = true;
    UploadFailure failure;
    std::thread upload([&] {
        sent = FormUpload::postForm(u16(server.url("/upload.php")), {{u"prod", u"Orvane"}},
                                    {{u"upload_file_minidump", u16(path)}}, nullptr, nullptr, {},
                                    &failure);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::FILE *file = std::fopen(path.c_str(), GetParam().mode);
    ASSERT_NE(file, nullptr);
    std::fputs("late bytes", file);
    std::fclose(file);
    upload.join();

    EXPECT_FALSE(sent);
    EXPECT_EQ(failure.kind, FailureKind::UnreadableFile) << describeFailure(failure);
    EXPECT_NE(failure.detail.find("changed while it was sent"), std::string::npos)
        << failure.detail;
    // Whatever reached the server is shorter than the length the request announced.
    for (const std::string &bytes : server.requests()) {
        const RecordedRequest request(bytes);
        EXPECT_NE(
            request.lines("Content-Length"),
            std::vector<std::string>{"Content-Length: " + std::to_string(request.body.size())});
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Changes, FileChangingWhileSent, testing::Values(
    ChangeCase{"appended",         "ab"},
    ChangeCase{"rewrittenInPlace", "r+b"}),
    testTable::ByLabel());
// clang-format on

} // namespace

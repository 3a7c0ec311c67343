// SPDX-License-Identifier: MIT
#include "FormUpload.h"
#include "RecordedRequest.h"
#include "ScriptedHttpServer.h"
#include "Sockets.h"
#include "TestFiles.h"
#include "TestTable.h"
#include "TextHelpers.h"
#include "UnderWine.h"
#include "UploadProgress.h"
#include "UrlSplit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <regex>
#include <thread>

namespace {

using Ending = ScriptedHttpServer::Ending;

#ifdef _WIN32
const std::string platformName = "Windows";
// Wine's WinINet resolves "." and ".." in the object name of a request; Windows' documentation
// names no flag that keeps them.
const std::string dotSegmentsRequestLine = "POST /b/u HTTP/1.1";
#else
const std::string platformName = "Linux";
const std::string dotSegmentsRequestLine = "POST /a/../b/./u HTTP/1.1";
#endif

/// Runs work with stdout captured and gives what it printed.
template <typename Work> std::string printedBy(Work work)
{
    testing::internal::CaptureStdout();
    work();
    return testing::internal::GetCapturedStdout();
}

TEST(PostForm, WireRequestIsThePostOfTheEncodedBody)
{
    TemporaryDirectory dir;
    // Over the 1 MiB beyond which libcurl would otherwise ask for "100 Continue" and hold the
    // body back for a second waiting for it.
    const std::string dump(2 * 1024 * 1024, '\x5A');
    writeFile(dir.file("r.dmp"), dump);
    ScriptedHttpServer server({ScriptedHttpServer::reply(200, "thanks"), Ending::Close});
    const FormMap text{{u"prod", u"Demo"}, {u"ver", u"1.0"}};
    const FormMap files{{u"upload_file_minidump", u16(dir.file("r.dmp"))}};

    std::u16string boundary;
    const RecordedRequest request = postFormWithKnownBoundary(server, text, files, boundary);
    EXPECT_EQ(request.head.substr(0, request.head.find("\r\n")), "POST /upload.php HTTP/1.1");
    const std::string port = std::to_string(server.port());
    EXPECT_EQ(request.lines("Host"), std::vector<std::string>{"Host: 127.0.0.1:" + port});
    EXPECT_EQ(request.lines("User-Agent"),
              std::vector<std::string>{"User-Agent: CrashReporter/1.0 (" + platformName + ")"});
    EXPECT_EQ(request.lines("Content-Type"), std::vector<std::string>{FormUpload::toUtf8Bytes(
                                                 FormUpload::contentTypeLine(boundary))});
    EXPECT_TRUE(request.lines("Expect").empty());
    EXPECT_TRUE(request.lines("Accept").empty());
    EXPECT_TRUE(request.lines("Cookie").empty());
    EXPECT_TRUE(request.lines("Authorization").empty());
    BodyBuffer expectedBody;
    ASSERT_TRUE(FormUpload::encodeBody(text, files, boundary, expectedBody));
    EXPECT_EQ(request.lines("Content-Length"),
              std::vector<std::string>{"Content-Length: " + std::to_string(expectedBody.size())});
    EXPECT_EQ(request.body, expectedBody.view());
}

struct TargetCase : testTable::Row
{
    std::string suffix;      ///< after "127.0.0.1:<port>"
    std::string requestLine; ///< first line the server must see
};

class RequestTarget : public testing::TestWithParam<TargetCase>
{
};

TEST_P(RequestTarget, IsThePathWithItsQuery)
{
    ScriptedHttpServer server({ScriptedHttpServer::reply(200, ""), Ending::Close});
    const std::string url =
        "http://user:secret@127.0.0.1:" + std::to_string(server.port()) + GetParam().suffix;
    EXPECT_TRUE(FormUpload::postForm(u16(url), {{u"a", u"1"}}, {}));
    ASSERT_EQ(server.requests().size(), 1u);
    const RecordedRequest request(server.requests()[0]);
    EXPECT_EQ(request.head.substr(0, request.head.find("\r\n")), GetParam().requestLine);
    EXPECT_TRUE(request.lines("Authorization").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RequestTarget,
    testing::Values(TargetCase{"noPath", "", "POST / HTTP/1.1"},
                    TargetCase{"path", "/upload.php", "POST /upload.php HTTP/1.1"},
                    TargetCase{"query", "/u?x=1&y=2", "POST /u?x=1&y=2 HTTP/1.1"},
                    TargetCase{"dotSegments", "/a/../b/./u", dotSegmentsRequestLine},
                    TargetCase{"fragmentDropped", "/u?x=1#part", "POST /u?x=1 HTTP/1.1"}),
    testTable::ByLabel());

TEST(TransmitRequest, EmptyHeaderLineSendsNoContentType)
{
    ScriptedHttpServer server({ScriptedHttpServer::reply(200, "ok"), Ending::Close});
    EXPECT_TRUE(FormUpload::transmitRequest(u16(server.url("/x")), u"PUT", u"", "abc"));
    ASSERT_EQ(server.requests().size(), 1u);
    const RecordedRequest request(server.requests()[0]);
    EXPECT_EQ(request.head.substr(0, 17), "PUT /x HTTP/1.1\r\n");
    EXPECT_TRUE(request.lines("Content-Type").empty());
    EXPECT_EQ(request.body, "abc");
}

TEST(PostForm, CookiesAreNeitherKeptNorSent)
{
    ScriptedHttpServer server(
        {ScriptedHttpServer::reply(200, "", "Set-Cookie: session=1; Path=/\r\n"), Ending::Close});
    EXPECT_TRUE(FormUpload::postForm(u16(server.url()), {}, {}));
    EXPECT_TRUE(FormUpload::postForm(u16(server.url()), {}, {}));
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_TRUE(RecordedRequest(server.requests()[1]).lines("Cookie").empty());
}

struct ReplyCase : testTable::Row
{
    ScriptedHttpServer::Script script;
    bool succeeds;
    int status;
    std::u16string reply; ///< what the reply output holds afterwards
    FailureKind kind;
    /// Run once more with neither reply nor status output: the body is still read and judged.
    bool alsoWithoutOutputs = false;
};

class ServerReply : public testing::TestWithParam<ReplyCase>
{
};

const std::u16string untouched = u"caller's text";
/// Small enough that a test sees the reply limit hold.
constexpr std::size_t replyLimit = 64 * 1024;

TransferOptions quickOptions()
{
    TransferOptions quick;
    quick.stallTimeoutSeconds = 1;
    quick.replyDeadlineSeconds = 2;
    quick.replyLimitBytes = replyLimit;
    return quick;
}

TEST_P(ServerReply, DecidesResultStatusAndReply)
{
    const ReplyCase &row = GetParam();
    if (runningUnderWine() && row.script.cutsOffTheHead())
        GTEST_SKIP() << "Wine's WinINet takes the end of the connection for the end of the head";
    if (runningUnderWine() && row.script.reply.compare(0, 10, "HTTP/1.1 1") == 0)
        GTEST_SKIP() << "Wine's WinINet hands an interim head on as the answer";
    // Wine's WinINet has no receive time-out, so there a server silent before its head is given
    // up at the reply deadline instead of after the stall time.
    const FailureKind kind = runningUnderWine() && row.kind == FailureKind::Stall && row.status == 0
                                 ? FailureKind::ReplyDeadline
                                 : row.kind;
    ScriptedHttpServer server(row.script);
    std::u16string reply = untouched;
    int status = -1;
    UploadFailure failure;
    EXPECT_EQ(FormUpload::postForm(u16(server.url()), {{u"a", u"1"}}, {}, &reply, &status,
                                   quickOptions(), &failure),
              row.succeeds);
    EXPECT_EQ(status, row.status);
    EXPECT_EQ(reply, row.reply);
    EXPECT_EQ(failure.kind, kind) << describeFailure(failure);
    if (row.kind == FailureKind::Status || row.kind == FailureKind::RateLimited ||
        row.kind == FailureKind::TooLarge) {
        EXPECT_EQ(failure.status, row.status);
    }
    EXPECT_EQ(server.connectionCount(), 1);
    // An endless reply is not read beyond the limit: what the server got out is what the
    // socket buffers took, far short of what it would send.
    EXPECT_LT(server.fillerSent(), 32u * 1024 * 1024);

    if (!row.alsoWithoutOutputs)
        return;
    ScriptedHttpServer again(row.script);
    EXPECT_EQ(FormUpload::postForm(u16(again.url()), {{u"a", u"1"}}, {}, nullptr, nullptr,
                                   quickOptions()),
              row.succeeds);
}

std::string raw(const std::string &head, const std::string &body)
{
    return "HTTP/1.1 " + head + "\r\nConnection: close\r\n\r\n" + body;
}

using Script = ScriptedHttpServer::Script;

/// A 200 reply whose head comes at once and whose body of length bytes follows one byte every
/// milliseconds.
Script trickledBody(std::size_t length, int milliseconds)
{
    const std::string reply = ScriptedHttpServer::reply(200, std::string(length, 't'));
    return Script::trickle(reply, milliseconds, reply.size() - length);
}

/// The scripted server's reply, named short for the table's rows.
std::string answer(int status, const std::string &body, const std::string &headers = {})
{
    return ScriptedHttpServer::reply(status, body, headers);
}

using Kind = FailureKind;
constexpr bool alsoWithoutOutputs = true;

/// A row whose upload counts as sent: status 200, and the reply output holds reply.
ReplyCase sent(const char *label, Script script, std::u16string reply, bool withoutOutputs = false)
{
    return {{label}, std::move(script), true, 200, std::move(reply), Kind::None, withoutOutputs};
}

/// A row whose upload fails for kind with status; the reply output keeps what it held.
ReplyCase failed(const char *label, Script script, int status, Kind kind,
                 bool withoutOutputs = false)
{
    return {{label}, std::move(script), false, status, untouched, kind, withoutOutputs};
}

constexpr auto closes = Ending::Close;
constexpr auto stalls = Ending::Stall;
constexpr auto resets = Ending::Reset;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, ServerReply,
    testing::Values(
        sent  ("ok",                     {answer(200, "Report 42 stored"), closes},                                   u"Report 42 stored", alsoWithoutOutputs),
        sent  ("okEmpty",                {answer(200, ""), closes},                                                   u""),
        sent  ("okUtf8",                 {answer(200, "caf\xC3\xA9"), closes},                                        u"caf\u00e9"),
        sent  ("zeroByteCuts",           {answer(200, std::string("ab\0cd", 5)), closes},                             u"ab"),
        sent  ("invalidUtf8",            {answer(200, "a\xFF" "b"), closes},                                          u"a\uFFFDb"),
        sent  ("chunkedWithoutLength",   {raw("200 OK\r\nTransfer-Encoding: chunked", "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"), closes}, u"hello world"),
        sent  ("noLengthUntilClose",     {raw("200 OK", "until the end"), closes},                                    u"until the end"),
        // An interim head is not the answer: the final head after it is.
        sent  ("earlyHintsThenOk",       {"HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n" + answer(200, "stored"), closes}, u"stored"),
        sent  ("replyOfExactlyTheLimit", {answer(200, std::string(replyLimit, 'r')), closes},                         std::u16string(replyLimit, u'r')),
        failed("shortBody",              {raw("200 OK\r\nContent-Length: 10", "12345678"), closes},                   200, Kind::ShortReply),
        failed("shortBodyThenSilence",   {raw("200 OK\r\nContent-Length: 10", "12345678"), stalls},                   200, Kind::Stall),
        failed("overflowingLength",      {raw("200 OK\r\nContent-Length: 99999999999999999999", "hello"), closes},    200, Kind::ShortReply),
        failed("signedLength",           {raw("200 OK\r\nContent-Length: +5", "hello"), closes},                      200, Kind::ShortReply, alsoWithoutOutputs),
        failed("hugeDeclaredLength",     {raw("200 OK\r\nContent-Length: 9223372036854775807", "tiny"), closes},      200, Kind::ReplyTooLong),
        failed("oneByteOverTheLimit",    {answer(200, std::string(replyLimit + 1, 'r')), closes},                     200, Kind::ReplyTooLong),
        failed("endlessChunked",         Script::endless(raw("200 OK\r\nTransfer-Encoding: chunked", ""), "1000\r\n" + std::string(0x1000, 'c') + "\r\n"), 200, Kind::ReplyTooLong),
        failed("endlessWithoutLength",   Script::endless(raw("200 OK", ""), std::string(0x1000, 'u')),                200, Kind::ReplyTooLong),
        // Never still for the stall time, yet not whole by the deadline. The head goes at
        // once: a head trickled through many timed pauses is late on a busy machine.
        failed("trickle",                trickledBody(200, 20),                                                       200, Kind::ReplyDeadline),
        // Only 200 is sent: another success status does not say the report was taken.
        failed("noContent",              {answer(204, ""), closes},                                                   204, Kind::Status),
        failed("accepted",               {answer(202, "queued"), closes},                                             202, Kind::Status),
        failed("redirectNotFollowed",    {answer(302, "moved", "Location: /elsewhere\r\n"), closes},                  302, Kind::Status),
        failed("notFound",               {answer(404, "no such page"), closes},                                       404, Kind::Status),
        failed("notFoundThenSilence",    {raw("404 Not Found\r\nContent-Length: 100", "no"), stalls},                 404, Kind::Status),
        failed("resetInsideA404Head",    {"HTTP/1.1 404 Not Found\r\nServer: scripted\r\n", resets},                  0,   Kind::Exchange),
        failed("serverError",            {answer(500, "broken"), closes},                                             500, Kind::Status),
        // A collector's "too fast, come back later" and "too large" are failures of their own.
        failed("tooManyRequests",        {answer(429, "slow down", "Retry-After: 120\r\n"), closes},                  429, Kind::RateLimited),
        failed("tooManyUntilADate",      {answer(429, "slow down", "Retry-After: Wed, 21 Oct 2015 07:28:00 GMT\r\n"), closes}, 429, Kind::RateLimited),
        failed("unavailable",            {answer(503, "busy"), closes},                                               503, Kind::RateLimited),
        failed("contentTooLarge",        {answer(413, "too large"), closes},                                          413, Kind::TooLarge),
        failed("neverAnswers",           {"", stalls},                                                                0,   Kind::Stall),
        failed("connectionReset",        {"", resets},                                                                0,   Kind::Exchange),
        failed("closedWithoutAnswer",    {"", closes},                                                                0,   Kind::Exchange),
        failed("notHttp",                {"SSH-2.0-OpenSSH\r\n", closes},                                             0,   Kind::Exchange)),
    testTable::ByLabel());
// clang-format on

struct RetryAfterCase : testTable::Row
{
    std::string reply;
    FailureKind kind;
    std::string retryAfter; ///< what the failure carries
    std::string line;       ///< describeFailure's, which reads it
};

class RetryAfterHeader : public testing::TestWithParam<RetryAfterCase>
{
};

/// A server that is busy or limits its clients says when to come back; the failure hands that
/// on as written, for the caller to judge, when it reads as a time at all.
TEST_P(RetryAfterHeader, ReachesTheFailureWhenItNamesATime)
{
    const RetryAfterCase &row = GetParam();
    if (runningUnderWine() && row.reply.compare(0, 10, "HTTP/1.1 1") == 0)
        GTEST_SKIP() << "Wine's WinINet hands an interim head on as the answer";
    ScriptedHttpServer server({row.reply, closes});
    UploadFailure failure;
    EXPECT_FALSE(FormUpload::postForm(u16(server.url()), {{u"a", u"1"}}, {}, nullptr, nullptr,
                                      quickOptions(), &failure));
    EXPECT_EQ(failure.kind, row.kind) << describeFailure(failure);
    EXPECT_EQ(failure.retryAfter, row.retryAfter);
    EXPECT_EQ(describeFailure(failure), row.line);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, RetryAfterHeader,
    testing::Values(
        RetryAfterCase{{"seconds"},      answer(503, "busy", "Retry-After: 120\r\n"),                           Kind::RateLimited, "120", "the server asks to be tried later with status 503, again in 120 s"},
        RetryAfterCase{{"httpDate"},     answer(429, "slow down", "Retry-After: Wed, 21 Oct 2015 07:28:00 GMT\r\n"), Kind::RateLimited, "Wed, 21 Oct 2015 07:28:00 GMT", "the server asks to be tried later with status 429, again from 2015-10-21T07:28:00Z"},
        RetryAfterCase{{"lowerCase"},    answer(503, "busy", "retry-after:   7  \r\n"),                         Kind::RateLimited, "7",   "the server asks to be tried later with status 503, again in 7 s"},
        RetryAfterCase{{"none"},         answer(429, "slow down"),                                               Kind::RateLimited, "",    "the server asks to be tried later with status 429"},
        RetryAfterCase{{"garbled"},      answer(429, "slow down", "Retry-After: soon\r\n"),                     Kind::RateLimited, "",    "the server asks to be tried later with status 429"},
        RetryAfterCase{{"obsoleteDate"}, answer(503, "busy", "Retry-After: Wednesday, 21-Oct-15 07:28:00 GMT\r\n"), Kind::RateLimited, "", "the server asks to be tried later with status 503"},
        RetryAfterCase{{"onAnError"},    answer(500, "broken", "Retry-After: 30\r\n"),                          Kind::Status,      "30",  "the server answered with status 500"},
        RetryAfterCase{{"onAnInterim"},  "HTTP/1.1 100 Continue\r\nRetry-After: 9\r\n\r\n" + answer(500, "x"), Kind::Status, "",  "the server answered with status 500"}),
    testTable::ByLabel());
// clang-format on

struct BodyLimitCase : testTable::Row
{
    long long overTheBody; ///< the limit less the body's length
    bool unlimited;        ///< bodyLimitBytes 0 instead
    bool sent;
};

class BodyLimit : public testing::TestWithParam<BodyLimitCase>
{
};

/// A body over the upload limit would be refused by the collector after the whole wait: it
/// fails at once and not one connection is made.
TEST_P(BodyLimit, HoldsBackALargerBodyBeforeAnyConnection)
{
    const BodyLimitCase &row = GetParam();
    const FormMap fields{{u"prod", u"Orvane"}, {u"comments_", std::u16string(3000, u'x')}};
    ScriptedHttpServer measure({answer(200, "ok"), closes});
    ASSERT_TRUE(
        FormUpload::postForm(u16(measure.url()), fields, {}, nullptr, nullptr, quickOptions()));
    ASSERT_EQ(measure.requests().size(), 1u);
    const auto length = static_cast<long long>(RecordedRequest(measure.requests()[0]).body.size());

    TransferOptions options = quickOptions();
    options.bodyLimitBytes =
        row.unlimited ? 0 : static_cast<std::uint64_t>(length + row.overTheBody);
    ScriptedHttpServer server({answer(200, "ok"), closes});
    UploadFailure failure;
    EXPECT_EQ(
        FormUpload::postForm(u16(server.url()), fields, {}, nullptr, nullptr, options, &failure),
        row.sent);
    EXPECT_EQ(server.connectionCount(), row.sent ? 1 : 0);
    EXPECT_EQ(failure.kind, row.sent ? Kind::None : Kind::TooLarge) << describeFailure(failure);
    if (!row.sent) {
        EXPECT_EQ(failure.status, 0);
        EXPECT_EQ(failure.detail, std::to_string(length) + " bytes, the upload limit is " +
                                      std::to_string(length - 1));
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, BodyLimit,
    testing::Values(
        BodyLimitCase{{"noLimit"},       0,  true,  true},
        BodyLimitCase{{"exactlyTheBody"}, 0, false, true},
        BodyLimitCase{{"oneByteShort"},  -1, false, false}),
    testTable::ByLabel());
// clang-format on

struct HoldingCase : testTable::Row
{
    Script script;
    long stallSeconds;
    long replyDeadlineSeconds;
    int status;
    FailureKind kind; ///< the limit that must end the exchange
    /// WinINet gives no word of a reply before the request is out: there the stall ends it
    /// and no status is known.
    FailureKind kindOnWindows;
};

class HoldingServer : public testing::TestWithParam<HoldingCase>
{
};

/// A server that takes the request's head and never its body holds the request from going out
/// whatever it answers: only the request's own bytes count as its movement, and the reply's
/// deadline runs from the reply's first byte. Each row gives the limit that must end it a
/// fraction of the other, so a busy machine cannot swap them.
TEST_P(HoldingServer, IsGivenUpAtTheLimitThatRunsOut)
{
    const HoldingCase &row = GetParam();
    ScriptedHttpServer server(row.script.unread());
    TransferOptions options;
    options.connectTimeoutSeconds = 20;
    options.stallTimeoutSeconds = row.stallSeconds;
    options.replyDeadlineSeconds = row.replyDeadlineSeconds;
    // Far more than the socket buffers of both ends take in.
    const std::string body(20 * 1024 * 1024, 'b');
    int status = -1;
    UploadFailure failure;
    EXPECT_FALSE(FormUpload::transmitRequest(u16(server.url("/upload.php")), u"POST", u"", body,
                                             nullptr, &status, options, &failure));
#ifdef _WIN32
    EXPECT_EQ(failure.kind, row.kindOnWindows) << describeFailure(failure);
    EXPECT_EQ(status, 0);
#else
    EXPECT_EQ(failure.kind, row.kind) << describeFailure(failure);
    EXPECT_EQ(status, row.status);
#endif
}

/// "HTTP/1.1 200 OK" and then count header lines, one every milliseconds.
Script drippedHead(int count, int milliseconds)
{
    std::string head = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < count; ++i)
        head += "X-Line: " + std::to_string(i % 10) + "\r\n";
    return Script::trickle(head, milliseconds / 11, 17);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, HoldingServer,
    testing::Values(
        HoldingCase{"neverReads",                          {"", Ending::Stall},                                          2,  30, 0,   Kind::Stall,         Kind::Stall},
        HoldingCase{"refusesBeforeReading",                {ScriptedHttpServer::reply(413, "too large"), Ending::Stall}, 12, 30, 413, Kind::TooLarge,      Kind::Stall},
        HoldingCase{"dripsHeadLinesWhileNotReading",       drippedHead(30, 1000),                                        2,  30, 0,   Kind::Stall,         Kind::Stall},
        HoldingCase{"dripsHeadLinesDeadlineFromFirstByte", drippedHead(30, 1000),                                        12, 2,  0,   Kind::ReplyDeadline, Kind::Stall},
        HoldingCase{"dripsBodyWhileNotReading",            trickledBody(15, 2000),                                       2,  30, 200, Kind::Stall,         Kind::Stall},
        HoldingCase{"dripsBodyDeadlineFromFirstByte",      trickledBody(15, 2000),                                       12, 2,  200, Kind::ReplyDeadline, Kind::Stall}),
    testTable::ByLabel());
// clang-format on

struct DeadlineCase : testTable::Row
{
    Script script;
    long stallSeconds;
    long replyDeadlineSeconds;
};

class ReplyDeadline : public testing::TestWithParam<DeadlineCase>
{
};

/// A reply not whole within the deadline, while never still for the stall time or still for
/// less than it, is given up at the deadline.
TEST_P(ReplyDeadline, EndsAReplyThatIsLate)
{
    const DeadlineCase &row = GetParam();
    ScriptedHttpServer server(row.script);
    TransferOptions options;
    options.stallTimeoutSeconds = row.stallSeconds;
    options.replyDeadlineSeconds = row.replyDeadlineSeconds;
    int status = -1;
    UploadFailure failure;
    EXPECT_FALSE(FormUpload::transmitRequest(u16(server.url("/upload.php")), u"POST", u"", "a=1",
                                             nullptr, &status, options, &failure));
    EXPECT_EQ(failure.kind, FailureKind::ReplyDeadline) << describeFailure(failure);
    EXPECT_EQ(status, 0);
}

const std::string slowHead = "HTTP/1.1 200 OK\r\nX-Slow: " + std::string(60, 's') + "\r\n\r\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, ReplyDeadline,
    testing::Values(
        // Every byte of a head is movement, not only a whole line: a head that comes one byte
        // every half second never stands still for the stall time.
        DeadlineCase{{"headTrickledByteByByte"}, Script::trickle(slowHead, 500), 5,  10},
        // The deadline runs from the end of the request too: a server that took the whole
        // request and stays silent is given up long before the stall time.
        DeadlineCase{{"silenceAfterTheRequest"}, {"", Ending::Stall},            12, 2}),
    testTable::ByLabel());
// clang-format on

/// The reply's deadline is for the reply: a request body held back by the server for twice
/// the deadline, then read, is no late reply.
TEST(PostForm, RequestHeldBackIsNotCutByTheReplyDeadline)
{
    Script script("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    script.bodyHoldMilliseconds = 4000;
    ScriptedHttpServer server(script);
    TransferOptions options;
    options.stallTimeoutSeconds = 30;
    options.replyDeadlineSeconds = 2;
    // Far more than the socket buffers of both ends take in, so that it is still going out
    // while the server holds it back.
    const std::string body(20 * 1024 * 1024, 'h');
    std::u16string reply;
    UploadFailure failure;
    EXPECT_TRUE(FormUpload::transmitRequest(u16(server.url("/upload.php")), u"POST", u"", body,
                                            &reply, nullptr, options, &failure))
        << describeFailure(failure);
    EXPECT_EQ(reply, u"ok");
}

/// A watcher of the upload learns the body's size and sees every byte of it go out.
TEST(PostForm, ProgressCountsTheWholeBodyOut)
{
    TemporaryDirectory dir;
    writeFile(dir.file("r.dmp"), std::string(3 * 1024 * 1024, '\x5A'));
    ScriptedHttpServer server({ScriptedHttpServer::reply(200, "thanks"), Ending::Close});
    UploadProgress progress;
    TransferOptions options;
    options.progress = &progress;
    UploadFailure failure;
    EXPECT_TRUE(FormUpload::postForm(u16(server.url("/upload.php")), {{u"prod", u"Demo"}},
                                     {{u"upload_file_minidump", u16(dir.file("r.dmp"))}}, nullptr,
                                     nullptr, options, &failure))
        << describeFailure(failure);
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(progress.bodyBytes.load(), RecordedRequest(requests.front()).body.size());
    EXPECT_EQ(progress.sentBytes.load(), progress.bodyBytes.load());
}

/// A watcher's cancel ends an upload that nothing else would end for half a minute, and the
/// failure says it was cancelled.
TEST(PostForm, CancelEndsTheUploadAsCancelled)
{
    Script script("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    script.bodyHoldMilliseconds = 30000;
    ScriptedHttpServer server(script);
    UploadProgress progress;
    TransferOptions options;
    options.progress = &progress;
    // Cancels once the body is on its way, or after ten seconds if no progress is ever told.
    std::thread watcher([&progress] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (progress.sentBytes == 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        progress.cancelRequested = true;
    });
    UploadFailure failure;
    // Far more than the socket buffers take in while the server holds the body back.
    EXPECT_FALSE(FormUpload::transmitRequest(u16(server.url("/upload.php")), u"POST", u"",
                                             std::string(20 * 1024 * 1024, 'c'), nullptr, nullptr,
                                             options, &failure));
    watcher.join();
    EXPECT_EQ(failure.kind, FailureKind::Cancelled) << describeFailure(failure);
    EXPECT_LT(progress.sentBytes.load(), progress.bodyBytes.load());
}

TEST(PostForm, KeptAliveConnectionIsNotTakenForOneStillConnecting)
{
    // A server that reads slowly keeps its connection for the next request; the second
    // exchange goes out on it where the client pools connections (WinINet does, for the
    // whole process), and that brings no word of connecting. The connect time-out must rule
    // the connecting only, not the whole exchange.
    Script script("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    script.keepAlive = true;
    script.readPauseMilliseconds = 50;
    ScriptedHttpServer server(script);
    TransferOptions options;
    options.connectTimeoutSeconds = 1;
    options.stallTimeoutSeconds = 20;
    options.replyDeadlineSeconds = 20;
    // About three seconds of reading, three times the connect time-out.
    const std::string body(1024 * 1024, 'k');
    for (int exchange = 0; exchange < 2; ++exchange) {
        std::u16string reply;
        UploadFailure failure;
        EXPECT_TRUE(FormUpload::transmitRequest(u16(server.url("/upload.php")), u"POST", u"", body,
                                                &reply, nullptr, options, &failure))
            << exchange << ": " << describeFailure(failure);
        EXPECT_EQ(reply, u"ok");
    }
    EXPECT_EQ(server.requests().size(), 2u);
#ifdef _WIN32
    EXPECT_EQ(server.connectionCount(), 1) << "the second exchange should reuse the connection";
#endif
}

TEST(PostForm, NobodyListeningFails)
{
    int status = -1;
    UploadFailure failure;
    const std::string url =
        "http://127.0.0.1:" + std::to_string(testSockets::unusedLoopbackPort()) + "/";
    EXPECT_FALSE(FormUpload::postForm(u16(url), {}, {}, nullptr, &status, {}, &failure));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(failure.kind, FailureKind::Connect) << describeFailure(failure);
}

TEST(PostForm, ConnectThatNeverCompletesEndsAtTheConnectTimeOut)
{
    // A listener with backlog 0 keeps one connection nobody takes in; with that queue full the
    // system drops every further SYN, so a connect neither completes nor fails.
    std::uint16_t port = 0;
    const testSockets::Socket listener = testSockets::listenOnLoopback(port, 0);
    ASSERT_NE(listener, testSockets::noSocket);
    const testSockets::Socket queued = testSockets::connectToLoopback(port);
    ASSERT_NE(queued, testSockets::noSocket);
    TransferOptions options;
    options.connectTimeoutSeconds = 2;
    // The other limits are far off, so that only the connect time-out can end it.
    options.stallTimeoutSeconds = 40;
    options.replyDeadlineSeconds = 40;
    int status = -1;
    UploadFailure failure;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(FormUpload::postForm(u16("http://127.0.0.1:" + std::to_string(port) + "/"),
                                      {{u"a", u"1"}}, {}, nullptr, &status, options, &failure));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(failure.kind, FailureKind::Connect) << describeFailure(failure);
    EXPECT_EQ(status, 0);
    EXPECT_GE(elapsed, std::chrono::milliseconds(1900));
    EXPECT_LT(elapsed, std::chrono::seconds(20));
    testSockets::closeSocket(queued);
    testSockets::closeSocket(listener);
}

struct BadUrlCase : testTable::Row
{
    std::string url;
    std::string printedPattern; ///< what stdout must match
};

class BadUrl : public testing::TestWithParam<BadUrlCase>
{
};

TEST_P(BadUrl, FailsPrintingAtMostOneNumber)
{
    int status = -1;
    std::u16string reply = untouched;
    bool sent = true;
    UploadFailure failure;
    const std::string printed = printedBy([&] {
        sent = FormUpload::postForm(u16(GetParam().url), {}, {}, &reply, &status, {}, &failure);
    });
    EXPECT_FALSE(sent);
    EXPECT_EQ(failure.kind, FailureKind::Url);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(reply, untouched);
    EXPECT_TRUE(std::regex_match(printed, std::regex(GetParam().printedPattern))) << printed;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, BadUrl,
    testing::Values(BadUrlCase{"malformed",       "not a url",                            "-?[0-9]+\n"},
                    BadUrlCase{"noHost",          "http://",                              "-?[0-9]+\n"},
                    BadUrlCase{"host256",         "http://" + std::string(256, 'h') + "/", std::to_string(urlPartTooLongError) + "\n"},
                    BadUrlCase{"ftp",             "ftp://127.0.0.1/upload",               ""},
                    BadUrlCase{"upperCaseScheme", "HTTP://127.0.0.1/upload",              ""},
                    BadUrlCase{"unknownScheme",   "gopherx://127.0.0.1/",                 ""}),
    testTable::ByLabel());
// clang-format on

TEST(PostForm, BadFieldNameSendsNothingAndDrawsNothing)
{
    ScriptedHttpServer server({ScriptedHttpServer::reply(200, ""), Ending::Close});
    std::srand(9);
    const std::u16string next = FormUpload::newBoundary();
    std::srand(9);
    int status = 77;
    EXPECT_FALSE(
        FormUpload::postForm(u16(server.url()), {{u"bad\tname", u"v"}}, {}, nullptr, &status));
    EXPECT_EQ(status, 77);
    EXPECT_EQ(FormUpload::newBoundary(), next);
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST(PostForm, ReportPathBeyondAsciiIsOpenedAndNamed)
{
    // The path reaches the platform as UTF-16 (on Windows the wide-character open), so a name
    // that no ANSI code page holds opens too; the part names it in UTF-8.
    TemporaryDirectory dir;
    const std::string path =
        dir.file("r\xC3\xA9sum\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.dmp");
    writeFile(path, std::string("MDMP\0\x01", 6));
    ScriptedHttpServer server({ScriptedHttpServer::reply(200, "ok"), Ending::Close});
    ASSERT_TRUE(
        FormUpload::postForm(u16(server.url()), {}, {{u"upload_file_minidump", u16(path)}}));
    ASSERT_EQ(server.requests().size(), 1u);
    const RecordedRequest request(server.requests()[0]);
    EXPECT_NE(request.body.find("; filename=\"" + path + "\"\r\n"), std::string::npos);
    EXPECT_NE(request.body.find(std::string("\r\n\r\nMDMP\0\x01\r\n", 12)), std::string::npos);
}

struct UnreadableCase : testTable::Row
{
    bool directory;     ///< the report path names a folder; else nothing at all
    std::string reason; ///< what the failure's detail says after the path (glibc's words)
};

class UnreadableReport : public testing::TestWithParam<UnreadableCase>
{
};

TEST_P(UnreadableReport, SendsNothingAndSaysWhy)
{
    ScriptedHttpServer server({ScriptedHttpServer::reply(200, ""), Ending::Close});
    TemporaryDirectory dir;
    const std::string path = dir.file("r.dmp");
    if (GetParam().directory)
        std::filesystem::create_directory(std::filesystem::u8path(path));
    int status = 77;
    UploadFailure failure;
    EXPECT_FALSE(FormUpload::postForm(u16(server.url()), {{u"a", u"1"}},
                                      {{u"upload_file_minidump", u16(path)}}, nullptr, &status, {},
                                      &failure));
    EXPECT_EQ(status, 77);
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_EQ(failure.kind, FailureKind::UnreadableFile);
    // The system's own words; Wine's differ from Windows', so there only that some are given.
#ifdef _WIN32
    EXPECT_EQ(failure.detail.rfind(path + ": ", 0), 0u) << failure.detail;
    EXPECT_GT(failure.detail.size(), path.size() + 2) << failure.detail;
#else
    EXPECT_EQ(failure.detail, path + ": " + GetParam().reason);
#endif
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableReport,
    testing::Values(UnreadableCase{"missing", false, "No such file or directory"},
                    UnreadableCase{"folder",  true,  "not a regular file"}),
    testTable::ByLabel());
// clang-format on

TEST(PostForm, FileHoldingTheBoundaryGetsAnotherOne)
{
    std::srand(13);
    const std::u16string first = FormUpload::newBoundary();
    const std::u16string second = FormUpload::newBoundary();
    std::srand(13);
    TemporaryDirectory dir;
    const std::string content = "\r\n--" + FormUpload::toUtf8Bytes(first) + "--\r\n";
    writeFile(dir.file("r.dmp"), content);
    ScriptedHttpServer server({ScriptedHttpServer::reply(200, ""), Ending::Close});
    const FormMap files{{u"f", u16(dir.file("r.dmp"))}};
    ASSERT_TRUE(FormUpload::postForm(u16(server.url()), {}, files));
    ASSERT_EQ(server.requests().size(), 1u);
    const RecordedRequest request(server.requests()[0]);
    EXPECT_EQ(request.lines("Content-Type"), std::vector<std::string>{FormUpload::toUtf8Bytes(
                                                 FormUpload::contentTypeLine(second))});
    BodyBuffer expectedBody;
    ASSERT_TRUE(FormUpload::encodeBody({}, files, second, expectedBody));
    EXPECT_EQ(request.body, expectedBody.view());
}

} // namespace

// SPDX-License-Identifier: MIT
#include "AcceptQueue.h"
#include "CollectorServerFixture.h"
#include "RawConnection.h"
#include "TestTable.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <random>
#include <thread>
#include <utility>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string dumpBytes("MDMP\0\r\n--\r\n\xff", 12);

std::string report(const std::string &boundary, const std::string &dump = dumpBytes)
{
    return reporterBody(boundary, ordinaryFields, "upload_file_minidump", "/tmp/a.dmp", dump);
}

// A part as the reporter writes its text fields; header lines go between the delimiter and
// the empty line.
std::string textPart(const std::string &boundary, const std::string &headerLines,
                     const std::string &value)
{
    return "--" + boundary + "\r\n" + headerLines + "\r\n" + value + "\r\n";
}

std::string namedPart(const std::string &boundary, const std::string &name,
                      const std::string &value)
{
    return textPart(boundary, "Content-Disposition: form-data; name=\"" + name + "\"\r\n", value);
}

// A dump part without the closing delimiter after it.
std::string filePart(const std::string &boundary, const std::string &filename,
                     const std::string &data)
{
    const std::string body = reporterBody(boundary, {}, "upload_file_minidump", filename, data);
    return body.substr(0, body.rfind("--" + boundary + "--"));
}

// A report with more parts before the ordinary ones.
std::string reportAfter(const std::string &boundary, const std::string &parts)
{
    return parts + report(boundary);
}

std::string sized(const std::string &boundary, const std::string &body)
{
    return uploadHead(boundary, lengthHeader(body)) + body;
}

// An upload of report() whose Content-Length header says lengthText.
std::string withLength(const std::string &boundary, const std::string &lengthText)
{
    return uploadHead(boundary, "Content-Length: " + lengthText + "\r\n") + report(boundary);
}

std::string reportLength(const std::string &boundary)
{
    return std::to_string(report(boundary).size());
}

std::string chunkedAs(const std::string &boundary, const std::string &framedBody)
{
    return uploadHead(boundary, "Transfer-Encoding: chunked\r\n") + framedBody;
}

std::string chunked(const std::string &boundary, const std::string &body, std::size_t chunkSize)
{
    return chunkedAs(boundary, chunkedBody(body, chunkSize));
}

std::string manyParts(const std::string &boundary, int count, const std::string &name)
{
    std::string parts;
    for (int i = 0; i < count; ++i)
        parts += namedPart(boundary, name + std::to_string(i), "v");
    return parts;
}

constexpr std::uint64_t bodyLimit = 256 * 1024;

/// report() after five text parts that make the body exactly length bytes; each part stays
/// under the text part limit.
std::string reportOfLength(const std::string &boundary, std::uint64_t length)
{
    constexpr int count = 5;
    const std::size_t frame = namedPart(boundary, "pad0", "").size();
    std::size_t left = static_cast<std::size_t>(length) - report(boundary).size() - count * frame;
    std::string parts;
    for (int i = 0; i < count; ++i) {
        const std::size_t size = i + 1 == count ? left : left / (count - i);
        parts += namedPart(boundary, "pad" + std::to_string(i), std::string(size, 'p'));
        left -= size;
    }
    return reportAfter(boundary, parts);
}

/// Text parts that, before report()'s own, make count parts in all.
std::string partsInAll(const std::string &boundary, int count)
{
    return manyParts(boundary, count - static_cast<int>(ordinaryFields.size()) - 1, "x");
}

// How a refused request ends besides its status.
enum class Ending
{
    OurAnswer,     ///< our reply, then the connection closes
    LibraryAnswer, ///< the HTTP library refuses it before it reaches us, in words of its own
    NoAnswer       ///< the connection closes without a reply
};

struct HostileCase : testTable::Row
{
    std::function<std::string(const std::string &boundary)> request;
    std::size_t pieceSize;
    std::chrono::milliseconds pause;
    int status;
    std::string replyText;
    Ending ending = Ending::OurAnswer;
};

class HostileClient : public CollectorServerFixture, public testing::WithParamInterface<HostileCase>
{
protected:
    void SetUp() override { startServer(withMaxBodySize(bodyLimit)); }
};

TEST_P(HostileClient, GetsTheRightAnswer)
{
    const HostileCase &row = GetParam();
    const std::string boundary = reporterBoundary();
    RawConnection connection(server_->port());
    ASSERT_TRUE(connection.connected());
    // An early refusal may close the connection while the body is still going out.
    connection.send(row.request(boundary), row.pieceSize, row.pause);
    const std::optional<RawReply> reply = connection.readReply(20s);
    if (row.ending == Ending::NoAnswer) {
        EXPECT_FALSE(reply);
        EXPECT_TRUE(connection.endsWithoutMore(20s));
        EXPECT_NE(
            logLineContaining("dropped \"POST\" \"/upload.php\" from 127.0.0.1: " + row.replyText),
            "");
        EXPECT_EQ(treeBelow(storage_), std::vector<std::string>{});
        return;
    }
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, row.status) << reply->body;
    EXPECT_NE(reply->body.find(row.replyText), std::string::npos) << reply->body;
    if (row.status == 200) {
        const std::string id = idInReply(reply->body);
        EXPECT_EQ(treeBelow(storage_), wholeReportIn(id));
        EXPECT_EQ(readFile(storage_ / id / "upload_file_minidump.dmp"), dumpBytes);
        return;
    }
    // The library's refusals of a Content-Length are followed by a second copy of its head.
    if (row.ending == Ending::OurAnswer) {
        EXPECT_TRUE(connection.endsWithoutMore(20s));
    }
    EXPECT_NE(logLineContaining(row.ending == Ending::OurAnswer
                                    ? "refused " + std::to_string(row.status)
                                    : "/upload.php\" from 127.0.0.1: the HTTP library refused it"),
              "");
    EXPECT_EQ(treeBelow(storage_), std::vector<std::string>{});
}

const std::size_t whole = std::string::npos;
const std::string stored = "Thank you. Your crash report was received as ";
using Request = decltype(HostileCase::request);

// The report is stored and thanked for, sent whole or in pieces with a pause between them.
HostileCase accepted(const char *label, Request request, std::size_t pieceSize = whole,
                     std::chrono::milliseconds pause = 0ms)
{
    return {{label}, std::move(request), pieceSize, pause, 200, stored};
}

// Refused with our own reply.
HostileCase refused(const char *label, Request request, int status, const char *replyText)
{
    return {{label}, std::move(request), whole, 0ms, status, replyText};
}

// Refused by the HTTP library before the request reaches us.
HostileCase libraryRefused(const char *label, Request request, int status, const char *replyText)
{
    return {{label}, std::move(request), whole, 0ms, status, replyText, Ending::LibraryAnswer};
}

// Closed without a reply, for the reason the log gives.
HostileCase dropped(const char *label, Request request, const char *reason)
{
    return {{label}, std::move(request), whole, 0ms, 0, reason, Ending::NoAnswer};
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileClient,
    testing::Values(
        accepted("chunksOf1", [](const std::string &b) { return chunked(b, report(b), 1); }),
        accepted("chunksOf46", [](const std::string &b) { return chunked(b, report(b), 46); }),
        accepted("chunksOf47", [](const std::string &b) { return chunked(b, report(b), 47); }),
        accepted(
            "chunksOf1InPieces", [](const std::string &b) { return chunked(b, report(b), 1); }, 7,
            1ms),
        accepted("chunkedWithTrailerFields",
                 [](const std::string &b) {
                     std::string framed = chunkedBody(report(b), 100);
                     // Between the last chunk and the final empty line.
                     framed.insert(framed.size() - 2, "X-Checksum: 1\r\nX-Other: 2\r\n");
                     return chunkedAs(b, framed);
                 }),
        accepted("fileNameWithQuoteAndSemicolon",
                 [](const std::string &b) {
                     return sized(b, reporterBody(b, ordinaryFields, "upload_file_minidump",
                                                  "crashes/a\"; b.dmp", dumpBytes));
                 }),
        accepted(
            "piecesOf1", [](const std::string &b) { return sized(b, report(b)); }, 1, 1ms),
        accepted(
            "piecesOf46", [](const std::string &b) { return sized(b, report(b)); }, 46, 2ms),
        accepted("closingWithoutLineEnd",
                 [](const std::string &b) {
                     const std::string body = report(b);
                     return sized(b, body.substr(0, body.size() - 2));
                 }),
        accepted("sizedBodyAtLimit",
                 [](const std::string &b) { return sized(b, reportOfLength(b, bodyLimit)); }),
        refused(
            "sizedBodyOneOverLimit",
            [](const std::string &b) { return sized(b, reportOfLength(b, bodyLimit + 1)); }, 413,
            "larger than this receiver accepts"),
        accepted("chunkedBodyAtLimit",
                 [](const std::string &b) {
                     return chunked(b, reportOfLength(b, bodyLimit), 16 * 1024);
                 }),
        dropped(
            "chunkedBodyOneOverLimit",
            [](const std::string &b) {
                return chunked(b, reportOfLength(b, bodyLimit + 1), 16 * 1024);
            },
            "the body grew over 262144 bytes"),
        refused(
            "sizedBodyOverLimit",
            [](const std::string &b) { return sized(b, report(b, std::string(bodyLimit, 'x'))); },
            413, "larger than this receiver accepts"),
        // Many parts of few content bytes: only the body's own length passes the limit.
        dropped(
            "chunkedBodyOverLimit",
            [](const std::string &b) {
                return chunked(b, reportAfter(b, manyParts(b, 40, std::string(8000, 'n'))),
                               16 * 1024);
            },
            "the body grew over 262144 bytes"),
        refused(
            "oversizedTextField",
            [](const std::string &b) {
                return sized(b,
                             reportAfter(b, namedPart(b, "notes", std::string(100'000, '\x1b'))));
            },
            413, "part notes is larger than 65536 bytes"),
        accepted("sixtyFourParts",
                 [](const std::string &b) { return sized(b, reportAfter(b, partsInAll(b, 64))); }),
        refused(
            "sixtyFiveParts",
            [](const std::string &b) { return sized(b, reportAfter(b, partsInAll(b, 65))); }, 413,
            "more than 64 parts"),
        refused(
            "tooManyParts",
            [](const std::string &b) { return sized(b, reportAfter(b, manyParts(b, 70, "x"))); },
            413, "more than 64 parts"),
        refused(
            "differentContentLengths",
            [](const std::string &b) {
                const std::string body = report(b);
                return uploadHead(b, lengthHeader(body) + "Content-Length: 5\r\n") + body;
            },
            400, "the Content-Length headers disagree"),
        // The HTTP library refuses a malformed length itself; its words are cut by the second
        // copy of its head that follows its reply, so they are not checked.
        libraryRefused(
            "plusSignLength",
            [](const std::string &b) { return withLength(b, "+" + reportLength(b)); }, 400, ""),
        libraryRefused(
            "negativeLength", [](const std::string &b) { return withLength(b, "-1"); }, 400, ""),
        // "%36" would decode to the length's first digit.
        libraryRefused(
            "percentEncodedLength",
            [](const std::string &b) { return withLength(b, "%3" + reportLength(b)); }, 400, ""),
        libraryRefused(
            "chunkSizeWithHexPrefix",
            [](const std::string &b) {
                return chunkedAs(b, "0x32\r\n" + report(b).substr(0, 0x32) + "\r\n0\r\n\r\n");
            },
            400, "chunked encoding was syntactically incorrect"),
        // The line end after the first chunk's 100 bytes (behind "64\r\n") is missing.
        libraryRefused(
            "chunkDataWithoutLineEnd",
            [](const std::string &b) {
                return chunkedAs(b, chunkedBody(report(b), 100).erase(4 + 100, 2));
            },
            400, "chunked encoding was syntactically incorrect"),
        refused(
            "lengthAndChunked",
            [](const std::string &b) {
                const std::string body = chunkedBody(report(b), 100);
                return uploadHead(b, lengthHeader(body) + "Transfer-Encoding: chunked\r\n") + body;
            },
            400, "both a Content-Length and a Transfer-Encoding"),
        // A proxy in front may read the coding where the receiver would frame by the length.
        refused(
            "blankBeforeColon",
            [](const std::string &b) {
                return uploadHead(b, lengthHeader(report(b)) + "Transfer-Encoding : chunked\r\n") +
                       report(b);
            },
            400, "a header has blanks before its colon"),
        refused(
            "tabBeforeColon",
            [](const std::string &b) {
                return uploadHead(b, "Content-Length\t: " + reportLength(b) + "\r\n") + report(b);
            },
            400, "a header has blanks before its colon"),
        // The HTTP library decodes no coding with blanks after it, so neither does the check
        // that comes before it: an answer, where the body would otherwise wait for nothing.
        refused(
            "chunkedWithBlankAfter",
            [](const std::string &b) {
                return uploadHead(b, "Transfer-Encoding: chunked \r\n") +
                       chunkedBody(report(b), 100);
            },
            400, "the only Transfer-Encoding accepted is chunked"),
        refused(
            "otherTransferCoding",
            [](const std::string &b) {
                return uploadHead(b, "Transfer-Encoding: gzip, chunked\r\n") +
                       chunkedBody(report(b), 100);
            },
            400, "the only Transfer-Encoding accepted is chunked"),
        // RFC 9112, section 3.2: an HTTP/1.1 request without Host is refused, whatever else
        // is wrong with it.
        libraryRefused(
            "getWithoutHost",
            [](const std::string &) { return "GET /upload.php HTTP/1.1\r\n\r\n"; }, 400, ""),
        refused(
            "percentInBoundaryIsNotDecoded",
            [](const std::string &b) {
                const std::string body = report(b + "A");
                return "POST /upload.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                       "multipart/form-data; boundary=" +
                       b + "%41\r\n" + lengthHeader(body) + "\r\n" + body;
            },
            400, "names no valid boundary"),
        refused(
            "partWithoutName",
            [](const std::string &b) {
                return sized(
                    b, reportAfter(b, textPart(b, "Content-Disposition: form-data\r\n", "v")));
            },
            400, "a part has no name"),
        refused(
            "partWithoutDisposition",
            [](const std::string &b) {
                return sized(b, reportAfter(b, textPart(b, "Content-Type: text/plain\r\n", "v")));
            },
            400, "a part has no Content-Disposition")),
    testTable::ByLabel());

using HostileClients = CollectorServerFixture;

// A server takes the absolute form of its own URL, in whatever case its scheme and host come.
TEST_F(HostileClients, AbsoluteFormOfTheUploadUrlIsTaken)
{
    const std::string port = std::to_string(server_->port());
    const std::pair<std::string, int> targets[] = {
        {"http://127.0.0.1:" + port + "/upload.php", 200},
        {"HTTP://127.0.0.1:" + port + "/upload.php", 200},
        {"http://127.0.0.2:" + port + "/upload.php", 404},
        {"http://127.0.0.1:" + port + "/other.php", 404},
    };
    for (const auto &[target, status] : targets) {
        const std::string boundary = reporterBoundary();
        std::string request = sized(boundary, report(boundary));
        request.replace(request.find("/upload.php"), 11, target);
        RawConnection connection(server_->port());
        connection.send(request);
        const std::optional<RawReply> reply = connection.readReply(20s);
        ASSERT_TRUE(reply) << target;
        EXPECT_EQ(reply->status, status) << target << "\n" << reply->body;
    }
}

TEST_F(HostileClients, RefusalMidBodyEndsTheConnection)
{
    const std::string boundary = reporterBoundary();
    // The second dump holds what would read as requests if the rest of the body were taken
    // for new ones.
    const std::string smuggled = "GET / HTTP/1.1\r\n\r\nPOST /x HTTP/1.1\r\n\r\n";
    const std::string twoDumps =
        filePart(boundary, "/a.dmp", "A") +
        filePart(boundary, "/b.dmp", smuggled + std::string(100'000, 'B')) + "--" + boundary +
        "--\r\n";
    RawConnection connection(server_->port());
    connection.send(sized(boundary, twoDumps) + sized(boundary, report(boundary)));
    const std::optional<RawReply> reply = connection.readReply(20s);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 400);
    EXPECT_NE(reply->head.find("Connection: close\r\n"), std::string::npos) << reply->head;
    EXPECT_EQ(reply->body, "Refused: more than one upload_file_minidump part.");
    EXPECT_TRUE(connection.endsWithoutMore(20s));
    const std::vector<std::string> log = logLines();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string &line) {
                                return line.find(" refused ") != std::string::npos;
                            }),
              1)
        << testing::PrintToString(log);
    EXPECT_EQ(treeBelow(storage_), std::vector<std::string>{});
}

TEST_F(HostileClients, HeaderValuesAreStoredAsSent)
{
    const std::string boundary = reporterBoundary();
    const std::string body = report(boundary);
    const std::string userAgent = "CR%0d%0aX: y%00z \"quoted\" \\ end";
    RawConnection connection(server_->port());
    connection.send(uploadHead(boundary, "User-Agent: " + userAgent + "\r\n" + lengthHeader(body)) +
                    body);
    const std::optional<RawReply> reply = connection.readReply(20s);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200) << reply->body;
    const nlohmann::json summary =
        nlohmann::json::parse(readFile(storage_ / idInReply(reply->body) / "report.json"));
    EXPECT_EQ(summary["userAgent"], userAgent);
}

// Neither a flood of header lines nor the body of a method that is not served is held: the
// answer comes once the head is too large, or before the body is sent.
TEST_F(HostileClients, HeaderFloodGets431)
{
    RawConnection connection(server_->port());
    std::string flood = "POST /upload.php HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (int i = 0; i < 200'000; ++i)
        flood += "a:b\r\n";
    // The server closes while the flood is still going out.
    connection.send(flood);
    const std::optional<RawReply> reply = connection.readReply(20s);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 431);
    EXPECT_NE(logLineContaining("dropped \"-\" \"/upload.php\" from 127.0.0.1: the HTTP library "
                                "refused it"),
              "");
}

TEST_F(HostileClients, BodyOfAnUnservedMethodIsNotAwaited)
{
    for (const char *framing :
         {"Content-Length: 209715200\r\n", "Transfer-Encoding: chunked\r\n"}) {
        RawConnection connection(server_->port());
        connection.send("PRI /upload.php HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(framing) +
                        "\r\n");
        const std::optional<RawReply> reply = connection.readReply(20s);
        ASSERT_TRUE(reply) << framing;
        EXPECT_EQ(reply->status, 405) << framing;
        EXPECT_TRUE(connection.endsWithoutMore(20s)) << framing;
    }
}

TEST_F(HostileClients, UploadBesideIdleAndSlowClientsIsAnsweredFirst)
{
    const std::string boundary = reporterBoundary();
    const std::string slowUpload = sized(boundary, report(boundary, std::string(64 * 1024, 's')));
    std::vector<std::unique_ptr<RawConnection>> idle;
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 64; ++i) {
        idle.push_back(std::make_unique<RawConnection>(server_->port()));
        slow.push_back(std::make_unique<RawConnection>(server_->port()));
    }
    // 1 KiB to each slow client every 50 ms: about 20 KiB/s each, above the minimum rate, so
    // they take some seconds, far longer than one upload alone.
    std::atomic<bool> slowSent{false};
    std::thread sender([&] {
        for (std::size_t at = 0; at < slowUpload.size(); at += 1024) {
            for (const auto &connection : slow)
                connection->send(slowUpload.substr(at, 1024));
            std::this_thread::sleep_for(50ms);
        }
        slowSent = true;
    });
    // Every connection taken in and every slow upload begun before the normal one goes out.
    const bool allInFlight = waitUntilAllAccepted(server_->port(), 20s) &&
                             waitForFolders(storage_, slow.size()) && !slowSent;
    RawConnection normal(server_->port());
    normal.send(sized(boundary, report(boundary)));
    const std::optional<RawReply> reply = normal.readReply(60s);
    const bool answeredFirst = !slowSent;
    sender.join();
    ASSERT_TRUE(allInFlight);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200) << reply->body;
    EXPECT_TRUE(answeredFirst);
    for (const auto &connection : slow) {
        const std::optional<RawReply> slowReply = connection->readReply(20s);
        ASSERT_TRUE(slowReply);
        EXPECT_EQ(slowReply->status, 200) << slowReply->body;
    }
}

// One address holds at most its share of the connections: heads trickling from 127.0.0.1 on
// more connections than the receiver takes at all leave room for an upload from another
// address, which is answered at once.
TEST_F(HostileClients, TricklingHeadsFromOneAddressLeaveRoomForOthers)
{
    CollectorServer::Settings shared = settings();
    shared.maxConnections = 64;
    shared.maxConnectionsPerAddress = 48;
    startServer(shared);
    constexpr std::size_t trickling = 70;
    const std::string boundary = reporterBoundary();
    const std::string head = uploadHead(boundary, lengthHeader(report(boundary)));
    std::vector<std::unique_ptr<RawConnection>> heads;
    for (std::size_t i = 0; i < trickling; ++i)
        heads.push_back(std::make_unique<RawConnection>(server_->port(), "127.0.0.1"));
    // A byte on each every 3 s, well within the silence the receiver allows.
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        for (std::size_t at = 0; at < head.size() && !done; ++at) {
            for (const auto &connection : heads)
                connection->send(head.substr(at, 1));
            for (int pause = 0; pause < 30 && !done; ++pause)
                std::this_thread::sleep_for(100ms);
        }
    });
    const bool allTaken = waitUntilAllAccepted(server_->port(), 20s);
    std::this_thread::sleep_for(4s); // a byte or two of each head has gone out
    RawConnection normal(server_->port(), "127.0.0.2");
    ASSERT_TRUE(normal.connected());
    const auto sent = std::chrono::steady_clock::now();
    normal.send(sized(boundary, report(boundary)));
    const std::optional<RawReply> reply = normal.readReply(20s);
    const auto waited = std::chrono::steady_clock::now() - sent;
    done = true;
    trickle.join();
    ASSERT_TRUE(reply) << "no answer beside " << trickling << " trickling heads";
    // Those over the address's share were closed, not left in the queue.
    EXPECT_TRUE(allTaken);
    EXPECT_EQ(reply->status, 200) << reply->body;
    EXPECT_LT(waited, 1s);
}

// Beyond its share an address's connection is refused at accept, before a byte of it is read,
// and the log says so, while other addresses are served. (Only one that begins on another
// serving thread at the same moment as the last one allowed is answered 503 instead; here the
// share is held before any more connect.)
TEST_F(HostileClients, ConnectionBeyondTheAddressShareIsRefusedAtAcceptAndLogged)
{
    CollectorServer::Settings shared = settings();
    shared.maxConnectionsPerAddress = 4;
    startServer(shared);
    const std::string boundary = reporterBoundary();
    const std::string upload = sized(boundary, report(boundary));
    // The share, held by uploads whose last byte is still due.
    std::vector<std::unique_ptr<RawConnection>> held;
    for (unsigned i = 0; i < shared.maxConnectionsPerAddress; ++i) {
        held.push_back(std::make_unique<RawConnection>(server_->port(), "127.0.0.1"));
        held.back()->send(upload.substr(0, upload.size() - 1));
    }
    ASSERT_TRUE(waitForFolders(storage_, held.size()));
    constexpr std::size_t beyond = 3;
    for (std::size_t i = 0; i < beyond; ++i) {
        RawConnection connection(server_->port(), "127.0.0.1");
        connection.send(upload);
        const std::optional<RawReply> reply = connection.readReply(20s);
        EXPECT_FALSE(reply) << reply->head << reply->body;
        EXPECT_TRUE(connection.endsWithoutMore(20s));
    }
    RawConnection other(server_->port(), "127.0.0.2");
    other.send(upload);
    const std::optional<RawReply> otherReply = other.readReply(20s);
    ASSERT_TRUE(otherReply);
    EXPECT_EQ(otherReply->status, 200) << otherReply->body;
    for (const auto &connection : held) {
        connection->send(upload.substr(upload.size() - 1));
        const std::optional<RawReply> reply = connection->readReply(20s);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200) << reply->body;
    }
    const std::vector<std::string> log = logLines();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string &line) {
                                return line.find(" refused a connection from 127.0.0.1: the "
                                                 "address holds 4 connections") !=
                                       std::string::npos;
                            }),
              beyond)
        << testing::PrintToString(log);
}

// A head that trickles in never lets the connection fall silent, yet it is cut off at the
// request time-out, and so is one after a request answered on the same connection.
TEST_F(HostileClients, TricklingHeadIsCutOffAtTheRequestTimeout)
{
    CollectorServer::Settings quick = settings();
    quick.requestTimeout = 2s;
    startServer(quick);
    const std::string boundary = reporterBoundary();
    for (const bool afterAnUpload : {false, true}) {
        RawConnection connection(server_->port());
        if (afterAnUpload) {
            connection.send(sized(boundary, report(boundary)));
            const std::optional<RawReply> reply = connection.readReply(20s);
            ASSERT_TRUE(reply);
            ASSERT_EQ(reply->status, 200) << reply->body;
        }
        std::atomic<bool> ended{false};
        std::thread trickle([&] {
            // The request line at once, so that the drop is logged; the rest byte by byte.
            const std::string head =
                uploadHead(boundary, "X-Slow: " + std::string(40, 's') + "\r\n");
            const std::size_t line = head.find("\r\n") + 2;
            connection.send(head.substr(0, line));
            for (std::size_t at = line; at < head.size() && !ended; ++at) {
                std::this_thread::sleep_for(300ms);
                if (!connection.send(head.substr(at, 1)))
                    break;
            }
        });
        const bool endedInTime = connection.endsWithoutMore(8s);
        ended = true;
        trickle.join();
        // Well before the head would be whole, at about 300 ms a byte.
        EXPECT_TRUE(endedInTime) << (afterAnUpload ? "after an upload" : "first head");
    }
    EXPECT_NE(logLineContaining("the head was not whole within the request time-out"), "");
}

TEST_F(HostileClients, PipelinedUploadsAreEachAnswered)
{
    const std::string boundary = reporterBoundary();
    RawConnection connection(server_->port());
    connection.send(sized(boundary, report(boundary, "first")) +
                    chunked(boundary, report(boundary, "second"), 100) +
                    sized(boundary, report(boundary, "third")));
    for (const char *dump : {"first", "second", "third"}) {
        const std::optional<RawReply> reply = connection.readReply(20s);
        ASSERT_TRUE(reply) << dump;
        EXPECT_EQ(reply->status, 200) << reply->body;
        const std::string id = idInReply(reply->body);
        ASSERT_FALSE(id.empty()) << reply->body;
        EXPECT_EQ(readFile(storage_ / id / "upload_file_minidump.dmp"), dump);
    }
}

TEST_F(HostileClients, MethodWithControlBytesIsQuotedInTheLog)
{
    RawConnection connection(server_->port());
    connection.send("G\x1b[31mET\x1b]0;owned\x07\x9b /upload.php HTTP/1.1\r\nHost: x\r\n\r\n");
    const std::optional<RawReply> reply = connection.readReply(20s);
    ASSERT_TRUE(reply);
    // The HTTP library takes any word for a method; it is not POST.
    EXPECT_EQ(reply->status, 405);
    const std::string line = logLineContaining("refused 405");
    EXPECT_NE(line.find("\"G\\u001b[31mET\\u001b]0;owned\\u0007\\ufffd\""), std::string::npos)
        << line;
    EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7f; }))
        << testing::PrintToString(line);
}

// A client that sends its request head, then its body one byte at a time, until the server
// ends the connection or 20 s pass.
void trickle(int port, const std::string &head, const std::string &body, std::atomic<int> &begun,
             std::atomic<int> &dropped)
{
    RawConnection connection(port);
    if (connection.send(head))
        ++begun;
    for (std::size_t at = 0; at < body.size() && at < 200; ++at) {
        if (!connection.send(body.substr(at, 1))) {
            ++dropped;
            return;
        }
        std::this_thread::sleep_for(100ms);
    }
}

TEST_F(HostileClients, SlowClientsAreDroppedAndOthersServed)
{
    CollectorServer::Settings paced = settings();
    // Long enough that the normal upload is stored before the first trickler is dropped, on a
    // busy machine too.
    paced.requestTimeout = 2s;
    startServer(paced);
    const std::string boundary = reporterBoundary();
    const std::string body = report(boundary);
    constexpr int trickling = 15;
    std::atomic<int> begun{0};
    std::atomic<int> dropped{0};
    std::vector<std::thread> tricklers;
    for (int i = 0; i < trickling; ++i)
        tricklers.emplace_back(trickle, server_->port(), uploadHead(boundary, lengthHeader(body)),
                               body, std::ref(begun), std::ref(dropped));
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (begun < trickling && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    // Every trickler's head has been read, so each holds a connection and a request.
    const bool allHeld = begun == trickling && waitUntilAllAccepted(server_->port(), 20s) &&
                         waitForFolders(storage_, trickling);
    // Served while the tricklers hold more connections than the server has threads.
    const std::string id = storedId(postReport(ordinaryFields, "/a.dmp", "normal"));
    for (std::thread &trickler : tricklers)
        trickler.join();
    ASSERT_TRUE(allHeld);
    EXPECT_EQ(dropped, trickling);
    EXPECT_EQ(treeBelow(storage_), wholeReportIn(id));
    const std::vector<std::string> log = logLines();
    const auto isDrop = [](const std::string &line) {
        return line.find(" dropped ") != std::string::npos;
    };
    EXPECT_EQ(std::count_if(log.begin(), log.end(), isDrop), trickling)
        << testing::PrintToString(log);
    // The normal upload did not have to wait for a trickler to be dropped.
    const auto firstDrop = std::find_if(log.begin(), log.end(), isDrop);
    EXPECT_NE(std::find_if(log.begin(), firstDrop,
                           [&](const std::string &line) {
                               return line.find(" stored " + id + " ") != std::string::npos;
                           }),
              firstDrop)
        << testing::PrintToString(log);
    for (const std::string &line : log) {
        if (isDrop(line)) {
            EXPECT_NE(line.find(" dropped \"POST\" \"/upload.php\" from 127.0.0.1: the request "
                                "came too slowly"),
                      std::string::npos)
                << line;
        }
    }
}

// The library cannot answer while a body is due, so a silent client only loses its connection.
TEST_F(HostileClients, UploadThatStopsMidBodyIsDroppedAndLeavesNothing)
{
    CollectorServer::Settings paced = settings();
    paced.requestTimeout = 500ms;
    startServer(paced);
    const std::string boundary = reporterBoundary();
    const std::string upload = sized(boundary, report(boundary));
    RawConnection connection(server_->port());
    connection.send(upload.substr(0, upload.size() - 10));
    EXPECT_FALSE(connection.readReply(20s));
    EXPECT_TRUE(connection.endsWithoutMore(20s));
    EXPECT_NE(logLineContaining("dropped \"POST\" \"/upload.php\" from 127.0.0.1: the connection "
                                "was silent for the request time-out"),
              "");
    EXPECT_EQ(treeBelow(storage_), std::vector<std::string>{});
}

TEST_F(HostileClients, ClientKeepingTheMinimumRateIsServed)
{
    CollectorServer::Settings paced = settings();
    paced.requestTimeout = 1s;
    paced.minBytesPerSecond = 1024;
    startServer(paced);
    const std::string boundary = reporterBoundary();
    const std::string dump(3000, 'd');
    // About 2 KiB a second: the upload takes longer than the time-out alone allows.
    RawConnection connection(server_->port());
    const auto sending = std::chrono::steady_clock::now();
    connection.send(sized(boundary, report(boundary, dump)), 100, 50ms);
    const std::optional<RawReply> reply = connection.readReply(20s);
    EXPECT_GT(std::chrono::steady_clock::now() - sending, paced.requestTimeout);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200) << reply->body;
    EXPECT_EQ(readFile(storage_ / idInReply(reply->body) / "upload_file_minidump.dmp"), dump);
}

// Uploads finishing together share flushes to disk, each one answered once its own is done:
// every one gets one answer, a 200 naming the report that holds its bytes, and nothing more.
TEST_F(HostileClients, ManyUploadsAtOnceAreEachAnsweredOnceAndStoredByteForByte)
{
    constexpr int uploads = 100;
    std::vector<std::string> dumps(uploads);
    std::vector<std::optional<RawReply>> replies(uploads);
    std::vector<int> ended(uploads); // not vector<bool>: each client writes its own element
    std::mt19937 generator(11);
    for (std::string &dump : dumps) {
        dump.resize(64 * 1024 + generator() % 4096);
        for (char &byte : dump)
            byte = static_cast<char>(generator());
    }
    std::vector<std::thread> clients;
    for (int i = 0; i < uploads; ++i)
        clients.emplace_back([&, i] {
            const std::string boundary = reporterBoundary();
            const std::string body = report(boundary, dumps[i]);
            RawConnection connection(server_->port());
            connection.send(uploadHead(boundary, lengthHeader(body) + "Connection: close\r\n") +
                            body);
            replies[i] = connection.readReply(20s);
            ended[i] = connection.endsWithoutMore(20s);
        });
    for (std::thread &client : clients)
        client.join();
    for (int i = 0; i < uploads; ++i) {
        ASSERT_TRUE(replies[i]) << i;
        EXPECT_EQ(replies[i]->status, 200) << i << ": " << replies[i]->body;
        EXPECT_TRUE(ended[i]) << i << ": more than one answer";
        const std::string id = idInReply(replies[i]->body);
        ASSERT_FALSE(id.empty()) << i << ": " << replies[i]->body;
        EXPECT_EQ(readFile(storage_ / id / "upload_file_minidump.dmp"), dumps[i]) << i;
    }
    EXPECT_EQ(treeBelow(storage_).size(), uploads * wholeReportIn("x").size());
}

TEST_F(HostileClients, StopClosesIdleConnectionsWithoutWaitingForTheGrace)
{
    CollectorServer::Settings graced = settings();
    graced.stopGrace = 40s;
    startServer(graced);
    const std::string boundary = reporterBoundary();
    RawConnection connection(server_->port());
    connection.send(sized(boundary, report(boundary)));
    const std::optional<RawReply> reply = connection.readReply(20s);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200) << reply->body;
    const auto stopping = std::chrono::steady_clock::now();
    server_->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 20s);
    EXPECT_TRUE(connection.endsWithoutMore(20s));
}

TEST_F(HostileClients, StopLetsAnUploadInFlightFinishWithinTheGrace)
{
    const std::string boundary = reporterBoundary();
    const std::string upload = sized(boundary, report(boundary));
    RawConnection connection(server_->port());
    connection.send(upload.substr(0, upload.size() / 2));
    ASSERT_TRUE(waitForFolders(storage_, 1));
    std::promise<void> stopCalled;
    std::thread stopper([&] {
        stopCalled.set_value();
        server_->stop();
    });
    // The rest goes out once stop() is under way, so the upload is in flight at the stop.
    stopCalled.get_future().wait();
    connection.send(upload.substr(upload.size() / 2));
    const std::optional<RawReply> reply = connection.readReply(20s);
    stopper.join();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200) << reply->body;
    EXPECT_EQ(treeBelow(storage_), wholeReportIn(idInReply(reply->body)));
    EXPECT_FALSE(RawConnection(server_->port()).connected());
}

TEST_F(HostileClients, StopDropsAnUploadStillTricklingAfterTheGrace)
{
    CollectorServer::Settings graced = settings();
    graced.stopGrace = 300ms;
    graced.requestTimeout = 60s;
    startServer(graced);
    const std::string boundary = reporterBoundary();
    const std::string upload = sized(boundary, report(boundary));
    RawConnection connection(server_->port());
    connection.send(upload.substr(0, upload.size() / 2));
    ASSERT_TRUE(waitForFolders(storage_, 1));
    server_->stop();
    EXPECT_FALSE(server_->isServing());
    EXPECT_EQ(treeBelow(storage_), std::vector<std::string>{});
    EXPECT_FALSE(connection.readReply(20s).has_value());
}

} // namespace

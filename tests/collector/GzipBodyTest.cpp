// SPDX-License-Identifier: MIT
// Bodies that come with Content-Encoding: gzip: decoded as they arrive into the same report
// as the form itself would make, refused when corrupt or coded any other way, and held to the
// body limit by their decoded size as well.
#include "BodyCompression.h"
#include "CollectorServerFixture.h"
#include "CollectorTestSupport.h"
#include "TestTable.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// bytes as a gzip stream of members members, one after the other, as RFC 1952 allows.
std::string gzipped(const std::string &bytes, std::size_t members = 1)
{
    std::string stream;
    const std::size_t share = bytes.size() / members + 1;
    for (std::size_t at = 0; at < bytes.size(); at += share) {
        BodyBuffer packed;
        packed += std::string_view(bytes).substr(at, share);
        EXPECT_TRUE(gzipCompress(packed));
        stream += packed.view();
    }
    return stream;
}

/// Bytes this process has handed to write calls so far, files and sockets alike (Linux's
/// per-process I/O count).
std::uint64_t bytesWritten()
{
    std::ifstream counts("/proc/self/io");
    std::string name;
    std::uint64_t value = 0;
    while (counts >> name >> value) {
        if (name == "wchar:")
            return value;
    }
    ADD_FAILURE() << "no wchar line in /proc/self/io";
    return 0;
}

class GzipBody : public CollectorServerFixture
{
protected:
    /// Posts body, with one Content-Encoding header per coding, as a multipart/form-data
    /// body of boundary.
    httplib::Result post(const std::string &body, const std::vector<std::string> &codings,
                         const std::string &boundary) const
    {
        httplib::Headers headers = {{"User-Agent", "CrashReporter/1.0 (Linux)"}};
        for (const std::string &coding : codings)
            headers.emplace("Content-Encoding", coding);
        return client()->Post("/upload.php", headers, body, multipartType(boundary).c_str());
    }
};

struct StoredCase : testTable::Row
{
    std::string coding; ///< the Content-Encoding sent; none when empty
    std::string dump;
    std::size_t members = 1; ///< of the gzip stream
};

class StoresGzipBody : public GzipBody, public testing::WithParamInterface<StoredCase>
{
};

TEST_P(StoresGzipBody, AsTheFormItDecodesTo)
{
    const StoredCase &row = GetParam();
    const std::string boundary = reporterBoundary();
    const std::string form =
        reporterBody(boundary, ordinaryFields, "upload_file_minidump", "/tmp/a.dmp", row.dump);
    const std::string body = row.coding.empty() ? form : gzipped(form, row.members);
    const std::string id = storedId(
        post(body,
             row.coding.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.coding},
             boundary));
    ASSERT_FALSE(id.empty());

    EXPECT_EQ(treeBelow(storage_), wholeReportIn(id));
    EXPECT_TRUE(readFile(storage_ / id / "upload_file_minidump.dmp") == row.dump);
    for (const auto &[name, value] : ordinaryFields)
        EXPECT_EQ(readFile(storage_ / id / "fields" / (name + ".txt")), value) << name;
    const nlohmann::json summary = nlohmann::json::parse(readFile(storage_ / id / "report.json"));
    EXPECT_EQ(summary["contentEncoding"], row.coding.empty() ? "identity" : "gzip");
    EXPECT_EQ(summary["dump"]["size"], row.dump.size());
    const std::string stored = logLineContaining("stored " + id);
    EXPECT_EQ(stored.find(", gzip body of " + std::to_string(body.size()) + " bytes") !=
                  std::string::npos,
              !row.coding.empty())
        << stored;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, StoresGzipBody,
    testing::Values(
        StoredCase{{"zeros"},                         "gzip",     std::string(5 << 20, '\0')},
        StoredCase{{"randomWithDelimiterLookAlikes"}, "gzip",     randomBytes(1 << 20, "\r\n-----------------------------")},
        StoredCase{{"emptyDump"},                     "gzip",     ""},
        StoredCase{{"upperCaseCoding"},               "GZIP",     "MDMP\r\n"},
        StoredCase{{"oldAlias"},                      "x-gzip",   "MDMP\r\n"},
        StoredCase{{"emptyListElements"},             " , gzip,", "MDMP\r\n"},
        StoredCase{{"sentAsItIs"},                    "",         "MDMP\r\n"},
        StoredCase{{"threeMembers"},                  "gzip",     "MDMP\r\n" + std::string(999, 'm'), 3}),
    testTable::ByLabel());
// clang-format on

struct RefusedCase : testTable::Row
{
    std::vector<std::string> codings;
    /// Makes the body sent from the gzip stream of an ordinary report.
    std::string (*body)(const std::string &stream, const std::string &form);
    int status;
    std::string replyStart;
};

class RefusesBody : public GzipBody, public testing::WithParamInterface<RefusedCase>
{
};

TEST_P(RefusesBody, AndStoresNothing)
{
    const RefusedCase &row = GetParam();
    const std::string boundary = reporterBoundary();
    const std::string form = reporterBody(boundary, ordinaryFields, "upload_file_minidump",
                                          "/tmp/a.dmp", randomBytes(200'000, "--"));
    const httplib::Result result = post(row.body(gzipped(form), form), row.codings, boundary);
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, row.status);
    EXPECT_EQ(result->body.rfind(row.replyStart, 0), 0u) << result->body;
    EXPECT_EQ(result->get_header_value("Accept-Encoding"), row.status == 415 ? "gzip" : "");
    EXPECT_NE(logLineContaining("refused " + std::to_string(row.status) + " \"POST\""), "");
    EXPECT_EQ(treeBelow(storage_), std::vector<std::string>{});
}

std::string asIs(const std::string &stream, const std::string &)
{
    return stream;
}

std::string flipped(std::string stream, std::size_t fromEnd)
{
    stream[stream.size() - fromEnd] ^= 0x01;
    return stream;
}

/// The form as a zlib stream (RFC 1950) of the same deflate data as the gzip stream: another
/// wrapper, which a body sent as gzip must not be taken in.
std::string zlibStream(const std::string &stream, const std::string &form)
{
    // A gzip header of 10 bytes, as one without optional fields is, and a trailer of 8.
    EXPECT_EQ(stream[3], '\0') << "the gzip stream has optional header fields";
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char c : form) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    const std::uint32_t adler = (b << 16) | a;
    std::string wrapped = "\x78\x9c" + stream.substr(10, stream.size() - 18);
    for (const int shift : {24, 16, 8, 0})
        wrapped += static_cast<char>((adler >> shift) & 0xFF);
    return wrapped;
}

std::string plainForm(const std::string &, const std::string &form)
{
    return form;
}

std::string cutShort(const std::string &stream, const std::string &)
{
    return stream.substr(0, stream.size() - 9);
}

std::string middleFlipped(const std::string &stream, const std::string &)
{
    return flipped(stream, stream.size() / 2);
}

std::string checksumFlipped(const std::string &stream, const std::string &)
{
    return flipped(stream, 8);
}

std::string lengthFlipped(const std::string &stream, const std::string &)
{
    return flipped(stream, 4);
}

std::string oneByteAfter(const std::string &stream, const std::string &)
{
    return stream + "x";
}

std::string garbageAfter(const std::string &stream, const std::string &)
{
    return stream + "garbage";
}

const std::string cannotDecode = "The gzip-compressed body cannot be decoded: ";
const std::string otherCoding = "A report body is sent as it is or with Content-Encoding: gzip.";

// The stream as it is under codings the receiver does not take.
RefusedCase sentAs(const char *label, std::vector<std::string> codings)
{
    return {{label}, std::move(codings), asIs, 415, otherCoding};
}

// Sent as gzip, a body that does not decode as gzip.
RefusedCase undecodable(const char *label, decltype(RefusedCase::body) body,
                        const std::string &replyStart)
{
    return {{label}, {"gzip"}, body, 400, replyStart};
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, RefusesBody,
    testing::Values(
        sentAs("deflate",               {"deflate"}),
        sentAs("brotli",                {"br"}),
        sentAs("identityNamed",         {"identity"}),
        sentAs("gzipTwiceInOneList",    {"gzip, gzip"}),
        sentAs("gzipTwiceInTwoHeaders", {"gzip", "gzip"}),
        sentAs("gzipThenDeflate",       {"gzip, deflate"}),
        undecodable("formNotCompressed",     plainForm,       cannotDecode),
        undecodable("streamCutShort",        cutShort,        cannotDecode + "the gzip stream ends early."),
        undecodable("dataChanged",           middleFlipped,   cannotDecode),
        undecodable("checksumChanged",       checksumFlipped, cannotDecode + "incorrect data check."),
        undecodable("lengthChanged",         lengthFlipped,   cannotDecode + "incorrect length check."),
        undecodable("zlibStream",            zlibStream,      cannotDecode),
        // What follows a member is the next one.
        undecodable("bytesAfterTheStream",   oneByteAfter,    cannotDecode + "the gzip stream ends early."),
        undecodable("garbageAfterTheStream", garbageAfter,    cannotDecode + "incorrect header check.")),
    testTable::ByLabel());
// clang-format on

struct LimitCase : testTable::Row
{
    std::size_t dumpSize; ///< of zeros, so that the stream stays far under the limit
    bool stored;
    std::size_t members = 1; ///< of the gzip stream: the limit holds for all of them together
};

class DecodedBodyLimit : public GzipBody, public testing::WithParamInterface<LimitCase>
{
protected:
    static constexpr std::uint64_t limit = 1 << 20;
    void SetUp() override { startServer(withMaxBodySize(limit)); }
};

TEST_P(DecodedBodyLimit, CutsOffWhatDecodesOverIt)
{
    const LimitCase &row = GetParam();
    const std::string boundary = reporterBoundary();
    const std::string form = reporterBody(boundary, ordinaryFields, "upload_file_minidump",
                                          "/tmp/a.dmp", std::string(row.dumpSize, '\0'));
    const std::string stream = gzipped(form, row.members);
    ASSERT_LT(stream.size(), limit / 8);
    const std::uint64_t writtenBefore = bytesWritten();
    const httplib::Result result = post(stream, {"gzip"}, boundary);
    // The decoding stops where the limit is passed, not at the end of the piece that passed it:
    // one piece of a stream of zeros decodes to a thousand times its size, all of which would
    // go to the dump file. What the limit allows and the stream sent stay well under twice it.
    EXPECT_LT(bytesWritten() - writtenBefore, 2 * limit);
    if (row.stored) {
        EXPECT_FALSE(storedId(result).empty());
        return;
    }
    // No answer can be queued while a body is arriving, so the connection just ends.
    EXPECT_FALSE(result);
    EXPECT_NE(logLineContaining("dropped \"POST\" \"/upload.php\" from 127.0.0.1: the decoded "
                                "body grew over 1048576 bytes"),
              "");
    EXPECT_EQ(treeBelow(storage_), std::vector<std::string>{});
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, DecodedBodyLimit,
    testing::Values(
        LimitCase{{"justUnder"},         (1 << 20) - 1024, true},
        LimitCase{{"justOver"},          1 << 20,          false},
        LimitCase{{"hundredTimesOver"},  100 << 20,        false},
        LimitCase{{"overInFourMembers"}, 1 << 20,          false, 4}),
    testTable::ByLabel());
// clang-format on

} // namespace

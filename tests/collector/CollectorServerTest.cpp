// SPDX-License-Identifier: MIT
#include "CollectorServerFixture.h"
#include "CollectorTestSupport.h"
#include "TestTable.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <random>
#include <tuple>

namespace fs = std::filesystem;

namespace {

using CollectorServerTest = CollectorServerFixture;

struct ReportCase : testTable::Row
{
    std::string comments;
    std::string dump;
};

class StoresReport : public CollectorServerFixture, public testing::WithParamInterface<ReportCase>
{
};

TEST_P(StoresReport, KeepsEveryByteOfDumpAndFields)
{
    const ReportCase &row = GetParam();
    const TextFields fields = {{"comments_", row.comments},
                               {"os", "Linux 6.1.0-13-amd64 x86_64"},
                               {"prod", "Mosaique"},
                               {"ver", "7.1.0.42"}};
    const std::string filename = "/tmp/dumps/3f2a-b0c1.dmp";
    const std::string id = storedId(postReport(fields, filename, row.dump));
    ASSERT_FALSE(id.empty());

    const fs::path folder = storage_ / id;
    EXPECT_EQ(treeBelow(storage_), wholeReportIn(id));
    EXPECT_EQ(readFile(folder / "upload_file_minidump.dmp"), row.dump);
    for (const auto &[name, value] : fields)
        EXPECT_EQ(readFile(folder / "fields" / (name + ".txt")), value) << name;

    const nlohmann::json summary = nlohmann::json::parse(readFile(folder / "report.json"));
    EXPECT_EQ(summary["id"], id);
    for (const auto &[name, value] : fields)
        EXPECT_EQ(summary["fields"][name], value) << name;
    EXPECT_EQ(summary["dump"], nlohmann::json({{"file", "upload_file_minidump.dmp"},
                                               {"size", row.dump.size()},
                                               {"clientFilename", filename}}));
    EXPECT_EQ(summary["userAgent"], "CrashReporter/1.0 (Linux)");
    EXPECT_EQ(summary["senderAddress"], "127.0.0.1");
    EXPECT_EQ(summary["otherParts"], nlohmann::json::array());

    EXPECT_NE(logLineContaining("stored " + id + " prod=\"Mosaique\" ver=\"7.1.0.42\" dump=" +
                                std::to_string(row.dump.size()) + " bytes"),
              "");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, StoresReport,
    testing::Values(
        ReportCase{{"emptyCommentsAndDump"}, "\n",                                             ""},
        ReportCase{{"spacesAndLineFeeds"},
                   "  someone@example.com \n First line.\nSecond line  ",
                   std::string("MDMP\0\0\r\n\r\n\0\xff", 10)},
        ReportCase{{"lineEndsAtEdges"},      "\r\n\n",                                         "\r\n"},
        ReportCase{{"nonAsciiComments"},     "j\xc3\xa9r\xc3\xb4me@example.com\n\xe2\x82\xac", std::string(1, '\0')},
        ReportCase{{"delimiterLookAlikes"}, "a\n--", "--\r\n---------------------------\r\n--\r\n-----------------------------"},
        ReportCase{{"largeDump"}, "big\n", randomBytes(3 << 20, "\r\n-----------------------------")}),
    testTable::ByLabel());
// clang-format on

TEST_F(CollectorServerTest, TwoReportsGetTheirOwnFolders)
{
    const std::string first = storedId(postReport(ordinaryFields, "/tmp/a.dmp", "one"));
    const std::string second = storedId(postReport(ordinaryFields, "/tmp/a.dmp", "two"));
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(readFile(storage_ / first / "upload_file_minidump.dmp"), "one");
    EXPECT_EQ(readFile(storage_ / second / "upload_file_minidump.dmp"), "two");
}

TEST_F(CollectorServerTest, AcceptsUploadFromHttpClientLibrary)
{
    const httplib::MultipartFormDataItems items = {
        {"comments_", "me@example.com\nclicked Save", "", ""},
        {"os", "Linux", "", ""},
        {"prod", "Mosaique", "", ""},
        {"ver", "1.0", "", ""},
        {"upload_file_minidump", std::string("\0\1\2", 3), "crash.dmp",
         "application/octet-stream"}};
    const std::string id = storedId(client()->Post("/upload.php", items));
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(readFile(storage_ / id / "upload_file_minidump.dmp"), std::string("\0\1\2", 3));
    EXPECT_EQ(readFile(storage_ / id / "fields" / "comments_.txt"), "me@example.com\nclicked Save");
}

struct HostileNameCase : testTable::Row
{
    std::string filename;
};

class HostileFilename : public CollectorServerFixture,
                        public testing::WithParamInterface<HostileNameCase>
{
};

TEST_P(HostileFilename, NeverBecomesAPath)
{
    const std::string filename = GetParam().filename;
    const std::string id = storedId(postReport(ordinaryFields, filename, "dump"));
    ASSERT_FALSE(id.empty());
    std::vector<std::string> expected = wholeReportIn("reports/" + id);
    expected.insert(expected.begin(), "reports");
    EXPECT_EQ(treeBelow(fs::path(temporary_.path())), expected);
    EXPECT_EQ(readFile(storage_ / id / "upload_file_minidump.dmp"), "dump");
    const nlohmann::json summary = nlohmann::json::parse(readFile(storage_ / id / "report.json"));
    EXPECT_EQ(summary["dump"]["clientFilename"], filename);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, HostileFilename,
    testing::Values(
        HostileNameCase{{"parentFolders"},     "../../etc/passwd"},
        HostileNameCase{{"absolute"},          "/etc/passwd"},
        HostileNameCase{{"dotDot"},            ".."},
        HostileNameCase{{"quotes"},            "a\"b\"c.dmp"},
        HostileNameCase{{"quoteAndSemicolon"}, "crashes/a\"; b.dmp"},
        HostileNameCase{{"windowsPath"},       "C:\\Users\\x\\..\\a.dmp"},
        HostileNameCase{{"empty"},             ""}),
    testTable::ByLabel());
// clang-format on

// A host's annotations and attachments: text parts of other names stay in the summary, file
// parts are stored whole under numbers, their names never becoming paths.
TEST_F(CollectorServerTest, UnknownPartsStayInTheSummaryAndFilesUnderNumbers)
{
    const std::string boundary = reporterBoundary();
    const std::string tail = "--" + boundary + "--\r\n";
    const std::string log = std::string("12:00 export\r\n\0\xff", 16);
    std::string body;
    for (const auto &[name, filename, bytes] :
         {std::tuple<std::string, std::string, std::string>{"../other_file", "../x.dmp", "ignored"},
          {"attachment_host.log", "/home/jane/host.log", log},
          {"upload_file_minidump", "/tmp/a.dmp", "dump"}}) {
        const TextFields fields =
            body.empty() ? TextFields{{"../../escape", "text\nvalue"}, {"prod", "Mosaique"}}
                         : TextFields{};
        body += reporterBody(boundary, fields, name, filename, bytes);
        body.resize(body.size() - tail.size());
    }
    body += tail;

    const std::string id = storedId(postRaw(body, multipartType(boundary)));
    ASSERT_FALSE(id.empty());
    const std::string folder = "reports/" + id;
    EXPECT_EQ(treeBelow(fs::path(temporary_.path())),
              (std::vector<std::string>{
                  "reports", folder, folder + "/attachments", folder + "/attachments/1.bin",
                  folder + "/attachments/2.bin", folder + "/fields", folder + "/fields/prod.txt",
                  folder + "/report.json", folder + "/upload_file_minidump.dmp"}));
    EXPECT_EQ(readFile(storage_ / id / "attachments" / "1.bin"), "ignored");
    EXPECT_EQ(readFile(storage_ / id / "attachments" / "2.bin"), log);
    const nlohmann::json summary = nlohmann::json::parse(readFile(storage_ / id / "report.json"));
    EXPECT_EQ(
        summary["otherParts"],
        nlohmann::json::parse(R"([{"name": "../../escape", "value": "text\nvalue", "size": 10},
                  {"name": "../other_file", "clientFilename": "../x.dmp", "size": 7,
                   "file": "attachments/1.bin"},
                  {"name": "attachment_host.log", "clientFilename": "/home/jane/host.log",
                   "size": 16, "file": "attachments/2.bin"}])"));
    EXPECT_EQ(summary["fields"], nlohmann::json({{"prod", "Mosaique"}}));
    EXPECT_NE(logLineContaining("stored " + id + " prod=\"Mosaique\" ver=- dump=4 bytes"), "");
}

struct RefusalCase : testTable::Row
{
    std::string contentType; // "B" stands for the boundary
    std::string body;        // "B" stands for the boundary
    std::string reason;
};

std::string withBoundary(std::string text, const std::string &boundary)
{
    for (std::size_t at = text.find('B'); at != std::string::npos;
         at = text.find('B', at + boundary.size()))
        text.replace(at, 1, boundary);
    return text;
}

class RefusesBadRequest : public CollectorServerFixture,
                          public testing::WithParamInterface<RefusalCase>
{
};

TEST_P(RefusesBadRequest, With400AndStoresNothing)
{
    const RefusalCase &row = GetParam();
    const std::string boundary = reporterBoundary();
    const httplib::Result result =
        postRaw(withBoundary(row.body, boundary), withBoundary(row.contentType, boundary));
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, 400);
    EXPECT_NE(result->body.find(row.reason), std::string::npos) << result->body;
    EXPECT_EQ(result->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_NE(logLineContaining("refused 400 \"POST\" \"/upload.php\" from 127.0.0.1: "), "");
    EXPECT_EQ(treeBelow(storage_), std::vector<std::string>{});
}

const std::string dumpPart =
    "--B\r\nContent-Disposition: form-data; name=\"upload_file_minidump\"; "
    "filename=\"/tmp/a.dmp\"\r\nContent-Type: application/octet-stream\r\n"
    "\r\nMDMP\r\n";
const std::string prodPart = "--B\r\nContent-Disposition: form-data; name=\"prod\"\r\n\r\nP\r\n";
const std::string closing = "--B--\r\n";

// A body sent with the reporter's own content type.
RefusalCase asForm(const char *label, const std::string &body, const char *reason)
{
    return {{label}, "multipart/form-data; boundary=B", body, reason};
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, RefusesBadRequest,
    testing::Values(
        RefusalCase{{"formEncoded"},   "application/x-www-form-urlencoded", "prod=P&ver=1",     "multipart/form-data"},
        RefusalCase{{"noContentType"}, "",                                  dumpPart + closing, "multipart/form-data"},
        RefusalCase{{"noBoundary"},    "multipart/form-data",               dumpPart + closing, "malformed"},
        asForm("noDumpPart",         prodPart + closing,                             "no upload_file_minidump file part"),
        asForm("noClosingDelimiter", prodPart + dumpPart,                            "malformed"),
        asForm("otherBoundary",      withBoundary(dumpPart + closing, "-----other"), "malformed"),
        asForm("twoDumps",           dumpPart + dumpPart + closing,                  "more than one upload_file_minidump part"),
        asForm("fieldTwice",         prodPart + prodPart + dumpPart + closing,       "field prod sent twice")),
    testTable::ByLabel());
// clang-format on

struct RouteCase : testTable::Row
{
    std::string method;
    std::string path;
    int status;
};

class Routes : public CollectorServerFixture, public testing::WithParamInterface<RouteCase>
{
};

TEST_P(Routes, AnswerOnlyPostOnUploadPath)
{
    const RouteCase &row = GetParam();
    const auto http = client();
    httplib::Request request;
    request.method = row.method;
    request.path = row.path;
    const httplib::Result result = http->send(request);
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, row.status);
    EXPECT_FALSE(result->body.empty());
    EXPECT_EQ(result->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    if (row.status == 405) {
        EXPECT_EQ(result->get_header_value("Allow"), "POST");
    }
    EXPECT_NE(
        logLineContaining("refused " + std::to_string(row.status) + " \"" + row.method + "\""), "");
    EXPECT_EQ(treeBelow(storage_), std::vector<std::string>{});
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, Routes,
    testing::Values(
        RouteCase{{"getUpload"},     "GET",  "/upload.php",      405},
        RouteCase{{"getRoot"},       "GET",  "/",                404},
        RouteCase{{"postElsewhere"}, "POST", "/upload",          404},
        RouteCase{{"postLookAlike"}, "POST", "/upload.php/../x", 404}),
    testTable::ByLabel());
// clang-format on

TEST_F(CollectorServerTest, RefusesBodiesOverTheLimit)
{
    startServer(withMaxBodySize(4096));
    const httplib::Result small = postReport(ordinaryFields, "/tmp/a.dmp", std::string(1000, 'x'));
    const std::string id = storedId(small);

    const httplib::Result large = postReport(ordinaryFields, "/tmp/a.dmp", std::string(5000, 'x'));
    ASSERT_TRUE(large) << httplib::to_string(large.error());
    EXPECT_EQ(large->status, 413);
    EXPECT_NE(logLineContaining("refused 413"), "");
    EXPECT_EQ(treeBelow(storage_), wholeReportIn(id));
}

TEST_F(CollectorServerTest, RefusesChunkedBodiesOverTheLimit)
{
    startServer(withMaxBodySize(4096));
    const std::string boundary = reporterBoundary();
    const std::string body = reporterBody(boundary, ordinaryFields, "upload_file_minidump",
                                          "/a.dmp", std::string(8000, 'x'));
    // Without a declared length the client sends the body in chunks.
    const httplib::Result result = client()->Post(
        "/upload.php",
        [&](std::size_t offset, httplib::DataSink &sink) {
            const std::size_t size = std::min<std::size_t>(1000, body.size() - offset);
            sink.write(body.data() + offset, size);
            if (offset + size == body.size())
                sink.done();
            return true;
        },
        multipartType(boundary).c_str());
    // No answer can be queued while a body is arriving, so the connection just ends.
    EXPECT_FALSE(result);
    EXPECT_NE(logLineContaining("dropped \"POST\" \"/upload.php\" from 127.0.0.1: the body grew "
                                "over 4096 bytes"),
              "");
    EXPECT_EQ(treeBelow(storage_), std::vector<std::string>{});
}

TEST_F(CollectorServerTest, Answers500WhenTheStorageFolderIsGone)
{
    fs::remove_all(storage_);
    std::ofstream(storage_) << "not a folder";
    const httplib::Result result = postReport(ordinaryFields, "/a.dmp", "dump");
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, 500);
    EXPECT_EQ(result->body.rfind("The report could not be stored: ", 0), 0u) << result->body;
    EXPECT_NE(logLineContaining("refused 500 \"POST\""), "");
}

TEST_F(CollectorServerTest, StopsAndStartsAgainOnAnotherInstance)
{
    const int firstPort = server_->port();
    EXPECT_EQ(server_->uploadUrl(),
              "http://127.0.0.1:" + std::to_string(firstPort) + "/upload.php");
    EXPECT_EQ(server_->storageDir(), fs::absolute(storage_).lexically_normal());
    server_->stop();
    EXPECT_FALSE(server_->isServing());
    server_->stop();
    std::string error;
    EXPECT_FALSE(server_->start(0, &error));
    EXPECT_FALSE(error.empty());
    startServer(withMaxBodySize(4096));
    EXPECT_FALSE(storedId(postReport(ordinaryFields, "/a.dmp", "d")).empty());
}

} // namespace

#include "CollectorServer.h"
#include "CollectorTestSupport.h"
#include "JsonText.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Every entry of a whole report stored in folder, as paths that start with folder.
std::vector<std::string> wholeReportIn(const std::string &folder)
{
    std::vector<std::string> entries = {folder};
    for (const char *name : {"fields", "fields/comments_.txt", "fields/os.txt", "fields/prod.txt",
                             "fields/ver.txt", "report.json", "upload_file_minidump.dmp"})
        entries.push_back(folder + "/" + name);
    return entries;
}

const TextFields ordinaryFields = {{"comments_", "someone@example.com\nIt crashed."},
                                   {"os", "Linux 6.1.0 x86_64"},
                                   {"prod", "Mosaique"},
                                   {"ver", "7.1.0.42"}};

// The server on a free port with its storage in a temporary folder and its log collected.
class CollectorServerTest : public testing::Test
{
protected:
    void SetUp() override { startServer(std::uint64_t{1} << 30); }

    void startServer(std::uint64_t maxBodySize)
    {
        server_.reset();
        CollectorServer::Settings settings;
        settings.storageDir = storage_;
        settings.maxBodySize = maxBodySize;
        settings.log = [this](const std::string &line) {
            const std::lock_guard<std::mutex> lock(logMutex_);
            log_.push_back(line);
            logChanged_.notify_all();
        };
        server_ = std::make_unique<CollectorServer>(settings);
        std::string error;
        ASSERT_TRUE(server_->start(0, &error)) << error;
        ASSERT_GT(server_->port(), 0);
    }

    std::unique_ptr<httplib::Client> client() const
    {
        auto http = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
        http->set_connection_timeout(5);
        http->set_read_timeout(20);
        http->set_write_timeout(20);
        return http;
    }

    httplib::Result postRaw(const std::string &body, const std::string &contentType,
                            const std::string &path = "/upload.php") const
    {
        const httplib::Headers headers = {{"User-Agent", "CrashReporter/1.0 (Linux)"}};
        return client()->Post(path.c_str(), headers, body, contentType.c_str());
    }

    httplib::Result postReport(const TextFields &fields, const std::string &filename,
                               const std::string &dump) const
    {
        const std::string boundary = reporterBoundary();
        return postRaw(reporterBody(boundary, fields, "upload_file_minidump", filename, dump),
                       multipartType(boundary));
    }

    // Refusals are logged just after the answer went out, so wait a little for them.
    std::string logLineContaining(const std::string &text)
    {
        std::unique_lock<std::mutex> lock(logMutex_);
        std::string found;
        logChanged_.wait_for(lock, std::chrono::seconds(5), [&] {
            for (const std::string &line : log_) {
                if (line.find(text) != std::string::npos)
                    found = line;
            }
            return !found.empty();
        });
        return found;
    }

    TemporaryDirectory temporary_;
    const fs::path storage_ = fs::path(temporary_.path()) / "reports";
    std::unique_ptr<CollectorServer> server_;
    std::mutex logMutex_;
    std::condition_variable logChanged_;
    std::vector<std::string> log_;
};

// Checks a 200 answer and returns the identifier it names.
std::string storedId(const httplib::Result &result)
{
    if (!result) {
        ADD_FAILURE() << "no answer: " << httplib::to_string(result.error());
        return {};
    }
    EXPECT_EQ(result->status, 200) << result->body;
    const std::string id = idInReply(result->body);
    EXPECT_FALSE(id.empty()) << result->body;
    return id;
}

std::string randomBytes(std::size_t size, const std::string &sprinkle)
{
    std::mt19937 generator(7);
    std::string bytes(size, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(generator());
    // Plant look-alikes of the delimiter throughout, also across any read-buffer edge.
    for (std::size_t at = 0; at + sprinkle.size() < size; at += 4093)
        bytes.replace(at, sprinkle.size(), sprinkle);
    return bytes;
}

struct ReportCase
{
    const char *label;
    std::string comments;
    std::string dump;
};

class StoresReport : public CollectorServerTest, public testing::WithParamInterface<ReportCase>
{
};

TEST_P(StoresReport, keepsEveryByteOfDumpAndFields)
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

    const std::string summary = readFile(folder / "report.json");
    EXPECT_NE(summary.find("\"comments_\": " + jsonQuoted(row.comments)), std::string::npos)
        << summary;
    EXPECT_NE(summary.find("\"size\": " + std::to_string(row.dump.size())), std::string::npos);
    EXPECT_NE(summary.find("\"clientFilename\": " + jsonQuoted(filename)), std::string::npos);
    EXPECT_NE(summary.find("\"userAgent\": \"CrashReporter/1.0 (Linux)\""), std::string::npos);

    EXPECT_NE(logLineContaining("stored " + id + " prod=\"Mosaique\" ver=\"7.1.0.42\" dump=" +
                                std::to_string(row.dump.size()) + " bytes"),
              "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoresReport,
    testing::Values(
        ReportCase{"emptyCommentsAndDump", "\n", ""},
        ReportCase{"spacesAndLineFeeds", "  someone@example.com \n First line.\nSecond line  ",
                   std::string("MDMP\0\0\r\n\r\n\0\xff", 10)},
        ReportCase{"lineEndsAtEdges", "\r\n\n", "\r\n"},
        ReportCase{"nonAsciiComments", "j\xc3\xa9r\xc3\xb4me@example.com\n\xe2\x82\xac",
                   std::string(1, '\0')},
        ReportCase{"delimiterLookAlikes", "a\n--",
                   "--\r\n---------------------------\r\n--\r\n-----------------------------"},
        ReportCase{"largeDump", "big\n",
                   randomBytes(3 << 20, "\r\n-----------------------------")}),
    [](const testing::TestParamInfo<ReportCase> &info) { return info.param.label; });

TEST_F(CollectorServerTest, twoReportsGetTheirOwnFolders)
{
    const std::string first = storedId(postReport(ordinaryFields, "/tmp/a.dmp", "one"));
    const std::string second = storedId(postReport(ordinaryFields, "/tmp/a.dmp", "two"));
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(readFile(storage_ / first / "upload_file_minidump.dmp"), "one");
    EXPECT_EQ(readFile(storage_ / second / "upload_file_minidump.dmp"), "two");
}

TEST_F(CollectorServerTest, acceptsUploadFromHttpClientLibrary)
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

struct HostileNameCase
{
    const char *label;
    std::string filename;
};

class HostileFilename : public CollectorServerTest,
                        public testing::WithParamInterface<HostileNameCase>
{
};

TEST_P(HostileFilename, neverBecomesAPath)
{
    const std::string filename = GetParam().filename;
    const std::string id = storedId(postReport(ordinaryFields, filename, "dump"));
    ASSERT_FALSE(id.empty());
    std::vector<std::string> expected = wholeReportIn("reports/" + id);
    expected.insert(expected.begin(), "reports");
    EXPECT_EQ(treeBelow(fs::path(temporary_.path())), expected);
    EXPECT_EQ(readFile(storage_ / id / "upload_file_minidump.dmp"), "dump");
    const std::string summary = readFile(storage_ / id / "report.json");
    EXPECT_NE(summary.find("\"clientFilename\": " + jsonQuoted(filename)), std::string::npos)
        << summary;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileFilename,
                         testing::Values(HostileNameCase{"parentFolders", "../../etc/passwd"},
                                         HostileNameCase{"absolute", "/etc/passwd"},
                                         HostileNameCase{"dotDot", ".."},
                                         HostileNameCase{"quotes", "a\"b\"c.dmp"},
                                         HostileNameCase{"windowsPath", "C:\\Users\\x\\..\\a.dmp"},
                                         HostileNameCase{"empty", ""}),
                         [](const testing::TestParamInfo<HostileNameCase> &info) {
                             return info.param.label;
                         });

TEST_F(CollectorServerTest, unknownPartsStayInTheSummary)
{
    const std::string boundary = reporterBoundary();
    const TextFields fields = {{"../../escape", "text\nvalue"}, {"prod", "Mosaique"}};
    std::string body = reporterBody(boundary, fields, "../other_file", "../x.dmp", "ignored");
    const std::string tail = "--" + boundary + "--\r\n";
    body.resize(body.size() - tail.size());
    body += reporterBody(boundary, {}, "upload_file_minidump", "/tmp/a.dmp", "dump");

    const std::string id = storedId(postRaw(body, multipartType(boundary)));
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(treeBelow(fs::path(temporary_.path())),
              (std::vector<std::string>{"reports", "reports/" + id, "reports/" + id + "/fields",
                                        "reports/" + id + "/fields/prod.txt",
                                        "reports/" + id + "/report.json",
                                        "reports/" + id + "/upload_file_minidump.dmp"}));
    const std::string summary = readFile(storage_ / id / "report.json");
    EXPECT_NE(
        summary.find("{\"name\": \"../../escape\", \"value\": \"text\\nvalue\", \"size\": 10}"),
        std::string::npos)
        << summary;
    EXPECT_NE(summary.find("{\"name\": \"../other_file\", \"clientFilename\": \"../x.dmp\", "
                           "\"size\": 7}"),
              std::string::npos)
        << summary;
    EXPECT_NE(logLineContaining("stored " + id + " prod=\"Mosaique\" ver=- dump=4 bytes"), "");
}

struct RefusalCase
{
    const char *label;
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

class RefusesBadRequest : public CollectorServerTest,
                          public testing::WithParamInterface<RefusalCase>
{
};

TEST_P(RefusesBadRequest, with400AndStoresNothing)
{
    const RefusalCase &row = GetParam();
    const std::string boundary = reporterBoundary();
    const httplib::Result result =
        postRaw(withBoundary(row.body, boundary), withBoundary(row.contentType, boundary));
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, 400);
    EXPECT_NE(result->body.find(row.reason), std::string::npos) << result->body;
    EXPECT_EQ(result->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_NE(logLineContaining("refused 400 POST \"/upload.php\" from 127.0.0.1: "), "");
    EXPECT_EQ(treeBelow(storage_), std::vector<std::string>{});
}

const std::string dumpPart =
    "--B\r\nContent-Disposition: form-data; name=\"upload_file_minidump\"; "
    "filename=\"/tmp/a.dmp\"\r\nContent-Type: application/octet-stream\r\n"
    "\r\nMDMP\r\n";
const std::string prodPart = "--B\r\nContent-Disposition: form-data; name=\"prod\"\r\n\r\nP\r\n";
const std::string closing = "--B--\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusesBadRequest,
    testing::Values(
        RefusalCase{"formEncoded", "application/x-www-form-urlencoded", "prod=P&ver=1",
                    "multipart/form-data"},
        RefusalCase{"noContentType", "", dumpPart + closing, "multipart/form-data"},
        RefusalCase{"noBoundary", "multipart/form-data", dumpPart + closing, "malformed"},
        RefusalCase{"noDumpPart", "multipart/form-data; boundary=B", prodPart + closing,
                    "no upload_file_minidump file part"},
        RefusalCase{"noClosingDelimiter", "multipart/form-data; boundary=B", prodPart + dumpPart,
                    "malformed"},
        RefusalCase{"otherBoundary", "multipart/form-data; boundary=B",
                    withBoundary(dumpPart + closing, "-----other"), "malformed"},
        RefusalCase{"twoDumps", "multipart/form-data; boundary=B", dumpPart + dumpPart + closing,
                    "more than one upload_file_minidump part"},
        RefusalCase{"fieldTwice", "multipart/form-data; boundary=B",
                    prodPart + prodPart + dumpPart + closing, "field prod sent twice"}),
    [](const testing::TestParamInfo<RefusalCase> &info) { return info.param.label; });

struct RouteCase
{
    const char *label;
    std::string method;
    std::string path;
    int status;
};

class Routes : public CollectorServerTest, public testing::WithParamInterface<RouteCase>
{
};

TEST_P(Routes, answerOnlyPostOnUploadPath)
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
    EXPECT_NE(logLineContaining("refused " + std::to_string(row.status) + " " + row.method), "");
    EXPECT_EQ(treeBelow(storage_), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Routes,
    testing::Values(RouteCase{"getUpload", "GET", "/upload.php", 405},
                    RouteCase{"putUpload", "PUT", "/upload.php", 405},
                    RouteCase{"deleteUpload", "DELETE", "/upload.php", 405},
                    RouteCase{"getRoot", "GET", "/", 404},
                    RouteCase{"postElsewhere", "POST", "/upload", 404},
                    RouteCase{"postLookAlike", "POST", "/upload.php/../x", 404}),
    [](const testing::TestParamInfo<RouteCase> &info) { return info.param.label; });

TEST_F(CollectorServerTest, refusesBodiesOverTheLimit)
{
    startServer(4096);
    const httplib::Result small = postReport(ordinaryFields, "/tmp/a.dmp", std::string(1000, 'x'));
    const std::string id = storedId(small);

    const httplib::Result large = postReport(ordinaryFields, "/tmp/a.dmp", std::string(5000, 'x'));
    ASSERT_TRUE(large) << httplib::to_string(large.error());
    EXPECT_EQ(large->status, 413);
    EXPECT_NE(logLineContaining("refused 413"), "");
    EXPECT_EQ(treeBelow(storage_), wholeReportIn(id));
}

TEST_F(CollectorServerTest, refusesChunkedBodiesOverTheLimit)
{
    startServer(4096);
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
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, 413);
    EXPECT_EQ(treeBelow(storage_), std::vector<std::string>{});
}

TEST_F(CollectorServerTest, answers500WhenTheStorageFolderIsGone)
{
    fs::remove_all(storage_);
    std::ofstream(storage_) << "not a folder";
    const httplib::Result result = postReport(ordinaryFields, "/a.dmp", "dump");
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, 500);
    EXPECT_EQ(result->body.rfind("The report could not be stored: ", 0), 0u) << result->body;
    EXPECT_NE(logLineContaining("refused 500 POST"), "");
}

TEST_F(CollectorServerTest, stopsAndStartsAgainOnAnotherInstance)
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
    startServer(4096);
    EXPECT_FALSE(storedId(postReport(ordinaryFields, "/a.dmp", "d")).empty());
}

} // namespace

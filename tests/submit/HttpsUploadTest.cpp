// SPDX-License-Identifier: MIT
// The upload checked by an independent HTTP and multipart parser (cpp-httplib), plain and TLS.
#include "ConnectProxy.h"
#include "FormUpload.h"
#include "HttplibTestServer.h"
#include "LocalNetwork.h"
#include "ScriptedHttpServer.h"
#include "TestFiles.h"
#include "TestTable.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

namespace {

/// What the parser made of the last request.
struct ParsedUpload
{
    // The handler fills this struct on a server thread while the test reads it on its own, so both
    // sides hold the mutex around the other fields.
    std::mutex mutex;
    httplib::MultipartFormDataMap parts;
    std::string userAgent;
    bool multipart = false;
};

// The handler keeps a reference to parsed, so parsed has to outlive the server. The tests get this
// by declaring it first, as locals are destroyed in reverse order.
std::function<void(httplib::Server &)> acceptingUploads(ParsedUpload &parsed)
{
    return [&parsed](httplib::Server &server) {
        server.Post("/upload.php",
                    [&parsed](const httplib::Request &request, httplib::Response &response) {
                        const std::lock_guard<std::mutex> lock(parsed.mutex);
                        parsed.parts = request.files;
                        parsed.userAgent = request.get_header_value("User-Agent");
                        parsed.multipart = request.is_multipart_form_data();
                        response.set_content("Stored as #17", "text/plain");
                    });
    };
}

// SetUp writes the dump and points the form at it, a test uploads it, and expectParsedReport
// compares what the server parsed with the same members. A test that changes dump must write the
// file again, or the two no longer agree.
class ReportUpload : public testing::Test
{
protected:
    void SetUp() override
    {
        // The explicit length 9 keeps the NUL, at which a plain literal would end. The content
        // opens and closes with CR LF and two hyphens, the start of a part delimiter, so a parser
        // or encoder that looks for less than the whole boundary would cut the file: 9 + 65536 + 6
        // = 65551 bytes must arrive.
        dump = std::string("MDMP\0\r\n--", 9) + std::string(64 * 1024, '\xA5') + "\r\n--\r\n";
        writeFile(dir.file("crash.dmp"), dump);
        files = {{u"upload_file_minidump", u16(dir.file("crash.dmp"))}};
    }

    // The ASSERT checks return from this helper only, so a test goes on after a failure here. The
    // lock is held to the end, since the server may still be running.
    void expectParsedReport(ParsedUpload &parsed)
    {
        const std::lock_guard<std::mutex> lock(parsed.mutex);
        EXPECT_TRUE(parsed.multipart);
        EXPECT_EQ(parsed.userAgent, "CrashReporter/1.0 (Linux)");
        // Four text fields and one file. A part forged by the file's content would make it six.
        ASSERT_EQ(parsed.parts.size(), 5u);
        const std::pair<const char *, std::string> expectedText[] = {
            {"comments_", "me@example.com\nIt crashed \xE2\x80\x94 twice."},
            {"os", "Linux 6.1"},
            {"prod", "Demo"},
            {"ver", "2.0.1"}};
        for (const auto &[name, value] : expectedText) {
            ASSERT_EQ(parsed.parts.count(name), 1u) << name;
            const auto &part = parsed.parts.find(name)->second;
            EXPECT_EQ(part.content, value) << name;
            // An empty file name is what tells a text field from a file part once parsed.
            EXPECT_TRUE(part.filename.empty()) << name;
        }
        const auto &file = parsed.parts.find("upload_file_minidump")->second;
        // The name sent is the whole path from the form, not just its last component.
        EXPECT_EQ(file.filename, dir.file("crash.dmp"));
        EXPECT_EQ(file.content_type, "application/octet-stream");
        EXPECT_EQ(file.content, dump);
    }

    TemporaryDirectory dir;
    std::string dump;
    const FormMap text{{u"comments_", u"me@example.com\nIt crashed \u2014 twice."},
                       {u"os", u"Linux 6.1"},
                       {u"prod", u"Demo"},
                       {u"ver", u"2.0.1"}};
    FormMap files;
};

TEST_F(ReportUpload, ParserSeesEveryFieldAndTheWholeFile)
{
    ParsedUpload parsed;
    HttplibTestServer server(acceptingUploads(parsed));
    std::u16string reply;
    int status = 0;
    ASSERT_TRUE(FormUpload::postForm(u16(server.url("/upload.php")), text, files, &reply, &status));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(reply, u"Stored as #17");
    expectParsedReport(parsed);
}

TEST_F(ReportUpload, BoundaryInsideTheFileIsRedrawnAndTheParserStillAgrees)
{
    // The same seed is set twice: once to learn which boundary comes first, and again so that the
    // upload draws that one first and has to find it in the file.
    std::srand(17);
    const std::string first = FormUpload::toUtf8Bytes(FormUpload::newBoundary());
    std::srand(17);
    // Under the first boundary these bytes would end the file early and start a second "os" part
    // with the value "forged". The count of five parts, the single "os" and the comparison with
    // dump would each notice.
    dump += "\r\n--" + first + "\r\nContent-Disposition: form-data; name=\"os\"\r\n\r\nforged\r\n";
    writeFile(dir.file("crash.dmp"), dump);
    ParsedUpload parsed;
    HttplibTestServer server(acceptingUploads(parsed));
    ASSERT_TRUE(FormUpload::postForm(u16(server.url("/upload.php")), text, files));
    expectParsedReport(parsed);
}

class HttpsUpload : public ReportUpload
{
protected:
    void SetUp() override
    {
        // The base class writes the dump and fills the form first. The certificates then go into
        // the same temporary directory.
        ReportUpload::SetUp();
        certificates = TestCertificates::generate(dir.path());
    }

    TestCertificates certificates;
};

TEST_F(HttpsUpload, TrustedCertificateSucceeds)
{
    ParsedUpload parsed;
    HttplibTestServer server(acceptingUploads(parsed), &certificates);
    TransferOptions trusting;
    // The generated authority is named for this one transfer. Without it the same upload fails as
    // Tls, as the next test shows.
    trusting.caFile = certificates.caFile;
    std::u16string reply;
    int status = 0;
    ASSERT_TRUE(FormUpload::postForm(u16(server.url("/upload.php")), text, files, &reply, &status,
                                     trusting));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(reply, u"Stored as #17");
    expectParsedReport(parsed);
}

TEST_F(HttpsUpload, UntrustedCertificateFailsWithoutStatus)
{
    ParsedUpload parsed;
    HttplibTestServer server(acceptingUploads(parsed), &certificates);
    // Both start with values that the call would not produce, so the checks below tell "left
    // alone" (reply) from "set to 0" (status).
    std::u16string reply = u"kept";
    int status = -1;
    UploadFailure failure;
    EXPECT_FALSE(FormUpload::postForm(u16(server.url("/upload.php")), text, files, &reply, &status,
                                      {}, &failure));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(reply, u"kept");
    EXPECT_EQ(failure.kind, FailureKind::Tls) << describeFailure(failure);
    // The server is still up, so the lock is needed here too. No parts means that the form never
    // reached the handler.
    const std::lock_guard<std::mutex> lock(parsed.mutex);
    EXPECT_TRUE(parsed.parts.empty());
}

TEST_F(HttpsUpload, PlainHttpToTheTlsPortFails)
{
    ParsedUpload parsed;
    HttplibTestServer server(acceptingUploads(parsed), &certificates);
    TransferOptions quick;
    // Caps the wait at two seconds should the TLS side leave the plain request unanswered.
    quick.stallTimeoutSeconds = 2;
    int status = -1;
    // Put together by hand so that the scheme is http although the server at this port speaks TLS.
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/upload.php";
    EXPECT_FALSE(FormUpload::postForm(u16(url), text, files, nullptr, &status, quick));
    EXPECT_EQ(status, 0);
}

struct ProxyCase : testTable::Row
{
    std::string refusal; ///< the proxy's answer to CONNECT; empty: it opens the tunnel
    // Matters only in rows whose tunnel opens. The refusal rows hold 200 here, which must not show
    // up in status.
    int serverStatus;    ///< what the server answers the upload with
    bool succeeds;
    int status; ///< the status the caller is told: the server's, never the proxy's
    FailureKind kind;
    int failureStatus; ///< the status the failure names
};

/// An upload through a proxy taken from the proxy variables, as from the system's settings;
/// the variables are cleared after each row.
template <typename Upload, typename Case>
class Proxied : public Upload, public testing::WithParamInterface<Case>
{
protected:
    // Runs after a failed assertion as well, so a proxy set by one row cannot leak into the next
    // test.
    void TearDown() override { bypassProxies(); }
};

/// HTTPS through a CONNECT proxy.
using ThroughProxy = Proxied<HttpsUpload, ProxyCase>;

TEST_P(ThroughProxy, StatusIsTheServersAndARefusalIsTheProxys)
{
    const ProxyCase &row = GetParam();
    HttplibTestServer server(
        [&row](httplib::Server &routes) {
            // Holding row by reference is fine here, because the parameter lives as long as the
            // test that runs the server.
            routes.Post("/upload.php", [&row](const httplib::Request &, httplib::Response &answer) {
                answer.status = row.serverStatus;
                answer.set_content("page of " + std::to_string(row.serverStatus), "text/plain");
            });
        },
        &certificates);
    ConnectProxy proxy(row.refusal);
    // The proxy has to be set before postForm, which gets no proxy through its arguments.
    useProxy(proxy.url());
    TransferOptions trusting;
    trusting.caFile = certificates.caFile;
    std::u16string reply = u"kept";
    int status = -1;
    UploadFailure failure;
    EXPECT_EQ(FormUpload::postForm(u16(server.url("/upload.php")), text, files, &reply, &status,
                                   trusting, &failure),
              row.succeeds)
        << describeFailure(failure);
    // With a 407 from the proxy, status is 0 because no server answered, while failure.status is
    // 407. With a 404 from the server both are 404.
    EXPECT_EQ(status, row.status);
    // The server sends a page with its 404 and 500 too, but a failed upload leaves the caller's
    // reply as it was.
    EXPECT_EQ(reply, row.succeeds ? u"page of 200" : u"kept");
    EXPECT_EQ(failure.kind, row.kind) << describeFailure(failure);
    EXPECT_EQ(failure.status, row.failureStatus);
    const std::vector<std::string> requests = proxy.requests();
    // Exactly one request: a refused CONNECT is not tried again, and an accepted one is not
    // repeated.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")),
              "CONNECT 127.0.0.1:" + std::to_string(server.port()) + " HTTP/1.1");
}

// Content-Length: 0 marks the end of the answer, so the client need not wait for the connection to
// close.
const std::string proxyAuthentication =
    "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"office\"\r\n"
    "Content-Length: 0\r\n\r\n";
const std::string badGateway = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, ThroughProxy,
    testing::Values(
        ProxyCase{"ok",                     "",                  200, true,  200, FailureKind::None,   0},
        ProxyCase{"notFound",               "",                  404, false, 404, FailureKind::Status, 404},
        ProxyCase{"serverError",            "",                  500, false, 500, FailureKind::Status, 500},
        ProxyCase{"proxyWantsCredentials",  proxyAuthentication, 200, false, 0,   FailureKind::Proxy,  407},
        ProxyCase{"proxyCannotReachServer", badGateway,          200, false, 0,   FailureKind::Proxy,  502}),
    testTable::ByLabel());
// clang-format on

struct PlainProxyCase : testTable::Row
{
    std::string answer; ///< what the proxy answers the request it was handed
    int status;         ///< the status the caller is told; 0: the server has not answered
    FailureKind kind;
    int failureStatus; ///< the status the failure names
};

/// Plain HTTP through a proxy: the proxy takes the request itself and answers in the server's
/// place, with no tunnel whose answer would tell the two apart.
using ThroughPlainProxy = Proxied<ReportUpload, PlainProxyCase>;

TEST_P(ThroughPlainProxy, OnlyAProxysOwnRefusalFailsAsProxy)
{
    const PlainProxyCase &row = GetParam();
    // A scripted server plays the proxy, as without a tunnel a proxy just answers an ordinary
    // request.
    ScriptedHttpServer proxy(ScriptedHttpServer::Script(row.answer));
    useProxy(proxy.url(""));
    // The server behind is never reached; its port only names it.
    const std::string serverUrl = "http://127.0.0.1:9/upload.php";
    int status = -1;
    UploadFailure failure;
    EXPECT_FALSE(
        FormUpload::postForm(u16(serverUrl), text, files, nullptr, &status, {}, &failure));
    // For 407 the status is 0, as the server has not spoken. A 502 is passed on as 502, because
    // nothing in the answer shows who sent it.
    EXPECT_EQ(status, row.status);
    EXPECT_EQ(failure.kind, row.kind) << describeFailure(failure);
    EXPECT_EQ(failure.status, row.failureStatus);
    const std::vector<std::string> requests = proxy.requests();
    ASSERT_EQ(requests.size(), 1u);
    // A proxy is sent the full URL in the request line, where a server would get only the path
    // "/upload.php". This shows that the request did go by way of the proxy.
    EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), "POST " + serverUrl + " HTTP/1.1");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, ThroughPlainProxy,
    testing::Values(
        PlainProxyCase{"wantsCredentials",         proxyAuthentication,                           0,   FailureKind::Proxy,  407},
        // No server sends 407, so a proxy that leaves out the challenge is still the one.
        PlainProxyCase{"wantsCredentialsUnmarked", ScriptedHttpServer::reply(407, "who are you"), 0,   FailureKind::Proxy,  407},
        // A proxy's 502 or 504 has no mark a server's lacks: it counts as the server's.
        PlainProxyCase{"cannotReachServer",        badGateway,                                    502, FailureKind::Status, 502},
        PlainProxyCase{"serverTimedOut",           ScriptedHttpServer::reply(504, "timed out"),   504, FailureKind::Status, 504}),
    testTable::ByLabel());
// clang-format on

} // namespace

// SPDX-License-Identifier: MIT
#include "CollectorServerFixture.h"

#include <chrono>

// Runs a CollectorServer inside the test process and offers an ordinary report, the entries it
// should leave on disk, and helpers to post it and read the log. Settings go to startServer, which
// must succeed before client or the post helpers can use the server's port; storedId then takes
// the report's id from the answer. The log callback and the tests share log_ under logMutex_.
const TextFields ordinaryFields = {{"comments_", "someone@example.com\nIt crashed."},
                                   {"os", "Linux 6.1.0 x86_64"},
                                   {"prod", "Mosaique"},
                                   {"ver", "7.1.0.42"}};

// The names under fields must match the keys of ordinaryFields: four texts, with the folder and
// the other entries, make eight.
std::vector<std::string> wholeReportIn(const std::string &folder)
{
    std::vector<std::string> entries = {folder};
    for (const char *name : {"fields", "fields/comments_.txt", "fields/os.txt", "fields/prod.txt",
                             "fields/ver.txt", "report.json", "upload_file_minidump.dmp"})
        entries.push_back(folder + "/" + name);
    return entries;
}

// Failures are recorded without ending the test, and no answer gives an empty id, so callers must
// be ready for one.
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

CollectorServer::Settings CollectorServerFixture::settings()
{
    CollectorServer::Settings settings;
    settings.storageDir = storage_;
    // Captures this, so the fixture's log members must outlive any server using these settings.
    settings.log = [this](const std::string &line) {
        const std::lock_guard<std::mutex> lock(logMutex_);
        log_.push_back(line);
        logChanged_.notify_all();
    };
    return settings;
}

CollectorServer::Settings CollectorServerFixture::withMaxBodySize(std::uint64_t maxBodySize)
{
    CollectorServer::Settings limited = settings();
    limited.maxBodySize = maxBodySize;
    return limited;
}

void CollectorServerFixture::startServer(const CollectorServer::Settings &settings)
{
    // The old server is destroyed before its successor is built, so two never run on the same
    // storage.
    server_.reset();
    server_ = std::make_unique<CollectorServer>(settings);
    std::string error;
    ASSERT_TRUE(server_->start(0, &error)) << error;
    ASSERT_GT(server_->port(), 0);
}

std::unique_ptr<httplib::Client> CollectorServerFixture::client() const
{
    auto http = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    http->set_connection_timeout(5);
    http->set_read_timeout(20);
    http->set_write_timeout(20);
    return http;
}

httplib::Result CollectorServerFixture::postRaw(const std::string &body,
                                                const std::string &contentType,
                                                const std::string &path) const
{
    const httplib::Headers headers = {{"User-Agent", "CrashReporter/1.0 (Linux)"}};
    return client()->Post(path.c_str(), headers, body, contentType.c_str());
}

httplib::Result CollectorServerFixture::postReport(const TextFields &fields,
                                                   const std::string &filename,
                                                   const std::string &dump) const
{
    // The body and the content type must carry the same boundary, or the parts could not be found.
    const std::string boundary = reporterBoundary();
    return postRaw(reporterBody(boundary, fields, "upload_file_minidump", filename, dump),
                   multipartType(boundary));
}

// Lines logged before the call count too. Gives the last match at the moment one is found, or an
// empty string after 5 seconds.
std::string CollectorServerFixture::logLineContaining(const std::string &text)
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

std::vector<std::string> CollectorServerFixture::logLines()
{
    const std::lock_guard<std::mutex> lock(logMutex_);
    return log_;
}

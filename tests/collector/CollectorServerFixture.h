// SPDX-License-Identifier: MIT
#pragma once

#include "CollectorServer.h"
#include "CollectorTestSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/// The text fields of an ordinary report.
extern const TextFields ordinaryFields;

/// Every entry of a whole report stored in folder, as paths that start with folder.
std::vector<std::string> wholeReportIn(const std::string &folder);

/// Checks a 200 answer and returns the identifier it names ("" after a failure).
std::string storedId(const httplib::Result &result);

/// The server on a free port with its storage in a temporary folder and its log collected.
class CollectorServerFixture : public testing::Test
{
protected:
    void SetUp() override { startServer(settings()); }

    /// The default settings with this fixture's storage folder and log.
    CollectorServer::Settings settings();
    /// settings() with another body limit.
    CollectorServer::Settings withMaxBodySize(std::uint64_t maxBodySize);
    /// Replaces the running server with one made from settings.
    void startServer(const CollectorServer::Settings &settings);

    std::unique_ptr<httplib::Client> client() const;
    httplib::Result postRaw(const std::string &body, const std::string &contentType,
                            const std::string &path = "/upload.php") const;
    httplib::Result postReport(const TextFields &fields, const std::string &filename,
                               const std::string &dump) const;

    /// The last log line containing text; refusals are logged just after the answer went
    /// out, so this waits up to 5 s for one. "" when none came.
    std::string logLineContaining(const std::string &text);
    /// Every log line so far.
    std::vector<std::string> logLines();

private:
    // Declared before the server, so that they outlive its threads, which log into them.
    std::mutex logMutex_;
    std::condition_variable logChanged_;
    std::vector<std::string> log_;

protected:
    TemporaryDirectory temporary_;
    const std::filesystem::path storage_ = std::filesystem::path(temporary_.path()) / "reports";
    std::unique_ptr<CollectorServer> server_;
};

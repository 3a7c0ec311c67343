// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <memory>
#include <string>

class CollectorServer;

/// The project's report receiver for an upload test. On Linux it runs in the test, storing in
/// a folder of the test's choice; a Windows test under Wine cannot run it, so there it is the
/// Linux crashcollector that the test's runner started, named by CRASHREPORTER_TEST_RECEIVER
/// (its upload URL) and CRASHREPORTER_TEST_RECEIVER_STORAGE (its storage folder).
class TestReceiver
{
public:
    TestReceiver();
    ~TestReceiver();
    TestReceiver(const TestReceiver &) = delete;
    TestReceiver &operator=(const TestReceiver &) = delete;

    /// Starts serving; on failure returns false and says why in error.
    bool start(const QString &storageDir, std::string *error);
    std::string uploadUrl() const;
    QString storageDir() const;

private:
#ifdef _WIN32
    std::string url_;
    QString storage_;
#else
    std::unique_ptr<CollectorServer> server_;
#endif
};

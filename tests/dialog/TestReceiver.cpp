// SPDX-License-Identifier: MIT
#include "TestReceiver.h"

#ifndef _WIN32
#include <CollectorServer.h>
#endif

// Gives upload tests one receiver over two back ends: on Windows start() looks up one that is
// already running, elsewhere it makes a server inside the test. The accessors read what start()
// stored, so call it first.
TestReceiver::TestReceiver() = default;
TestReceiver::~TestReceiver() = default;

#ifdef _WIN32

bool TestReceiver::start(const QString &, std::string *error)
{
    url_ = qEnvironmentVariable("CRASHREPORTER_TEST_RECEIVER").toStdString();
    storage_ = qEnvironmentVariable("CRASHREPORTER_TEST_RECEIVER_STORAGE");
    // One variable without the other is a failure too.
    if (url_.empty() || storage_.isEmpty()) {
        *error = "CRASHREPORTER_TEST_RECEIVER and CRASHREPORTER_TEST_RECEIVER_STORAGE are not set";
        return false;
    }
    return true;
}

std::string TestReceiver::uploadUrl() const
{
    return url_;
}

QString TestReceiver::storageDir() const
{
    return storage_;
}

#else

bool TestReceiver::start(const QString &storageDir, std::string *error)
{
    CollectorServer::Settings settings;
    settings.storageDir = storageDir.toStdString();
    settings.log = [](const std::string &) {};
    server_ = std::make_unique<CollectorServer>(settings);
    return server_->start(0, error);
}

std::string TestReceiver::uploadUrl() const
{
    // server_ is null until start() has made it, whether or not serving then succeeded.
    return server_->uploadUrl();
}

QString TestReceiver::storageDir() const
{
    return QString::fromStdString(server_->storageDir().string());
}

#endif

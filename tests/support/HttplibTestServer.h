// SPDX-License-Identifier: MIT
#pragma once

#include "TestCertificates.h"

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

/// A cpp-httplib server on 127.0.0.1, plain or with TLS, running on its own thread: an
/// independent HTTP and multipart parser to test a client against. It listens from
/// construction on, so it is ready before the first request; the destructor stops it.
class HttplibTestServer
{
public:
    /// routes registers the handlers (server.Post(...)) before the server starts. With
    /// certificates the server speaks HTTPS only.
    explicit HttplibTestServer(const std::function<void(httplib::Server &)> &routes,
                               const TestCertificates *certificates = nullptr);
    ~HttplibTestServer();
    HttplibTestServer(const HttplibTestServer &) = delete;
    HttplibTestServer &operator=(const HttplibTestServer &) = delete;

    std::uint16_t port() const { return port_; }
    /// "http://127.0.0.1:<port>" (or https) followed by path.
    std::string url(const std::string &path = "/") const;

private:
    std::unique_ptr<httplib::Server> server_;
    std::string scheme_;
    std::uint16_t port_ = 0;
    std::atomic<bool> loopEnded_{false};
    std::thread thread_;
};

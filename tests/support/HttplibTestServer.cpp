// SPDX-License-Identifier: MIT
#include "HttplibTestServer.h"

#include <chrono>
#include <stdexcept>

HttplibTestServer::HttplibTestServer(const std::function<void(httplib::Server &)> &routes,
                                     const TestCertificates *certificates)
    : server_(certificates ? std::make_unique<httplib::SSLServer>(certificates->certFile.c_str(),
                                                                  certificates->keyFile.c_str())
                           : std::make_unique<httplib::Server>()),
      scheme_(certificates ? "https" : "http")
{
    if (!server_->is_valid())
        throw std::runtime_error("HttplibTestServer: cannot load the certificate");
    routes(*server_);
    const int port = server_->bind_to_any_port("127.0.0.1");
    if (port <= 0)
        throw std::runtime_error("HttplibTestServer: cannot listen on 127.0.0.1");
    port_ = static_cast<std::uint16_t>(port);
    // The socket listens already; connections wait in its backlog until the loop runs.
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        loopEnded_ = true;
    });
    // stop() only takes effect once the loop runs, so the destructor must not come earlier.
    while (!server_->is_running() && !loopEnded_)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (loopEnded_) {
        thread_.join();
        throw std::runtime_error("HttplibTestServer: the server loop ended at once");
    }
}

HttplibTestServer::~HttplibTestServer()
{
    server_->stop();
    thread_.join();
}

std::string HttplibTestServer::url(const std::string &path) const
{
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
}

// SPDX-License-Identifier: MIT
#pragma once

#include "Sockets.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/// An HTTP proxy on 127.0.0.1 that opens tunnels with CONNECT, the way a client reaches an
/// HTTPS server through a proxy, made of raw sockets. It tunnels only to ports of 127.0.0.1,
/// relaying bytes both ways until each side has ended. Given a refusal, it answers every
/// CONNECT with those bytes instead and closes. It listens from construction on; the
/// destructor stops it and closes every connection.
class ConnectProxy
{
public:
    explicit ConnectProxy(std::string refusal = {});
    ~ConnectProxy();
    ConnectProxy(const ConnectProxy &) = delete;
    ConnectProxy &operator=(const ConnectProxy &) = delete;

    /// "http://127.0.0.1:<port>", the form the proxy variables take.
    std::string url() const;
    /// The head of each request received so far ("CONNECT 127.0.0.1:443 HTTP/1.1 ..."),
    /// oldest first.
    std::vector<std::string> requests() const;

private:
    void serve();
    void open(testSockets::Socket client);
    void relay(testSockets::Socket from, testSockets::Socket to);

    std::string refusal_;
    testSockets::Socket listener_ = testSockets::noSocket;
    testSockets::Socket wakeRead_ = testSockets::noSocket;
    testSockets::Socket wakeWrite_ = testSockets::noSocket;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<testSockets::Socket> open_; ///< closed by the destructor
    std::vector<std::thread> relays_;
    std::thread thread_;
};

// SPDX-License-Identifier: MIT
#include "ConnectProxy.h"

#include <stdexcept>

using namespace testSockets;

ConnectProxy::ConnectProxy(std::string refusal) : refusal_(std::move(refusal))
{
    listener_ = listenOnLoopback(port_);
    if (listener_ == noSocket || !makeWakePair(wakeRead_, wakeWrite_))
        throw std::runtime_error("ConnectProxy: cannot listen on 127.0.0.1");
    thread_ = std::thread([this] { serve(); });
}

ConnectProxy::~ConnectProxy()
{
    sendAll(wakeWrite_, "s");
    thread_.join();
    for (std::thread &relay : relays_)
        relay.join();
    for (const Socket socket : open_)
        closeSocket(socket);
    closeSocket(listener_);
    closeSocket(wakeRead_);
    closeSocket(wakeWrite_);
}

std::string ConnectProxy::url() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> ConnectProxy::requests() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void ConnectProxy::serve()
{
    while (waitFor(listener_, Direction::Read, wakeRead_, -1) == Readiness::Ready) {
        const Socket client = acceptConnection(listener_);
        if (client != noSocket)
            open(client);
    }
}

void ConnectProxy::open(Socket client)
{
    open_.push_back(client);
    std::string head;
    char chunk[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (waitFor(client, Direction::Read, wakeRead_, -1) != Readiness::Ready)
            return;
        const long n = receiveSome(client, chunk, sizeof chunk);
        if (n <= 0)
            return;
        head.append(chunk, static_cast<std::size_t>(n));
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(head.substr(0, head.find("\r\n\r\n") + 4));
    }
    const std::string prefix = "CONNECT 127.0.0.1:";
    const Socket server =
        head.compare(0, prefix.size(), prefix) == 0 && refusal_.empty()
            ? connectToLoopback(static_cast<std::uint16_t>(std::stoul(head.substr(prefix.size()))))
            : noSocket;
    if (server == noSocket) {
        sendAll(client, refusal_.empty() ? "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n"
                                         : refusal_);
        shutdownSending(client);
        return;
    }
    open_.push_back(server);
    // A client waits for the answer before it sends through the tunnel.
    sendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n");
    relays_.emplace_back([this, client, server] { relay(client, server); });
    relays_.emplace_back([this, client, server] { relay(server, client); });
}

void ConnectProxy::relay(Socket from, Socket to)
{
    char chunk[65536];
    while (waitFor(from, Direction::Read, wakeRead_, -1) == Readiness::Ready) {
        const long n = receiveSome(from, chunk, sizeof chunk);
        if (n <= 0)
            break;
        sendAll(to, std::string(chunk, static_cast<std::size_t>(n)));
    }
    shutdownSending(to);
}

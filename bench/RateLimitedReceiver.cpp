// SPDX-License-Identifier: MIT
#include "RateLimitedReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

std::size_t declaredLength(const std::string &head)
{
    std::string lower(head);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t at = lower.find("\r\ncontent-length:");
    return at == std::string::npos ? 0 : std::strtoull(head.c_str() + at + 17, nullptr, 10);
}

} // namespace

RateLimitedReceiver::RateLimitedReceiver(double bytesPerSecond) : rate_(bytesPerSecond)
{
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int small = 64 * 1024;
    setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    if (bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener_, 1) != 0) {
        std::perror("RateLimitedReceiver: listen");
        std::exit(2);
    }
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

RateLimitedReceiver::~RateLimitedReceiver()
{
    thread_.join();
    close(listener_);
}

std::string RateLimitedReceiver::url() const
{
    return "http://127.0.0.1:" + std::to_string(port_) + "/upload.php";
}

void RateLimitedReceiver::serve()
{
    const int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0)
        return;
    std::string request;
    std::size_t wanted = 0;
    const Clock::time_point start = Clock::now();
    char chunk[16 * 1024];
    for (;;) {
        const ssize_t n = recv(connection, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        request.append(chunk, static_cast<std::size_t>(n));
        const std::size_t headEnd = request.find("\r\n\r\n");
        if (wanted == 0 && headEnd != std::string::npos)
            wanted = headEnd + 4 + declaredLength(request.substr(0, headEnd + 2));
        // The bytes so far may not have come before this moment at the rate.
        std::this_thread::sleep_until(start +
                                      std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(request.size() / rate_)));
        if (wanted != 0 && request.size() >= wanted)
            break;
    }
    read_ = request.size();
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
    close(connection);
}

// SPDX-License-Identifier: MIT
#include "RawConnection.h"

#include "CollectorTestSupport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <regex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// Does not throw on failure: socket_ is left at -1, and callers ask connected() before going on.
RawConnection::RawConnection(int port, const char *source)
{
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port stays 0, so the system picks a free one when a source address is bound.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    const int yes = 1;
    // The steps run left to right and stop at the first failure. bind has to come before connect,
    // which would otherwise choose the source address itself.
    if (socket_ < 0 || setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes) != 0 ||
        (source && (inet_pton(AF_INET, source, &from.sin_addr) != 1 ||
                    bind(socket_, reinterpret_cast<const sockaddr *>(&from), sizeof from) != 0)) ||
        connect(socket_, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        if (socket_ >= 0)
            ::close(socket_);
        // Keeps the destructor from closing the same descriptor again.
        socket_ = -1;
    }
}

RawConnection::~RawConnection()
{
    if (socket_ >= 0)
        ::close(socket_);
}

bool RawConnection::send(const std::string &bytes, std::size_t pieceSize,
                         std::chrono::milliseconds pause)
{
    for (std::size_t at = 0; at < bytes.size();) {
        // No pause before the first piece, so n pieces take n - 1 pauses.
        if (at > 0 && pause.count() > 0)
            std::this_thread::sleep_for(pause);
        // npos is handled apart because at + npos would wrap round. Ten bytes in pieces of 4 end
        // at 4, 8 and 10.
        const std::size_t end =
            std::min(bytes.size(), pieceSize == std::string::npos ? bytes.size() : at + pieceSize);
        // The system may take only part of a piece, so the rest is sent from where it stopped,
        // without a pause.
        while (at < end) {
            // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise
            // SIGPIPE and by default end the test process.
            const ssize_t sent = ::send(socket_, bytes.data() + at, end - at, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0)
                return false;
            at += static_cast<std::size_t>(sent);
        }
    }
    return true;
}

// Does one wait and at most one read, so callers loop, checking received_ after each success.
bool RawConnection::readMore(std::chrono::steady_clock::time_point deadline)
{
    // Works from a fixed point in time, so repeated calls share one timeout instead of each
    // starting anew. Less than a millisecond left rounds down to 0 and counts as expired.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd wanted{socket_, POLLIN, 0};
    if (ended_ || left.count() <= 0 || poll(&wanted, 1, static_cast<int>(left.count())) <= 0)
        return false;
    char chunk[65536];
    const ssize_t got = ::recv(socket_, chunk, sizeof chunk, 0);
    // 0 means the server closed the connection in order, a negative result an error such as a
    // reset; ended_ then stops later calls from polling again.
    if (got <= 0) {
        ended_ = true;
        return false;
    }
    received_.append(chunk, static_cast<std::size_t>(got));
    return true;
}

std::optional<RawReply> RawConnection::readReply(std::chrono::milliseconds timeout)
{
    static const std::regex statusLine("HTTP/1\\.1 ([0-9]{3}) [^\r\n]*\r\n");
    static const std::regex contentLength("\r\nContent-Length: *([0-9]+)\r\n", std::regex::icase);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::size_t headEnd = received_.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            RawReply reply;
            // Keeps the CR LF of the last header line, which the contentLength pattern needs to
            // match there.
            reply.head = received_.substr(0, headEnd + 2);
            std::smatch match;
            if (!std::regex_search(reply.head, match, statusLine) || match.position(0) != 0)
                return std::nullopt;
            reply.status = std::stoi(match[1].str());
            const std::size_t length = std::regex_search(reply.head, match, contentLength)
                                           ? std::stoul(match[1].str())
                                           : 0;
            // The 4 is the blank-line mark. With headEnd 40 and a length of 5, the reply is whole
            // at 49 bytes.
            if (received_.size() >= headEnd + 4 + length) {
                reply.body = received_.substr(headEnd + 4, length);
                // Bytes past this reply stay in received_ for the next call, so replies sent back
                // to back are read one at a time.
                received_.erase(0, headEnd + 4 + length);
                return reply;
            }
        }
        if (!readMore(deadline))
            return std::nullopt;
    }
}

bool RawConnection::endsWithoutMore(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Bytes left over from an earlier readReply count as more, so the loop may not run at all.
    while (received_.empty() && readMore(deadline)) {
    }
    return ended_ && received_.empty();
}

std::string uploadHead(const std::string &boundary, const std::string &headerLines)
{
    return "POST /upload.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " +
           multipartType(boundary) + "\r\n" + headerLines + "\r\n";
}

std::string lengthHeader(const std::string &body)
{
    return "Content-Length: " + std::to_string(body.size()) + "\r\n";
}

// Twenty bytes in chunks of 16 give sizes 10 and 4, written in hexadecimal, then the closing 0
// chunk; an empty body gives only that last chunk. chunkSize must be above zero, since the loop
// advances by it.
std::string chunkedBody(const std::string &body, std::size_t chunkSize)
{
    std::string chunked;
    for (std::size_t at = 0; at < body.size(); at += chunkSize) {
        const std::string chunk = body.substr(at, chunkSize);
        char size[24];
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        chunked += size + chunk + "\r\n";
    }
    return chunked + "0\r\n\r\n";
}

/*
 * Carries requests in and replies out over one connected socket, polling before each recv or send
 * so that no wait is open-ended. Incoming bytes pass from the socket into buffer_ through fill,
 * and read hands them on from begin_ up to end_. The read deadline grows with the bytes handed out
 * since beginRequest, so that call must come before the reads of each request. Waiting between
 * requests, writing and draining have time limits of their own.
 */
#include "ConnectionStream.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace {

constexpr std::size_t bufferSize = 64 * 1024;

using sockaddrGetter = int (*)(int, sockaddr *, socklen_t *);

void addressOf(socket_t socket, sockaddrGetter get, std::string &ip, int &port)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // Cleared before the lookup, so a failed call or another address family leaves an empty ip and
    // port 0.
    ip.clear();
    port = 0;
    if (get(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(&address);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        port = ntohs(v4->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&address);
        inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        port = ntohs(v6->sin6_port);
    }
    ip = text;
}

} // namespace

ConnectionStream::ConnectionStream(socket_t socket, ConnectionPacing pacing)
    : socket_(socket), pacing_(pacing), buffer_(bufferSize), requestStart_(Clock::now())
{}

ConnectionStream::Clock::time_point ConnectionStream::deadline() const
{
    // At 16384 bytes per second, 8192 bytes earn 500 ms and 32768 earn 2000 ms; multiplying before
    // dividing keeps such fractions of a second. The test for 0 avoids a division by zero.
    const auto earned = std::chrono::milliseconds(
        pacing_.minBytesPerSecond == 0 ? 0 : requestBytes_ * 1000 / pacing_.minBytesPerSecond);
    return requestStart_ + pacing_.requestTimeout + earned;
}

// True when events (or an error or hang-up) are there before until.
bool ConnectionStream::waitFor(short events, Clock::time_point until) const
{
    // Goes round again after a signal or a poll that ran out, with the time left worked out anew.
    // One poll lasts at most 60 seconds, which keeps the cast to int in range: a wait of 150
    // seconds becomes polls of 60, 60 and about 30.
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left < 0)
            return false;
        pollfd wanted{socket_, events, 0};
        // Rounded up, so that a wait never ends just before until and spins.
        const int ready = poll(&wanted, 1, static_cast<int>(std::min<long long>(left + 1, 60'000)));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// Reads what the socket has into the empty buffer. False at the end of the stream, on an
// error, or when nothing came before until.
bool ConnectionStream::fill(Clock::time_point until)
{
    if (!waitFor(POLLIN, until))
        return false;
    ssize_t got;
    do {
        got = recv(socket_, buffer_.data(), buffer_.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0)
        return false;
    // This overwrites the buffer from its start, so callers come here only once its bytes are used
    // up or given up.
    begin_ = 0;
    end_ = static_cast<std::size_t>(got);
    return true;
}

bool ConnectionStream::waitForRequest()
{
    // The buffer is looked at first because poll sees only the socket: a request already read
    // ahead would otherwise seem not to have come.
    return begin_ < end_ || waitFor(POLLIN, Clock::now() + pacing_.idleTimeout);
}

void ConnectionStream::beginRequest()
{
    requestStart_ = Clock::now();
    // Bytes of this request that are already buffered are not lost to the count, since read adds
    // them when it hands them out.
    requestBytes_ = 0;
    timedOut_ = false;
}

void ConnectionStream::drain(std::chrono::milliseconds linger)
{
    ::shutdown(socket_, SHUT_WR);
    // Fixed once for the whole loop, so a client that keeps sending cannot prolong the linger.
    const auto until = Clock::now() + linger;
    begin_ = end_ = 0;
    while (fill(until))
        begin_ = end_ = 0;
}

bool ConnectionStream::is_readable() const
{
    return begin_ < end_ || waitFor(POLLIN, deadline());
}

bool ConnectionStream::is_writable() const
{
    return waitFor(POLLOUT, Clock::now() + pacing_.requestTimeout);
}

ssize_t ConnectionStream::read(char *ptr, size_t size)
{
    // The deadline matters only when the buffer is empty; buffered bytes are handed out even after
    // it.
    if (begin_ == end_ && !fill(deadline())) {
        // fill returns false alike for a closed connection, an error and a time-out, so the clock
        // decides which to report.
        timedOut_ = Clock::now() >= deadline();
        return -1;
    }
    // May give fewer bytes than asked for; the caller reads again for the rest.
    const std::size_t count = std::min(size, end_ - begin_);
    std::memcpy(ptr, buffer_.data() + begin_, count);
    begin_ += count;
    requestBytes_ += count;
    return static_cast<ssize_t>(count);
}

ssize_t ConnectionStream::write(const char *ptr, size_t size)
{
    std::size_t written = 0;
    while (written < size) {
        // Each round gets a fresh requestTimeout, so the limit is on a stall and not on the whole
        // reply.
        if (!waitFor(POLLOUT, Clock::now() + pacing_.requestTimeout))
            return -1;
        // Without MSG_NOSIGNAL, sending to a connection the peer has closed would raise SIGPIPE,
        // which by default ends the process.
        const ssize_t sent = send(socket_, ptr + written, size - written, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return -1;
        // send may take only part of the data, so the loop goes on from there; success means that
        // all of it was taken.
        written += static_cast<std::size_t>(sent);
    }
    return static_cast<ssize_t>(written);
}

void ConnectionStream::get_remote_ip_and_port(std::string &ip, int &port) const
{
    addressOf(socket_, getpeername, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string &ip, int &port) const
{
    addressOf(socket_, getsockname, ip, port);
}

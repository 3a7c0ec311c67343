// SPDX-License-Identifier: MIT
#include "Sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace testSockets {

Socket listenOnLoopback(std::uint16_t &port, int backlog)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    const int reuse = 1; // a fixed port may still hold connections of an earlier test in TIME_WAIT
    if (listener < 0 ||
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        ::bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(listener, backlog) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (listener >= 0)
            ::close(listener);
        return noSocket;
    }
    port = ntohs(address.sin_port);
    return listener;
}

Socket acceptConnection(Socket listener)
{
    const int connection = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
    return connection < 0 ? noSocket : connection;
}

Socket connectToLoopback(std::uint16_t port)
{
    const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connection >= 0 &&
        ::connect(connection, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
        return connection;
    if (connection >= 0)
        ::close(connection);
    return noSocket;
}

bool makeWakePair(Socket &reading, Socket &writing)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    reading = pair[0];
    writing = pair[1];
    return true;
}

Readiness waitFor(Socket socket, Direction direction, Socket wake, int milliseconds)
{
    const short events = direction == Direction::Read ? POLLIN : POLLOUT;
    // poll() passes over an entry whose descriptor is negative.
    pollfd fds[2] = {{static_cast<int>(socket), events, 0}, {static_cast<int>(wake), POLLIN, 0}};
    int ready = 0;
    while ((ready = ::poll(fds, 2, milliseconds)) < 0) {
    }
    if (fds[1].revents & POLLIN)
        return Readiness::Woken;
    return ready == 0 ? Readiness::TimedOut : Readiness::Ready;
}

long receiveSome(Socket socket, char *buffer, std::size_t size)
{
    return static_cast<long>(::recv(static_cast<int>(socket), buffer, size, 0));
}

void sendAll(Socket socket, const std::string &bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(static_cast<int>(socket), bytes.data() + sent, bytes.size() - sent,
                                 MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

long sendSomeNow(Socket socket, const char *bytes, std::size_t size)
{
    const ssize_t n = ::send(static_cast<int>(socket), bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    return n == 0 ? -1 : static_cast<long>(n);
}

void shutdownSending(Socket socket)
{
    ::shutdown(static_cast<int>(socket), SHUT_WR);
}

void closeSocket(Socket socket)
{
    ::close(static_cast<int>(socket));
}

void resetConnection(Socket socket)
{
    const linger abort{1, 0};
    ::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    closeSocket(socket);
}

} // namespace testSockets

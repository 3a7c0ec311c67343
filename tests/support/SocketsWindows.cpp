// SPDX-License-Identifier: MIT
#include "Sockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

namespace testSockets {
namespace {

/// Winsock is started once, on the first socket a test makes, and left running.
bool started()
{
    // The static is initialised on the first call only, even when threads race for it, and its
    // result is kept: after a failed WSAStartup every later call returns false without trying
    // again.
    static const bool ready = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

SOCKET native(Socket socket)
{
    return static_cast<SOCKET>(socket);
}

// Address and port must be in network byte order: port 8080 (0x1F90) is stored as the bytes 1F 90.
sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

} // namespace

// Port 0 lets the system choose a free port. The caller's port is overwritten only on success,
// with the number actually bound.
Socket listenOnLoopback(std::uint16_t &port, int backlog)
{
    if (!started())
        return noSocket;
    // No SO_REUSEADDR: on Windows it would let a second socket take a port in use.
    const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = loopback(port);
    int length = sizeof address;
    // The steps run in this order and stop at the first failure. getsockname comes last and
    // overwrites address, which until then holds the requested port, possibly 0.
    if (listener == INVALID_SOCKET ||
        ::bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(listener, backlog) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (listener != INVALID_SOCKET)
            ::closesocket(listener);
        return noSocket;
    }
    port = ntohs(address.sin_port);
    return static_cast<Socket>(listener);
}

Socket acceptConnection(Socket listener)
{
    const SOCKET connection = ::accept(native(listener), nullptr, nullptr);
    return connection == INVALID_SOCKET ? noSocket : static_cast<Socket>(connection);
}

// Blocks until the connection is made or refused; a socket that could not connect is closed here,
// so the caller owns one only on success.
Socket connectToLoopback(std::uint16_t port)
{
    if (!started())
        return noSocket;
    const SOCKET connection = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = loopback(port);
    if (connection != INVALID_SOCKET &&
        ::connect(connection, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
        return static_cast<Socket>(connection);
    if (connection != INVALID_SOCKET)
        ::closesocket(connection);
    return noSocket;
}

bool makeWakePair(Socket &reading, Socket &writing)
{
    // Winsock has no socketpair: a loopback connection serves.
    std::uint16_t port = 0;
    const Socket listener = listenOnLoopback(port);
    if (listener == noSocket)
        return false;
    // One thread can connect first and accept afterwards, because the system completes the
    // connection in the listener's queue. Accepting first would block for ever.
    const Socket out = connectToLoopback(port);
    const Socket in = out != noSocket ? acceptConnection(listener) : noSocket;
    // The accepted connection does not depend on the listener, which is therefore closed on
    // success and failure alike.
    closeSocket(listener);
    if (in == noSocket) {
        if (out != noSocket)
            closeSocket(out);
        return false;
    }
    reading = in;
    writing = out;
    return true;
}

// The wake socket sits in the first slot, so it can be polled alone when there is no other socket,
// and it wins when both are ready. An error or hang-up on socket counts as Ready too; the next
// receive or send then reports it.
Readiness waitFor(Socket socket, Direction direction, Socket wake, int milliseconds)
{
    const SHORT events = direction == Direction::Read ? POLLRDNORM : POLLWRNORM;
    WSAPOLLFD fds[2] = {{native(wake), POLLRDNORM, 0}, {native(socket), events, 0}};
    const ULONG count = socket == noSocket ? 1 : 2;
    int ready = 0;
    while ((ready = ::WSAPoll(fds, count, milliseconds)) < 0) {
    }
    if (fds[0].revents & POLLRDNORM)
        return Readiness::Woken;
    return ready == 0 ? Readiness::TimedOut : Readiness::Ready;
}

// Winsock takes the length as an int, so one call is capped at 1 << 30 bytes. The result is 0 once
// the peer has finished sending and negative on an error.
long receiveSome(Socket socket, char *buffer, std::size_t size)
{
    return ::recv(native(socket), buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 30)),
                  0);
}

// A send may take only part of the data: if 4 of 10 bytes go, the next round starts at offset 4
// with 6 left. A failure ends the loop without telling the caller.
void sendAll(Socket socket, const std::string &bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const int n =
            ::send(native(socket), bytes.data() + sent,
                   static_cast<int>(std::min<std::size_t>(bytes.size() - sent, 1 << 30)), 0);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

// Returns the number of bytes taken, 0 when the send buffer has no room, and -1 on other failures.
// The socket is left in blocking mode.
long sendSomeNow(Socket socket, const char *bytes, std::size_t size)
{
    // Winsock's send has no flag for "do not wait", so the socket stops blocking for this call.
    u_long nonBlocking = 1;
    u_long blocking = 0;
    if (::ioctlsocket(native(socket), FIONBIO, &nonBlocking) != 0)
        return -1;
    const int n =
        ::send(native(socket), bytes, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
    // Read before the mode is switched back, since that call may replace the last error.
    const int error = ::WSAGetLastError();
    ::ioctlsocket(native(socket), FIONBIO, &blocking);
    if (n < 0 && error == WSAEWOULDBLOCK)
        return 0;
    return n <= 0 ? -1 : n;
}

void shutdownSending(Socket socket)
{
    ::shutdown(native(socket), SD_SEND);
}

void closeSocket(Socket socket)
{
    ::closesocket(native(socket));
}

void resetConnection(Socket socket)
{
    // Linger switched on with a time of zero makes closesocket drop unsent data and send a reset
    // instead of the normal close.
    const linger abort{1, 0};
    ::setsockopt(native(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&abort),
                 sizeof abort);
    closeSocket(socket);
}

} // namespace testSockets

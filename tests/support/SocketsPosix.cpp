#include "Sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testSockets {

Socket listenOnLoopback(std::uint16_t &port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(listener, 16) != 0 ||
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

bool makeWakePair(Socket &reading, Socket &writing)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    reading = pair[0];
    writing = pair[1];
    return true;
}

bool waitReadable(Socket socket, Socket wake)
{
    pollfd fds[2] = {{static_cast<int>(socket), POLLIN, 0}, {static_cast<int>(wake), POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0) {
    }
    return (fds[1].revents & POLLIN) == 0;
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

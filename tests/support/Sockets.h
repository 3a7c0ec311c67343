// SPDX-License-Identifier: MIT
#pragma once

// The few socket calls the test servers make, on POSIX sockets or on Winsock: one source per
// platform (SocketsPosix.cpp, SocketsWindows.cpp), chosen by CMake.
#include <cstddef>
#include <cstdint>
#include <string>

namespace testSockets {

/// A socket of either kind; Winsock's SOCKET and a POSIX descriptor both fit.
using Socket = std::intptr_t;
constexpr Socket noSocket = -1;

/// A socket listening on 127.0.0.1 at port, or at one the system picks when port is 0, which
/// is then written to port, keeping up to backlog connections nobody took in yet; noSocket when
/// none can be made.
Socket listenOnLoopback(std::uint16_t &port, int backlog = 16);

/// The next connection waiting on listener; noSocket on failure.
Socket acceptConnection(Socket listener);

/// A connection to port of 127.0.0.1; noSocket when none is made.
Socket connectToLoopback(std::uint16_t port);

/// Two connected sockets: a byte sent on writing makes reading readable, which wakes a wait.
bool makeWakePair(Socket &reading, Socket &writing);

enum class Direction
{
    Read,
    Write,
};

enum class Readiness
{
    Ready,    ///< socket can be read (or has ended), or written
    Woken,    ///< wake has something to read
    TimedOut, ///< neither, within the time given
};

/// Waits until socket is ready in direction or wake has something to read, for at most
/// milliseconds (-1: no limit). With socket noSocket only wake is watched.
Readiness waitFor(Socket socket, Direction direction, Socket wake, int milliseconds);

/// Reads what has arrived, at most size bytes: the count, 0 at the end, negative on error.
long receiveSome(Socket socket, char *buffer, std::size_t size);

/// Sends every byte unless the connection fails; a closed peer raises no signal.
void sendAll(Socket socket, const std::string &bytes);

/// Sends what fits without waiting, at most size bytes: the count (0 when nothing fits now),
/// negative when the connection failed.
long sendSomeNow(Socket socket, const char *bytes, std::size_t size);

/// Ends the sending half: the peer reads the end, and can still send.
void shutdownSending(Socket socket);

void closeSocket(Socket socket);

/// Ends the connection with a TCP reset instead of an orderly close.
void resetConnection(Socket socket);

/// A port on 127.0.0.1 that was free a moment ago, so nothing answers there.
inline std::uint16_t unusedLoopbackPort()
{
    std::uint16_t port = 0;
    const Socket probe = listenOnLoopback(port);
    if (probe != noSocket)
        closeSocket(probe);
    return port;
}

} // namespace testSockets

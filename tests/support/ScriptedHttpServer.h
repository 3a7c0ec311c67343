#pragma once

#include "Sockets.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/// An HTTP server on 127.0.0.1 made of raw sockets (POSIX or Winsock), for tests that need exact
/// control of the bytes: it records every request byte for byte and answers each connection with
/// the scripted bytes, then ends the connection the scripted way. Connections are served one after
/// the other on the server's own thread. It listens from construction on, so it is ready before the
/// first request; the destructor stops it and closes every connection.
class ScriptedHttpServer
{
public:
    enum class Ending
    {
        Close, ///< send the reply, then close normally
        Stall, ///< send the reply (may be empty), then hold the connection open and silent
        Reset, ///< send the reply (may be empty), then abort the connection (TCP RST)
        ResetMidRequest, ///< abort (TCP RST) once the request head is in, body unread, no reply
    };

    struct Script
    {
        std::string reply; ///< raw bytes: status line, headers, body, exactly as sent
        Ending ending = Ending::Close;
    };

    ScriptedHttpServer();
    explicit ScriptedHttpServer(Script script);
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer &) = delete;
    ScriptedHttpServer &operator=(const ScriptedHttpServer &) = delete;

    /// Replaces the script for the connections accepted from now on.
    void setScript(Script script);
    std::uint16_t port() const { return port_; }
    /// "http://127.0.0.1:<port>" followed by path.
    std::string url(const std::string &path = "/") const;
    /// The bytes of each request received so far (head and a body as long as its
    /// Content-Length), oldest first.
    std::vector<std::string> requests() const;
    /// Connections accepted so far, whether or not a request came.
    int connectionCount() const;

    /// A complete reply with a Content-Length matching body and "Connection: close".
    static std::string reply(int status, const std::string &body,
                             const std::string &extraHeaders = {});

private:
    void serve();
    bool readRequest(testSockets::Socket connection, std::string &request, bool headOnly);

    testSockets::Socket listener_ = testSockets::noSocket;
    testSockets::Socket wakeRead_ = testSockets::noSocket;
    testSockets::Socket wakeWrite_ = testSockets::noSocket;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    Script script_;
    std::vector<std::string> requests_;
    std::vector<testSockets::Socket> held_;
    int connections_ = 0;
    std::thread thread_;
};

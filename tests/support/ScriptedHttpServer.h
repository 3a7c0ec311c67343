// SPDX-License-Identifier: MIT
#pragma once

#include "Sockets.h"

#include <atomic>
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
        Endless,         ///< send the reply, then the filler again and again until the peer goes
        Trickle,         ///< send the reply one byte every trickleMilliseconds, then close
    };

    struct Script
    {
        Script(std::string reply_ = {}, Ending ending_ = Ending::Close)
            : reply(std::move(reply_)), ending(ending_)
        {}
        /// The reply, then filler over and over until the peer goes.
        static Script endless(std::string reply, std::string filler)
        {
            Script script(std::move(reply), Ending::Endless);
            script.filler = std::move(filler);
            return script;
        }
        /// The first atOnce bytes of the reply at once, the rest one byte every milliseconds,
        /// then the connection closed.
        static Script trickle(std::string reply, int milliseconds, std::size_t atOnce = 0)
        {
            Script script(std::move(reply), Ending::Trickle);
            script.trickleMilliseconds = milliseconds;
            script.trickleAtOnce = atOnce;
            return script;
        }
        /// The same script, answered once the request head is in, its body left unread.
        Script unread() const
        {
            Script script(*this);
            script.readsBody = false;
            return script;
        }

        /// Whether the connection ends before the reply head does.
        bool cutsOffTheHead() const
        {
            return ending != Ending::Stall && reply.find("\r\n\r\n") == std::string::npos &&
                   reply.compare(0, 5, "HTTP/") == 0;
        }

        std::string reply; ///< raw bytes: status line, headers, body, exactly as sent
        Ending ending;
        std::string filler;            ///< Endless: what follows the reply, over and over
        int trickleMilliseconds = 0;   ///< Trickle: the pause before each byte
        std::size_t trickleAtOnce = 0; ///< Trickle: bytes sent at once before the first pause
        bool readsBody = true;         ///< false: the request's body is never read
        /// Serve request after request on the connection, each answered with reply, until
        /// the client closes it; the reply must not say "Connection: close".
        bool keepAlive = false;
        int readPauseMilliseconds = 0; ///< a pause after each 16 KiB read of the request
        int bodyHoldMilliseconds = 0;  ///< a pause once the request head is in, before the body
    };

    ScriptedHttpServer();
    /// Listens on port of 127.0.0.1, a free one when port is 0.
    explicit ScriptedHttpServer(Script script, std::uint16_t port = 0);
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
    /// Bytes of filler an Endless script has got out before its peer went away.
    std::uint64_t fillerSent() const { return fillerSent_; }

    /// A complete reply with a Content-Length matching body and "Connection: close".
    static std::string reply(int status, const std::string &body,
                             const std::string &extraHeaders = {});

private:
    void serve();
    bool readRequest(testSockets::Socket connection, std::string &request, bool headOnly,
                     int pauseMilliseconds, int holdMilliseconds);
    bool sendUnlessStopped(testSockets::Socket connection, const char *bytes, std::size_t length);

    testSockets::Socket listener_ = testSockets::noSocket;
    testSockets::Socket wakeRead_ = testSockets::noSocket;
    testSockets::Socket wakeWrite_ = testSockets::noSocket;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    Script script_;
    std::vector<std::string> requests_;
    std::vector<testSockets::Socket> held_;
    int connections_ = 0;
    std::atomic<std::uint64_t> fillerSent_{0};
    std::thread thread_;
};

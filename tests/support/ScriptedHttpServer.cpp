// SPDX-License-Identifier: MIT
#include "ScriptedHttpServer.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

using namespace testSockets;

namespace {

/// Content-Length of a request head, 0 when it names none.
std::size_t declaredLength(const std::string &head)
{
    std::string lower(head);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string key = "\r\ncontent-length:";
    const std::size_t at = lower.find(key);
    return at == std::string::npos ? 0 : std::stoul(lower.substr(at + key.size()));
}

} // namespace

ScriptedHttpServer::ScriptedHttpServer() : ScriptedHttpServer(Script{}) {}

ScriptedHttpServer::ScriptedHttpServer(Script script, std::uint16_t port)
    : script_(std::move(script))
{
    port_ = port;
    listener_ = listenOnLoopback(port_);
    if (listener_ == noSocket || !makeWakePair(wakeRead_, wakeWrite_))
        throw std::runtime_error("ScriptedHttpServer: cannot listen on 127.0.0.1:" +
                                 std::to_string(port));
    thread_ = std::thread([this] { serve(); });
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    sendAll(wakeWrite_, "s");
    thread_.join();
    for (const Socket connection : held_)
        closeSocket(connection);
    closeSocket(listener_);
    closeSocket(wakeRead_);
    closeSocket(wakeWrite_);
}

void ScriptedHttpServer::setScript(Script script)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    script_ = std::move(script);
}

std::string ScriptedHttpServer::url(const std::string &path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> ScriptedHttpServer::requests() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

int ScriptedHttpServer::connectionCount() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
}

std::string ScriptedHttpServer::reply(int status, const std::string &body,
                                      const std::string &extraHeaders)
{
    return "HTTP/1.1 " + std::to_string(status) +
           " Scripted\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

bool ScriptedHttpServer::sendUnlessStopped(Socket connection, const char *bytes, std::size_t length)
{
    std::size_t sent = 0;
    while (sent < length) {
        if (waitFor(connection, Direction::Write, wakeRead_, -1) != Readiness::Ready)
            return false;
        const long n = sendSomeNow(connection, bytes + sent, length - sent);
        if (n < 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool ScriptedHttpServer::readRequest(Socket connection, std::string &request, bool headOnly,
                                     int pauseMilliseconds, int holdMilliseconds)
{
    std::size_t headEnd = std::string::npos;
    std::size_t bodyLength = 0;
    char chunk[65536];
    while (headEnd == std::string::npos || (!headOnly && request.size() < headEnd + bodyLength)) {
        if (waitFor(connection, Direction::Read, wakeRead_, -1) != Readiness::Ready)
            return false;
        const long n = receiveSome(connection, chunk, pauseMilliseconds > 0 ? 16384 : sizeof chunk);
        if (n <= 0)
            return false;
        request.append(chunk, static_cast<std::size_t>(n));
        if (pauseMilliseconds > 0 &&
            waitFor(noSocket, Direction::Read, wakeRead_, pauseMilliseconds) != Readiness::TimedOut)
            return false;
        if (headEnd == std::string::npos) {
            const std::size_t blank = request.find("\r\n\r\n");
            if (blank != std::string::npos) {
                headEnd = blank + 4;
                bodyLength = declaredLength(request.substr(0, headEnd));
                if (holdMilliseconds > 0 && waitFor(noSocket, Direction::Read, wakeRead_,
                                                    holdMilliseconds) != Readiness::TimedOut)
                    return false;
            }
        }
    }
    return true;
}

void ScriptedHttpServer::serve()
{
    while (waitFor(listener_, Direction::Read, wakeRead_, -1) == Readiness::Ready) {
        const Socket connection = acceptConnection(listener_);
        if (connection == noSocket)
            continue;
        Script script;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ++connections_;
            script = script_;
        }
        const bool midRequest = script.ending == Ending::ResetMidRequest;
        bool complete = false;
        for (bool first = true; first || (complete && script.keepAlive); first = false) {
            std::string request;
            complete = readRequest(connection, request, midRequest || !script.readsBody,
                                   script.readPauseMilliseconds, script.bodyHoldMilliseconds);
            if (!first && request.empty())
                break; // the client let its kept-alive connection go
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            if (complete && script.keepAlive)
                sendAll(connection, script.reply);
        }
        if (script.keepAlive) {
            closeSocket(connection);
            continue;
        }
        if (complete && script.ending == Ending::Trickle) {
            const std::size_t atOnce = std::min(script.trickleAtOnce, script.reply.size());
            bool going = sendUnlessStopped(connection, script.reply.data(), atOnce);
            for (std::size_t i = atOnce; going && i < script.reply.size(); ++i)
                going = waitFor(noSocket, Direction::Read, wakeRead_, script.trickleMilliseconds) ==
                            Readiness::TimedOut &&
                        sendUnlessStopped(connection, &script.reply[i], 1);
        } else if (complete && !midRequest) {
            sendAll(connection, script.reply);
        }
        if (complete && script.ending == Ending::Endless && !script.filler.empty()) {
            while (sendUnlessStopped(connection, script.filler.data(), script.filler.size()))
                fillerSent_ += script.filler.size();
        }
        if (complete && script.ending == Ending::Stall) {
            held_.push_back(connection);
            continue;
        }
        if (script.ending == Ending::Reset || midRequest)
            resetConnection(connection);
        else
            closeSocket(connection);
    }
}

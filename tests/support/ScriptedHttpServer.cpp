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

ScriptedHttpServer::ScriptedHttpServer(Script script) : script_(std::move(script))
{
    listener_ = listenOnLoopback(port_);
    if (listener_ == noSocket || !makeWakePair(wakeRead_, wakeWrite_))
        throw std::runtime_error("ScriptedHttpServer: cannot listen on 127.0.0.1");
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

bool ScriptedHttpServer::readRequest(Socket connection, std::string &request, bool headOnly)
{
    std::size_t headEnd = std::string::npos;
    std::size_t bodyLength = 0;
    char chunk[65536];
    while (headEnd == std::string::npos || (!headOnly && request.size() < headEnd + bodyLength)) {
        if (!waitReadable(connection, wakeRead_))
            return false;
        const long n = receiveSome(connection, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        request.append(chunk, static_cast<std::size_t>(n));
        if (headEnd == std::string::npos) {
            const std::size_t blank = request.find("\r\n\r\n");
            if (blank != std::string::npos) {
                headEnd = blank + 4;
                bodyLength = declaredLength(request.substr(0, headEnd));
            }
        }
    }
    return true;
}

void ScriptedHttpServer::serve()
{
    while (waitReadable(listener_, wakeRead_)) {
        const Socket connection = acceptConnection(listener_);
        if (connection == noSocket)
            continue;
        Script script;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ++connections_;
            script = script_;
        }
        std::string request;
        const bool midRequest = script.ending == Ending::ResetMidRequest;
        const bool complete = readRequest(connection, request, midRequest);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
        }
        if (complete && !midRequest)
            sendAll(connection, script.reply);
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

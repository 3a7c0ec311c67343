#include "ScriptedHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <stdexcept>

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

void sendAll(int connection, const std::string &bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

} // namespace

ScriptedHttpServer::ScriptedHttpServer() : ScriptedHttpServer(Script{}) {}

ScriptedHttpServer::ScriptedHttpServer(Script script, std::uint16_t port)
    : script_(std::move(script))
{
    int wake[2];
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    const int reuse = 1; // a fixed port may still hold connections of an earlier test in TIME_WAIT
    if (listener_ < 0 ||
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
        ::pipe2(wake, O_CLOEXEC) != 0)
        throw std::runtime_error("ScriptedHttpServer: cannot listen on 127.0.0.1:" +
                                 std::to_string(port));
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    const char stop = 's';
    (void)!::write(wakeWrite_, &stop, 1);
    thread_.join();
    for (const int connection : held_)
        ::close(connection);
    ::close(listener_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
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

bool ScriptedHttpServer::waitReadable(int fd)
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0) {
    }
    return (fds[1].revents & POLLIN) == 0;
}

bool ScriptedHttpServer::sendUnlessStopped(int connection, const char *bytes, std::size_t length)
{
    std::size_t sent = 0;
    while (sent < length) {
        pollfd fds[2] = {{connection, POLLOUT, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents & POLLIN)
            return false;
        const ssize_t n =
            ::send(connection, bytes + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool ScriptedHttpServer::readRequest(int connection, std::string &request, bool headOnly)
{
    std::size_t headEnd = std::string::npos;
    std::size_t bodyLength = 0;
    char chunk[65536];
    while (headEnd == std::string::npos || (!headOnly && request.size() < headEnd + bodyLength)) {
        if (!waitReadable(connection))
            return false;
        const ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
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
    while (waitReadable(listener_)) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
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
        if (complete && script.ending == Ending::Trickle) {
            for (const char byte : script.reply) {
                pollfd wake{wakeRead_, POLLIN, 0};
                if (::poll(&wake, 1, script.trickleMilliseconds) != 0 ||
                    !sendUnlessStopped(connection, &byte, 1))
                    break;
            }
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
        if (script.ending == Ending::Reset || midRequest) {
            const linger abort{1, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
        ::close(connection);
    }
}

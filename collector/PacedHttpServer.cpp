#include "PacedHttpServer.h"

#include <algorithm>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// How long a refused client may go on sending before its connection is closed on it.
constexpr std::chrono::milliseconds lingerTime{2'000};

void hideContentType(httplib::Request &request)
{
    request.headers.erase(PacedHttpServer::contentTypeHeader);
    const auto [begin, end] = request.headers.equal_range("Content-Type");
    std::vector<std::string> values;
    for (auto header = begin; header != end; ++header)
        values.push_back(header->second);
    request.headers.erase(begin, end);
    for (std::string &value : values)
        request.headers.emplace(PacedHttpServer::contentTypeHeader, std::move(value));
}

} // namespace

thread_local PacedHttpServer::Connection *PacedHttpServer::connectionOfThisThread_ = nullptr;

PacedHttpServer::PacedHttpServer(ConnectionPacing pacing, std::size_t workers) : pacing_(pacing)
{
    new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    set_error_handler([this](const httplib::Request &request, httplib::Response &response) {
        if (Connection *connection = connectionOfThisThread_) {
            connection->closeAfterReply = true;
            // The library takes a request that stopped coming for a malformed one.
            if (connection->stream->timedOut() && response.status != 408) {
                response.status = 408;
                response.body.clear();
            }
        }
        response.set_header("Connection", "close");
        if (refusalHandler_)
            refusalHandler_(request, response);
    });
}

int PacedHttpServer::bind(const std::string &host, int port)
{
    const int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
    // The library listens with a backlog of 5: a burst of connections overflows it, and some
    // of them are then lost to failed SYN cookies. Listening again only raises the backlog.
    if (bound > 0)
        ::listen(svr_sock_, SOMAXCONN);
    return bound > 0 ? bound : -1;
}

void PacedHttpServer::setRefusalHandler(Handler handler)
{
    refusalHandler_ = std::move(handler);
}

PacedHttpServer::Connection *PacedHttpServer::track(socket_t sock)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_)
        return nullptr;
    connections_.push_back(Connection{sock});
    return &connections_.back();
}

// False when the connection was cut, so that no request starts on it.
bool PacedHttpServer::beginRequest(Connection &connection)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (connection.cut)
        return false;
    connection.busy = true;
    return true;
}

// False when the server stops, so that no further request starts on the connection.
bool PacedHttpServer::endRequest(Connection &connection)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    connection.busy = false;
    return !stopping_;
}

void PacedHttpServer::forget(Connection &connection)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    connections_.remove_if([&](const Connection &c) { return &c == &connection; });
    settled_.notify_all();
}

bool PacedHttpServer::process_and_close_socket(socket_t sock)
{
    bool served = false;
    if (Connection *connection = track(sock)) {
        ConnectionStream stream(sock, pacing_);
        connection->stream = &stream;
        connectionOfThisThread_ = connection;
        bool keepAlive = true;
        while (keepAlive && stream.waitForRequest() && beginRequest(*connection)) {
            stream.beginRequest();
            bool clientCloses = false;
            served = process_request(stream, false, clientCloses, hideContentType);
            keepAlive = served && !clientCloses && !connection->closeAfterReply;
            if (connection->closeAfterReply)
                stream.drain(lingerTime);
            keepAlive = endRequest(*connection) && keepAlive;
        }
        connectionOfThisThread_ = nullptr;
        forget(*connection);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
}

void PacedHttpServer::stopServing(std::chrono::milliseconds grace)
{
    std::unique_lock<std::mutex> lock(mutex_);
    stopping_ = true;
    // An idle connection whose next request has begun to arrive counts as in flight.
    for (Connection &connection : connections_) {
        pollfd pending{connection.socket, POLLIN, 0};
        if (!connection.busy && poll(&pending, 1, 0) == 0) {
            ::shutdown(connection.socket, SHUT_RDWR);
            connection.cut = true;
        }
    }
    lock.unlock();
    stop();
    lock.lock();
    settled_.wait_for(lock, grace, [this] {
        return std::all_of(connections_.begin(), connections_.end(),
                           [](const Connection &connection) { return connection.cut; });
    });
    // What is still busy now is cut off: its reads fail, and its handler gives up.
    for (Connection &connection : connections_) {
        ::shutdown(connection.socket, SHUT_RDWR);
        connection.cut = true;
    }
}

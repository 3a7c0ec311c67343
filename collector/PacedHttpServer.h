#pragma once

#include "ConnectionStream.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>

/// cpp-httplib's server, serving each connection through a ConnectionStream: a client that
/// trickles is dropped at its request's deadline (its reply, if it gets one, is 408),
/// requests sent back to back are each answered, and after a refusal (status 400 or above) the
/// connection ends, since the body may lie unread and must not be taken for the next request. It
/// serves up to `workers` connections at once; more wait their turn.
///
/// Routes and handlers are the library's; set refusal replies with setRefusalHandler(), not
/// set_error_handler(), and stop with stopServing(), not stop(). Content readers always get
/// the body raw (see contentTypeHeader).
class PacedHttpServer : private httplib::Server
{
public:
    /// The library reads a multipart body only through its own parser, which loses the first
    /// delimiter when it arrives in small pieces. So that handlers get every body raw, the
    /// library never sees a request's Content-Type: it reaches them under this name instead.
    static constexpr const char *contentTypeHeader = "Content-Type (as sent)";

    PacedHttpServer(ConnectionPacing pacing, std::size_t workers);

    using httplib::Server::Delete;
    using httplib::Server::Get;
    using httplib::Server::is_running;
    using httplib::Server::listen_after_bind;
    using httplib::Server::Options;
    using httplib::Server::Patch;
    using httplib::Server::Post;
    using httplib::Server::Put;
    using httplib::Server::set_logger;
    using httplib::Server::set_payload_max_length;
    using httplib::Server::set_pre_routing_handler;
    using httplib::Server::set_socket_options;

    /// Bind host:port (port 0 picks a free one), as the library's bind_to_port() does, and
    /// listen with the system's largest backlog. Return the bound port, or -1 on failure.
    int bind(const std::string &host, int port);

    /// Called for every reply with status 400 or above before it is sent, to fill it in.
    void setRefusalHandler(Handler handler);

    /// Stops accepting and ends idle connections at once. Requests in flight may go on for
    /// grace; then their connections are cut, so that their handlers fail and return. The
    /// thread in listen_after_bind() returns once every connection has ended. Safe to call
    /// more than once.
    void stopServing(std::chrono::milliseconds grace);

private:
    struct Connection
    {
        socket_t socket;
        const ConnectionStream *stream = nullptr;
        bool busy = false;
        bool cut = false; ///< shut down by stopServing()
        bool closeAfterReply = false;
    };

    bool process_and_close_socket(socket_t sock) override;
    Connection *track(socket_t sock);
    bool beginRequest(Connection &connection);
    bool endRequest(Connection &connection);
    void forget(Connection &connection);

    // The connection the calling thread serves: the library calls the refusal handler on the
    // thread that runs process_and_close_socket(), without saying which connection it is for.
    static thread_local Connection *connectionOfThisThread_;

    ConnectionPacing pacing_;
    Handler refusalHandler_;
    std::mutex mutex_;
    std::condition_variable settled_;
    std::list<Connection> connections_;
    bool stopping_ = false;
};

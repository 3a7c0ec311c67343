#pragma once

#include "ConnectionPacing.h"

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <vector>

/// The stream of one accepted connection, which the HTTP library reads requests from and
/// writes replies to. Reads wait no longer than the current request's deadline, writes no
/// longer than requestTimeout. Bytes read ahead stay buffered for the next request, so that
/// requests sent back to back on one connection are each answered. Used by one thread.
class ConnectionStream : public httplib::Stream
{
public:
    using Clock = std::chrono::steady_clock;

    ConnectionStream(socket_t socket, ConnectionPacing pacing);

    /// Waits up to the idle time-out for the next request to begin; bytes already read count.
    /// Returns false when nothing came; true when bytes came or the connection ended (the
    /// next read then says which).
    bool waitForRequest();

    /// Starts the deadline of the request that is read next.
    void beginRequest();

    /// True when a read of the current request gave up at its deadline.
    bool timedOut() const { return timedOut_; }

    /// Ends the sending side and reads and throws away what the client still sends, until it
    /// closes or linger has passed: the client then reads the reply instead of losing it to
    /// the reset that closing on unread bytes would send.
    void drain(std::chrono::milliseconds linger);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char *ptr, size_t size) override;
    ssize_t write(const char *ptr, size_t size) override;
    void get_remote_ip_and_port(std::string &ip, int &port) const override;
    void get_local_ip_and_port(std::string &ip, int &port) const override;
    socket_t socket() const override { return socket_; }

private:
    Clock::time_point deadline() const;
    bool waitFor(short events, Clock::time_point until) const;
    bool fill(Clock::time_point until);

    socket_t socket_;
    ConnectionPacing pacing_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    Clock::time_point requestStart_;
    std::uint64_t requestBytes_ = 0;
    bool timedOut_ = false;
};

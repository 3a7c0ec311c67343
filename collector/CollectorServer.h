// SPDX-License-Identifier: MIT
#pragma once

#include "GroupSync.h"
#include "ReportStore.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

struct MHD_Daemon;
struct MHD_DaemonCleanup
{
    void operator()(MHD_Daemon *daemon) const noexcept;
};

/// Receives crash reports on http://127.0.0.1:PORT/upload.php and stores each one through a
/// ReportStore, answering 200 only once the report is on disk. libmicrohttpd serves the
/// connections on threads of its own from start() until stop() or destruction. It listens on the
/// loopback address only: it is a local receiver for development and tests, not a server for the
/// internet.
class CollectorServer
{
public:
    /// Receives each log line (without line end), one call at a time, from the serving threads.
    using LogSink = std::function<void(const std::string &line)>;

    struct Settings
    {
        std::filesystem::path storageDir = "reports";
        /// Largest request body accepted, counted as it arrives, chunked or not. A declared
        /// length over it gets 413; a body that grows over it has its connection closed.
        std::uint64_t maxBodySize = std::uint64_t{1} << 30;
        ReportLimits reportLimits;
        /// A request must arrive within requestTimeout of its request line, plus one second
        /// for each minBytesPerSecond body bytes it has sent so far; a connection silent for
        /// requestTimeout (rounded up to whole seconds) is closed, and so is one whose request
        /// head is not whole within requestTimeout of the moment it began waiting for it (the
        /// connection's start or the end of the request before), however it trickles.
        std::chrono::milliseconds requestTimeout{10'000};
        std::uint64_t minBytesPerSecond = 16 * 1024; ///< 0 earns no time
        /// Connections served at once; more wait in the listen queue until one ends.
        unsigned maxConnections = 2048;
        /// Threads that serve the connections, each with an event loop of its own; 0 for one
        /// per processor core.
        unsigned servingThreads = 0;
        /// Connections one client address may hold at once, so that slow clients from one
        /// place cannot shut the others out. One more is refused at accept, or answered 503
        /// with Retry-After when it began on another serving thread at the same moment as the
        /// last one allowed; either is logged. A connection counts from its start to its close.
        unsigned maxConnectionsPerAddress = 1536;
        /// How long stop() lets uploads in flight go on before it cuts them off.
        std::chrono::milliseconds stopGrace{5'000};
        /// Where the log lines go; when empty, to standard output, flushed per line. It must
        /// stay callable until the server is destroyed.
        LogSink log;
    };

    explicit CollectorServer(Settings settings);
    /// Stops serving (see stop()).
    ~CollectorServer();
    CollectorServer(const CollectorServer &) = delete;
    CollectorServer &operator=(const CollectorServer &) = delete;

    /// Threads that serve the connections: the setting, or the number of processor cores.
    unsigned servingThreads() const;

    /// Creates the storage folder, binds 127.0.0.1:port (0 picks a free port) and starts
    /// serving. When it returns true, connections are accepted. Returns false and sets *error
    /// (when given) if the folder cannot be made, the port cannot be bound, or this instance
    /// was started before (it serves only once).
    [[nodiscard]] bool start(int port, std::string *error);

    /// The bound port; 0 before a successful start().
    int port() const { return port_; }
    /// The storage folder as an absolute path.
    std::filesystem::path storageDir() const;
    /// "http://127.0.0.1:PORT/upload.php"
    std::string uploadUrl() const;
    /// True from a successful start() until stop().
    bool isServing() const { return serving_; }

    /// Stops accepting; requests in flight get the stop grace to finish, then every
    /// connection is closed and the partial folders removed. Returns when no serving thread
    /// is left, so nothing calls back afterwards. Safe to call more than once.
    void stop();

private:
    struct Request;
    // The library's callbacks, which reach this server through their closure argument.
    struct Callbacks;
    friend struct Callbacks;

    void writeLog(const std::string &line);
    /// How many live connections the IPv4 address (in network byte order) holds.
    unsigned connectionsFrom(std::uint32_t address);
    bool waitingForClients() const;

    /// A connection waiting for a request head: until when, and its peer (address and port),
    /// which tells it from a later connection given the same socket number.
    struct HeadWait
    {
        std::chrono::steady_clock::time_point due;
        std::uint64_t peer;
    };
    /// Closes the connections whose head is overdue, until the server stops.
    void watchHeads();

    Settings settings_;
    ReportStore store_;
    GroupSync groupSync_;
    std::unique_ptr<MHD_Daemon, MHD_DaemonCleanup> daemon_;
    std::atomic<bool> serving_{false};
    std::atomic<bool> stopping_{false};
    std::mutex logMutex_;
    std::mutex requestsMutex_;
    std::condition_variable requestsChanged_;
    std::size_t requestsInFlight_ = 0;
    std::multiset<int> connectionSockets_;                   ///< of the open connections
    std::map<std::uint32_t, unsigned> connectionsByAddress_; ///< live ones, by client address
    std::map<int, HeadWait> headsDue_;                       ///< by socket
    std::set<int> headsCut_; ///< sockets closed for a late head, not yet ended
    std::thread headWatch_;
    int listenSocket_ = -1;
    int port_ = 0;
};

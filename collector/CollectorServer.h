#pragma once

#include "ConnectionPacing.h"
#include "ReportStore.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
struct Request;
struct Response;
class ContentReader;
} // namespace httplib

class PacedHttpServer;

/// Receives crash reports on http://127.0.0.1:PORT/upload.php and stores each one through a
/// ReportStore. It serves on a thread of its own (plus the HTTP library's worker threads) from
/// start() until stop() or destruction. It listens on the loopback address only: it is a local
/// receiver for development and tests, not a server for the internet.
class CollectorServer
{
public:
    /// Receives each log line (without line end), one call at a time.
    using LogSink = std::function<void(const std::string &line)>;

    struct Settings
    {
        std::filesystem::path storageDir = "reports";
        /// Largest request body accepted, counted as it arrives, chunked or not; larger ones
        /// are refused with 413.
        std::uint64_t maxBodySize = std::uint64_t{1} << 30;
        ReportLimits reportLimits;
        ConnectionPacing pacing;
        /// How long stop() lets uploads in flight go on before it cuts them off.
        std::chrono::milliseconds stopGrace{5'000};
        /// Connections served at once; a slow client holds one until its deadline.
        std::size_t workers = 64;
        /// Where the log lines go; when empty, to standard output, flushed per line.
        LogSink log;
    };

    explicit CollectorServer(Settings settings);
    /// Stops serving (see stop()) and waits for the serving thread.
    ~CollectorServer();
    CollectorServer(const CollectorServer &) = delete;
    CollectorServer &operator=(const CollectorServer &) = delete;

    /// Creates the storage folder, binds 127.0.0.1:port (0 picks a free port) and starts
    /// serving. When it returns true, connections are accepted (requests sent right away are
    /// served). Returns false and sets *error (when given) if the folder cannot be made, the
    /// port cannot be bound, or this instance was started before (it serves only once).
    bool start(int port, std::string *error);

    /// The bound port; 0 before a successful start().
    int port() const { return port_; }
    /// The storage folder as an absolute path.
    std::filesystem::path storageDir() const;
    /// "http://127.0.0.1:PORT/upload.php"
    std::string uploadUrl() const;
    /// True from a successful start() until the server stopped serving.
    bool isServing() const { return serving_; }

    /// Stops accepting and closes idle connections; uploads in flight get the stop grace to
    /// finish, then they are dropped and their partial folders removed. Returns when the
    /// serving thread has ended. Safe to call more than once.
    void stop();

private:
    void handleUpload(const httplib::Request &request, httplib::Response &response,
                      const httplib::ContentReader &content);
    void logRefusal(const httplib::Request &request, const httplib::Response &response);
    void writeLog(const std::string &line);

    Settings settings_;
    ReportStore store_;
    std::unique_ptr<PacedHttpServer> http_;
    std::thread thread_;
    std::atomic<bool> serving_{false};
    std::mutex logMutex_;
    int port_ = 0;
};

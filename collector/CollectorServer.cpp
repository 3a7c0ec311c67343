// SPDX-License-Identifier: MIT
#include "CollectorServer.h"

#include "ClientText.h"
#include "DecimalNumber.h"
#include "GzipDecoder.h"
#include "HeaderParameters.h"
#include "MultipartReader.h"
#include "UtcTime.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <optional>
#include <strings.h>
#include <thread>
#include <vector>

namespace {

const char *const host = "127.0.0.1";
const char *const uploadPath = "/upload.php";
const char *const plainText = "text/plain; charset=utf-8";

// Connections over the limit wait here until one ends; a burst of clients all connecting at
// once must fit, or the system drops their first attempts.
constexpr unsigned listenBacklog = 4096;
// Each connection's buffers, the request head included: a larger head gets 431. The library
// reads a body into about half of it (reads of 32 KiB). Larger reads, up to 128 KiB, made no
// upload faster, since the disk sets the pace, while every connection's memory grew with them.
constexpr std::size_t connectionMemory = 64 * 1024;
// How long a client refused for its address's share is asked to wait before it tries again.
const char *const retryAfterSeconds = "1";
// Marks, in its socket context, a connection that began while its address held its share.
char overAddressShare;

const std::string tooLarge = "The report is larger than this receiver accepts.";

struct ResponseCleanup
{
    void operator()(MHD_Response *response) const noexcept { MHD_destroy_response(response); }
};
using ResponseHandle = std::unique_ptr<MHD_Response, ResponseCleanup>;

std::string logTime()
{
    return formatUtc(std::chrono::system_clock::now(), "%Y-%m-%dT%H:%M:%SZ");
}

std::string quotedField(const IncomingReport &report, const char *name)
{
    const std::string *value = report.field(name);
    return value ? logQuoted(*value) : "-";
}

std::string malformedBody(const std::string &detail)
{
    return "The multipart/form-data body is malformed: " + detail + ".";
}

std::string corruptGzip(const std::string &detail)
{
    return "The gzip-compressed body cannot be decoded: " + detail + ".";
}

const sockaddr *clientSockaddr(MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    return info ? info->client_addr : nullptr;
}

std::string addressText(const sockaddr *peer)
{
    if (!peer || peer->sa_family != AF_INET)
        return "-";
    char text[INET_ADDRSTRLEN] = {};
    const auto *v4 = reinterpret_cast<const sockaddr_in *>(peer);
    return inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text) ? text : "-";
}

std::string clientAddress(MHD_Connection *connection)
{
    return addressText(clientSockaddr(connection));
}

// An IPv4 peer's address as a number; 0 for any other.
std::uint32_t addressKey(const sockaddr *peer)
{
    if (!peer || peer->sa_family != AF_INET)
        return 0;
    return reinterpret_cast<const sockaddr_in *>(peer)->sin_addr.s_addr;
}

// An IPv4 peer's address and port as one number; 0 for any other.
std::uint64_t peerKey(const sockaddr *peer)
{
    if (!peer || peer->sa_family != AF_INET)
        return 0;
    return (std::uint64_t{addressKey(peer)} << 16) |
           reinterpret_cast<const sockaddr_in *>(peer)->sin_port;
}

std::uint64_t clientKey(MHD_Connection *connection)
{
    return peerKey(clientSockaddr(connection));
}

std::optional<int> connectionSocket(MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (!info)
        return std::nullopt;
    return info->connect_fd;
}

// The header value as sent, or "" when it is absent.
std::string headerValue(MHD_Connection *connection, const char *name)
{
    const char *value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value ? value : "";
}

// How the request says where its body ends (RFC 9112, section 6).
struct Framing
{
    std::optional<std::uint64_t> length;
    std::string error; ///< what is wrong, for the reply; empty when the framing is sound
};

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Every header of the request in the order sent, repeats included.
HeaderList requestHeaders(MHD_Connection *connection)
{
    HeaderList headers;
    MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void *cls, MHD_ValueKind, const char *key, const char *value) {
            static_cast<HeaderList *>(cls)->emplace_back(key, value ? value : "");
            return MHD_YES;
        },
        &headers);
    return headers;
}

// A Content-Length must be digits only and its repeats must agree; the only coding is chunked,
// never beside a length: a request that could be read two ways is how requests are smuggled.
Framing requestFraming(const HeaderList &headers)
{
    Framing framing;
    std::size_t codings = 0;
    bool chunked = false;
    for (const auto &[name, value] : headers) {
        // RFC 9112, section 5.1: a proxy in front may read "Transfer-Encoding : chunked" as
        // the coding, while the library keeps the blank in the name and frames by the length.
        if (name.find_first_of(" \t") != std::string::npos) {
            framing.error = "a header has blanks before its colon";
            return framing;
        }
        if (strcasecmp(name.c_str(), "Transfer-Encoding") == 0) {
            ++codings;
            // As the HTTP library reads it, which takes no blank after the coding for chunked.
            chunked = strcasecmp(value.c_str(), "chunked") == 0;
            continue;
        }
        if (strcasecmp(name.c_str(), "Content-Length") != 0)
            continue;
        // A repeated header and a comma-separated list mean the same.
        std::string_view list = value;
        for (;;) {
            const std::size_t comma = std::min(list.find(','), list.size());
            std::uint64_t length = 0;
            if (!parseDecimal(trimmedBlanks(list.substr(0, comma)), length)) {
                framing.error = "the Content-Length is not a decimal number";
                return framing;
            }
            if (framing.length && *framing.length != length) {
                framing.error = "the Content-Length headers disagree";
                return framing;
            }
            framing.length = length;
            if (comma == list.size())
                break;
            list.remove_prefix(comma + 1);
        }
    }
    if (codings > 0 && framing.length)
        framing.error = "the request has both a Content-Length and a Transfer-Encoding";
    else if (codings > 1 || (codings == 1 && !chunked))
        framing.error = "the only Transfer-Encoding accepted is chunked";
    return framing;
}

// The codings of the body as listed by its Content-Encoding headers, repeats and comma lists
// alike, each trimmed, empty list elements left out; none for a body sent as it is.
std::vector<std::string> contentCodings(const HeaderList &headers)
{
    std::vector<std::string> codings;
    for (const auto &[name, value] : headers) {
        if (strcasecmp(name.c_str(), "Content-Encoding") != 0)
            continue;
        std::string_view list = value;
        for (;;) {
            const std::size_t comma = std::min(list.find(','), list.size());
            if (const std::string_view coding = trimmedBlanks(list.substr(0, comma));
                !coding.empty())
                codings.emplace_back(coding);
            if (comma == list.size())
                break;
            list.remove_prefix(comma + 1);
        }
    }
    return codings;
}

// The upload path, or the absolute form of the upload URL that a client sends to a proxy and
// a server must take too (RFC 9112, section 3.2.2): its scheme and host in any case.
bool isUploadTarget(const std::string &target, const std::string &uploadUrl)
{
    if (target == uploadPath)
        return true;
    const std::size_t origin = uploadUrl.size() - std::strlen(uploadPath);
    return target.size() == uploadUrl.size() &&
           strncasecmp(target.c_str(), uploadUrl.c_str(), origin) == 0 &&
           target.compare(origin, std::string::npos, uploadPath) == 0;
}

// gzip and its old alias are the one coding taken; a body coded twice or any other way is not.
bool isGzipOnly(const std::vector<std::string> &codings)
{
    return codings.size() == 1 && (strcasecmp(codings[0].c_str(), "gzip") == 0 ||
                                   strcasecmp(codings[0].c_str(), "x-gzip") == 0);
}

} // namespace

// One request, from its request line until the library is done with it.
struct CollectorServer::Request
{
    using Clock = std::chrono::steady_clock;

    Request(std::string target, std::string client)
        : path(std::move(target)), address(std::move(client))
    {}

    Clock::time_point start = Clock::now();
    std::string path; ///< as sent
    std::string address;
    std::string method = "-";
    bool begun = false;   ///< the head was read and checked
    bool settled = false; ///< answered or logged as dropped
    std::uint64_t received = 0;
    std::uint64_t decoded = 0; ///< bytes a gzip body decoded to so far
    std::unique_ptr<IncomingReport> report;
    std::optional<MultipartReader> reader;
    std::optional<GzipDecoder> decoder; ///< for a gzip body; feeds the reader
    /// Where the committed report stands: written and waiting for its group's flush (its
    /// connection suspended), then on disk or not.
    enum class Flush
    {
        NotYet,
        Waiting,
        OnDisk,
        Failed
    };
    std::atomic<Flush> flush{Flush::NotYet};

    // Whether the body is still being read into the report rather than thrown away.
    bool reading() const
    {
        return reader->error().empty() && report->fault() == IncomingReport::Fault::None &&
               (!decoder || decoder->error().empty());
    }
};

struct CollectorServer::Callbacks
{
    static void *requestLine(void *cls, const char *uri, MHD_Connection *connection)
    {
        auto &server = *static_cast<CollectorServer *>(cls);
        {
            const std::lock_guard<std::mutex> lock(server.requestsMutex_);
            ++server.requestsInFlight_;
        }
        return new Request(uri ? uri : "", clientAddress(connection));
    }

    // Refuses a connection at accept, before a byte of it is read, when its address holds its
    // share already. Only live connections count: one counts from its start until its close.
    static MHD_Result admit(void *cls, const sockaddr *peer, socklen_t)
    {
        auto &server = *static_cast<CollectorServer *>(cls);
        const unsigned held = server.connectionsFrom(addressKey(peer));
        if (held < server.settings_.maxConnectionsPerAddress)
            return MHD_YES;
        server.writeLog(logTime() + " refused a connection from " + addressText(peer) +
                        ": the address holds " + std::to_string(held) +
                        " connections, the most one address may");
        return MHD_NO;
    }

    static void connection(void *cls, MHD_Connection *connection, void **socketContext,
                           MHD_ConnectionNotificationCode code)
    {
        auto &server = *static_cast<CollectorServer *>(cls);
        const std::uint32_t address = addressKey(clientSockaddr(connection));
        const std::optional<int> socket = connectionSocket(connection);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            if (socket)
                waitForHead(server, connection, *socket);
            const std::lock_guard<std::mutex> lock(server.requestsMutex_);
            // Admitted on another serving thread at the same moment as the last of its share.
            if (++server.connectionsByAddress_[address] > server.settings_.maxConnectionsPerAddress)
                *socketContext = &overAddressShare;
            if (socket) {
                server.connectionSockets_.insert(*socket);
                server.headsCut_.erase(*socket); // a mark of the number's last connection
            }
            return;
        }
        const std::lock_guard<std::mutex> lock(server.requestsMutex_);
        if (const auto held = server.connectionsByAddress_.find(address);
            held != server.connectionsByAddress_.end() && --held->second == 0)
            server.connectionsByAddress_.erase(held);
        if (!socket)
            return;
        // A multiset: a closed socket's number may be taken by a new connection on another
        // thread before the close is noted.
        if (const auto found = server.connectionSockets_.find(*socket);
            found != server.connectionSockets_.end())
            server.connectionSockets_.erase(found);
        if (const auto due = server.headsDue_.find(*socket);
            due != server.headsDue_.end() && due->second.peer == clientKey(connection))
            server.headsDue_.erase(due);
    }

    static void completed(void *cls, MHD_Connection *connection, void **context,
                          MHD_RequestTerminationCode code)
    {
        auto &server = *static_cast<CollectorServer *>(cls);
        const std::unique_ptr<Request> request(static_cast<Request *>(*context));
        *context = nullptr;
        if (!request)
            return;
        const std::optional<int> socket = connectionSocket(connection);
        bool headLate = false;
        if (socket) {
            const std::lock_guard<std::mutex> lock(server.requestsMutex_);
            headLate = server.headsCut_.erase(*socket) != 0;
        }
        if (!request->settled)
            dropped(server, *request,
                    headLate ? "the head was not whole within the request time-out"
                             : endReason(code));
        // A connection kept open waits for its next head.
        if (socket && code == MHD_REQUEST_TERMINATED_COMPLETED_OK)
            waitForHead(server, connection, *socket);
        // Before the request counts as ended, so that no partial folder is left when stop()
        // returns.
        request->reader.reset();
        request->report.reset();
        const std::lock_guard<std::mutex> lock(server.requestsMutex_);
        --server.requestsInFlight_;
        server.requestsChanged_.notify_all();
    }

    // Paths stay as sent: a percent-encoded path is not the upload path.
    static std::size_t keepEscapes(void *, MHD_Connection *, char *uri) { return std::strlen(uri); }

    static MHD_Result access(void *cls, MHD_Connection *connection, const char *url,
                             const char *method, const char *, const char *data, std::size_t *size,
                             void **context)
    {
        auto &server = *static_cast<CollectorServer *>(cls);
        auto &request = *static_cast<Request *>(*context);
        if (!request.begun) {
            request.begun = true;
            if (const std::optional<int> socket = connectionSocket(connection)) {
                const std::lock_guard<std::mutex> lock(server.requestsMutex_);
                server.headsDue_.erase(*socket);
            }
            request.method = method;
            request.path = url; // without the query
            return begin(server, connection, request);
        }
        if (*size != 0) {
            const std::size_t piece = std::exchange(*size, 0);
            return takeBody(server, request, data, piece) ? MHD_YES : MHD_NO;
        }
        return finish(server, connection, request);
    }

private:
    static bool isOverAddressShare(MHD_Connection *connection)
    {
        const MHD_ConnectionInfo *info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info && info->socket_context == &overAddressShare;
    }

    static void waitForHead(CollectorServer &server, MHD_Connection *connection, int socket)
    {
        const std::lock_guard<std::mutex> lock(server.requestsMutex_);
        server.headsDue_[socket] = {std::chrono::steady_clock::now() +
                                        server.settings_.requestTimeout,
                                    clientKey(connection)};
    }

    static const char *endReason(MHD_RequestTerminationCode code)
    {
        switch (code) {
        case MHD_REQUEST_TERMINATED_TIMEOUT_REACHED:
            return "the connection was silent for the request time-out";
        case MHD_REQUEST_TERMINATED_DAEMON_SHUTDOWN:
            return "the receiver stopped";
        case MHD_REQUEST_TERMINATED_CLIENT_ABORT:
            return "the client closed the connection";
        case MHD_REQUEST_TERMINATED_COMPLETED_OK:
            return "the HTTP library answered it";
        default:
            return "the HTTP library refused it";
        }
    }

    static void dropped(CollectorServer &server, Request &request, const std::string &reason)
    {
        request.settled = true;
        // The partial folder goes first: when the drop is logged, it is gone.
        request.reader.reset();
        request.report.reset();
        server.writeLog(logTime() + " dropped " + logQuoted(request.method) + " " +
                        logQuoted(request.path) + " from " + request.address + ": " + reason);
    }

    static MHD_Result answer(CollectorServer &server, MHD_Connection *connection, Request &request,
                             int status, const std::string &text)
    {
        request.settled = true;
        request.reader.reset();
        // A refused report's folder is gone before the client reads the answer.
        if (status != 200) {
            request.report.reset();
            server.writeLog(logTime() + " refused " + std::to_string(status) + " " +
                            logQuoted(request.method) + " " + logQuoted(request.path) + " from " +
                            request.address + ": " + logQuoted(text));
        }
        const ResponseHandle response(MHD_create_response_from_buffer(
            text.size(), const_cast<char *>(text.data()), MHD_RESPMEM_MUST_COPY));
        const auto add = [&response](const char *name, const char *value) {
            return MHD_add_response_header(response.get(), name, value) == MHD_YES;
        };
        // After a refusal the rest of the body may lie unread, and must not be taken for the
        // next request.
        const bool closes = status != 200 || server.stopping_;
        if (!response || !add(MHD_HTTP_HEADER_CONTENT_TYPE, plainText) ||
            (status == 405 && !add(MHD_HTTP_HEADER_ALLOW, "POST")) ||
            (status == 415 && !add(MHD_HTTP_HEADER_ACCEPT_ENCODING, "gzip")) ||
            (status == 503 && !add(MHD_HTTP_HEADER_RETRY_AFTER, retryAfterSeconds)) ||
            (closes && !add(MHD_HTTP_HEADER_CONNECTION, "close")))
            return MHD_NO;
        return MHD_queue_response(connection, static_cast<unsigned>(status), response.get());
    }

    // The reply to an upload that failed in the report (what was sent, a limit, or the disk).
    static MHD_Result answerFailure(CollectorServer &server, MHD_Connection *connection,
                                    Request &request)
    {
        const IncomingReport &report = *request.report;
        switch (report.fault()) {
        case IncomingReport::Fault::Store:
            return answer(server, connection, request, 500,
                          "The report could not be stored: " + report.failure() + ".");
        case IncomingReport::Fault::TooLarge:
            return answer(server, connection, request, 413, "Refused: " + report.failure() + ".");
        case IncomingReport::Fault::Sender:
        case IncomingReport::Fault::None:
            break;
        }
        return answer(server, connection, request, 400, "Refused: " + report.failure() + ".");
    }

    // Everything that the head alone decides, answered before a byte of the body is read.
    static MHD_Result begin(CollectorServer &server, MHD_Connection *connection, Request &request)
    {
        if (isOverAddressShare(connection))
            return answer(server, connection, request, 503,
                          "Too many connections from " + request.address + "; try again later.");
        const HeaderList headers = requestHeaders(connection);
        const Framing framing = requestFraming(headers);
        if (!framing.error.empty())
            return answer(server, connection, request, 400,
                          "The request is malformed: " + framing.error + ".");
        if (!isUploadTarget(request.path, server.uploadUrl()))
            return answer(server, connection, request, 404,
                          "Reports go to " + std::string(uploadPath) + ".");
        if (request.method != MHD_HTTP_METHOD_POST)
            return answer(server, connection, request, 405, "Reports are sent with POST.");
        const std::vector<std::string> codings = contentCodings(headers);
        const bool gzip = isGzipOnly(codings);
        if (!codings.empty() && !gzip)
            return answer(server, connection, request, 415,
                          "A report body is sent as it is or with Content-Encoding: gzip.");
        const auto contentType =
            parseHeaderParameters(headerValue(connection, MHD_HTTP_HEADER_CONTENT_TYPE));
        if (!contentType || contentType->type != "multipart/form-data")
            return answer(server, connection, request, 400,
                          "A crash report must be sent as multipart/form-data.");
        const std::string *boundary = contentType->find("boundary");
        if (!boundary || !isValidBoundary(*boundary))
            return answer(server, connection, request, 400,
                          malformedBody("the Content-Type names no valid boundary"));
        if (framing.length && *framing.length > server.settings_.maxBodySize)
            return answer(server, connection, request, 413, tooLarge);
        std::string error;
        request.report = server.store_.open(&error);
        if (!request.report)
            return answer(server, connection, request, 500,
                          "The report could not be stored: " + error + ".");
        IncomingReport &report = *request.report;
        request.reader.emplace(
            *boundary, MultipartReader::Receiver{[&report](const PartHeader &part) {
                                                     return report.beginPart(part.name, part.isFile,
                                                                             part.filename);
                                                 },
                                                 [&report](const char *data, std::size_t size) {
                                                     return report.appendToPart(data, size);
                                                 },
                                                 [&report] { return report.endPart(); }});
        if (gzip)
            request.decoder.emplace([&server, &request](const char *data, std::size_t size) {
                request.decoded += size;
                return request.decoded <= server.settings_.maxBodySize &&
                       request.reader->feed(data, size);
            });
        return MHD_YES;
    }

    // False when the connection must end: the body grew over the limit or came too slowly.
    // The library cannot answer before the body is whole, so neither gets a reply.
    [[nodiscard]] static bool takeBody(CollectorServer &server, Request &request, const char *data,
                                       std::size_t size)
    {
        if (request.settled)
            return false;
        const Settings &settings = server.settings_;
        const auto earned = std::chrono::milliseconds(
            settings.minBytesPerSecond == 0 ? 0
                                            : request.received * 1000 / settings.minBytesPerSecond);
        if (Request::Clock::now() > request.start + settings.requestTimeout + earned) {
            dropped(server, request, "the request came too slowly");
            return false;
        }
        // The limit counts the body as it arrives: headers, delimiters and parts alike; a gzip
        // body's decoded bytes count too, so a small stream that decodes to a flood is cut off.
        request.received += size;
        if (request.received > settings.maxBodySize) {
            dropped(server, request,
                    "the body grew over " + std::to_string(settings.maxBodySize) + " bytes");
            return false;
        }
        // After a fault the rest of the body is read and thrown away, so that the client reads
        // the reply.
        if (!request.reading())
            return true;
        // A fault stays in the reader or the decoder and is answered once the body is whole;
        // the connection goes on either way.
        if (!request.decoder) {
            static_cast<void>(request.reader->feed(data, size));
            return true;
        }
        static_cast<void>(request.decoder->feed(data, size));
        if (request.decoded > settings.maxBodySize) {
            dropped(server, request,
                    "the decoded body grew over " + std::to_string(settings.maxBodySize) +
                        " bytes");
            return false;
        }
        return true;
    }

    static MHD_Result finish(CollectorServer &server, MHD_Connection *connection, Request &request)
    {
        if (request.settled)
            return MHD_NO;
        if (request.flush != Request::Flush::NotYet)
            return answerFlushed(server, connection, request);
        MultipartReader &reader = *request.reader;
        IncomingReport &report = *request.report;
        GzipDecoder *const decoder = request.decoder ? &*request.decoder : nullptr;
        if (decoder && !decoder->error().empty())
            return answer(server, connection, request, 400, corruptGzip(decoder->error()));
        if (!reader.error().empty())
            return answer(server, connection, request, 400, malformedBody(reader.error()));
        if (report.fault() != IncomingReport::Fault::None)
            return answerFailure(server, connection, request);
        if (decoder && !decoder->finish())
            return answer(server, connection, request, 400, corruptGzip(decoder->error()));
        if (!reader.finish())
            return answer(server, connection, request, 400, malformedBody(reader.error()));
        if (!report.commit(ReportSender{request.address,
                                        headerValue(connection, MHD_HTTP_HEADER_USER_AGENT),
                                        decoder ? "gzip" : ""}))
            return answerFailure(server, connection, request);
        // The answer waits for the flush of the group the report joins, the connection
        // suspended meanwhile; its resumption calls this again.
        request.flush = Request::Flush::Waiting;
        MHD_suspend_connection(connection);
        server.groupSync_.add([&request, connection](bool onDisk) {
            request.flush = onDisk ? Request::Flush::OnDisk : Request::Flush::Failed;
            MHD_resume_connection(connection);
        });
        return MHD_YES;
    }

    static MHD_Result answerFlushed(CollectorServer &server, MHD_Connection *connection,
                                    Request &request)
    {
        // Until the flush is done, the library may call again without waiting.
        if (request.flush == Request::Flush::Waiting)
            return MHD_YES;
        const IncomingReport &report = *request.report;
        if (request.flush == Request::Flush::Failed) {
            std::error_code ignored;
            std::filesystem::remove_all(report.folder(), ignored);
            return answer(server, connection, request, 500,
                          "The report could not be stored: the disk did not take it.");
        }
        const bool gzip = request.decoder.has_value();
        server.writeLog(
            logTime() + " stored " + report.id() + " prod=" + quotedField(report, "prod") +
            " ver=" + quotedField(report, "ver") + " dump=" + std::to_string(report.dumpSize()) +
            " bytes" +
            (gzip ? ", gzip body of " + std::to_string(request.received) + " bytes" : ""));
        return answer(server, connection, request, 200,
                      "Thank you. Your crash report was received as " + report.id() + ".");
    }
};

void MHD_DaemonCleanup::operator()(MHD_Daemon *daemon) const noexcept
{
    MHD_stop_daemon(daemon);
}

CollectorServer::CollectorServer(Settings settings)
    : settings_(std::move(settings)), store_(settings_.storageDir, settings_.reportLimits)
{}

CollectorServer::~CollectorServer()
{
    stop();
}

bool CollectorServer::start(int port, std::string *error)
{
    if (port_ != 0) {
        if (error)
            *error = "the collector was started before";
        return false;
    }
    if (!store_.prepare(error) || !groupSync_.start(store_.root(), error))
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto silence = static_cast<unsigned>(
        std::max<long long>(1, (settings_.requestTimeout.count() + 999) / 1000));
    daemon_.reset(MHD_start_daemon(
        MHD_USE_AUTO_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME, static_cast<std::uint16_t>(port),
        &Callbacks::admit, this, &Callbacks::access, this, MHD_OPTION_SOCK_ADDR, &address,
        MHD_OPTION_THREAD_POOL_SIZE, servingThreads(),
        // Over this limit connections wait in the listen queue. The library's own limit per
        // address counts a connection until it is cleaned up, after its close, and closes one
        // over it unlogged, so clients that reconnect at once would be cut off; admit() counts
        // live ones and logs its refusals.
        MHD_OPTION_CONNECTION_LIMIT, settings_.maxConnections, MHD_OPTION_LISTEN_BACKLOG_SIZE,
        listenBacklog,
        // RFC 9112's strictness where this library has it: an HTTP/1.1 request without Host
        // and a target with blanks get 400. (Blanks before a colon it refuses only in its
        // most tolerant mode, so requestFraming checks them.)
        MHD_OPTION_STRICT_FOR_CLIENT, 1, MHD_OPTION_CONNECTION_MEMORY_LIMIT, connectionMemory,
        MHD_OPTION_CONNECTION_TIMEOUT, silence, MHD_OPTION_URI_LOG_CALLBACK,
        &Callbacks::requestLine, this, MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::completed, this,
        MHD_OPTION_NOTIFY_CONNECTION, &Callbacks::connection, this, MHD_OPTION_UNESCAPE_CALLBACK,
        &Callbacks::keepEscapes, nullptr, MHD_OPTION_END));
    const MHD_DaemonInfo *bound =
        daemon_ ? MHD_get_daemon_info(daemon_.get(), MHD_DAEMON_INFO_BIND_PORT) : nullptr;
    if (!bound || bound->port == 0) {
        daemon_.reset();
        if (error)
            *error = "cannot listen on " + std::string(host) + ":" + std::to_string(port);
        return false;
    }
    port_ = bound->port;
    serving_ = true;
    headWatch_ = std::thread([this] { watchHeads(); });
    return true;
}

void CollectorServer::watchHeads()
{
    std::unique_lock<std::mutex> lock(requestsMutex_);
    while (!stopping_) {
        requestsChanged_.wait_for(lock, std::chrono::milliseconds(100));
        const auto now = std::chrono::steady_clock::now();
        for (auto due = headsDue_.begin(); due != headsDue_.end();) {
            if (due->second.due > now) {
                ++due;
                continue;
            }
            // The library offers no call to close a connection from another thread; shut
            // down, the socket ends the connection on the library's own thread. The peer makes
            // sure the number still names the late connection.
            sockaddr_storage peer{};
            socklen_t size = sizeof peer;
            if (getpeername(due->first, reinterpret_cast<sockaddr *>(&peer), &size) == 0 &&
                peerKey(reinterpret_cast<const sockaddr *>(&peer)) == due->second.peer) {
                ::shutdown(due->first, SHUT_RDWR);
                headsCut_.insert(due->first);
            }
            due = headsDue_.erase(due);
        }
    }
}

unsigned CollectorServer::servingThreads() const
{
    if (settings_.servingThreads != 0)
        return settings_.servingThreads;
    return std::max(1u, std::thread::hardware_concurrency());
}

std::filesystem::path CollectorServer::storageDir() const
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(store_.root(), ec);
    return ec ? store_.root() : absolute.lexically_normal();
}

std::string CollectorServer::uploadUrl() const
{
    return "http://" + std::string(host) + ":" + std::to_string(port_) + uploadPath;
}

unsigned CollectorServer::connectionsFrom(std::uint32_t address)
{
    const std::lock_guard<std::mutex> lock(requestsMutex_);
    const auto held = connectionsByAddress_.find(address);
    return held == connectionsByAddress_.end() ? 0 : held->second;
}

// True while a request is in flight or a connection holds bytes not yet read: a request
// that has begun to arrive, or one that came before the stop and is about to be read.
bool CollectorServer::waitingForClients() const
{
    if (requestsInFlight_ > 0)
        return true;
    std::vector<pollfd> sockets;
    for (const int socket : connectionSockets_)
        sockets.push_back(pollfd{socket, POLLIN, 0});
    return !sockets.empty() && ::poll(sockets.data(), sockets.size(), 0) > 0;
}

void CollectorServer::stop()
{
    if (!daemon_)
        return;
    stopping_ = true;
    {
        const std::lock_guard<std::mutex> lock(requestsMutex_);
        requestsChanged_.notify_all();
    }
    if (headWatch_.joinable())
        headWatch_.join();
    const auto deadline = std::chrono::steady_clock::now() + settings_.stopGrace;
    // Connections made before the stop wait in the listening socket's queue; they are taken
    // in and served before the library stops accepting.
    const MHD_DaemonInfo *listen = MHD_get_daemon_info(daemon_.get(), MHD_DAEMON_INFO_LISTEN_FD);
    pollfd queued{listen ? listen->listen_fd : -1, POLLIN, 0};
    while (queued.fd >= 0 && ::poll(&queued, 1, 0) > 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The library leaves the listening socket to its caller once it stops accepting, but it
    // must stay open until the daemon is gone.
    const MHD_socket listening = MHD_quiesce_daemon(daemon_.get());
    {
        // Polled: bytes arriving on an idle connection call nothing back.
        std::unique_lock<std::mutex> lock(requestsMutex_);
        while (waitingForClients() && std::chrono::steady_clock::now() < deadline)
            requestsChanged_.wait_for(lock, std::chrono::milliseconds(10));
    }
    // The library must not stop with a connection suspended: the last groups are flushed and
    // their connections resumed first.
    groupSync_.stop();
    // Closes every connection, idle or not; the requests' ends run before it returns.
    daemon_.reset();
    if (listening != MHD_INVALID_SOCKET)
        ::close(listening);
    serving_ = false;
}

void CollectorServer::writeLog(const std::string &line)
{
    const std::lock_guard<std::mutex> lock(logMutex_);
    if (settings_.log)
        settings_.log(line);
    else
        std::cout << line << std::endl;
}

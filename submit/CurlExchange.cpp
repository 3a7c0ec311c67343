// SPDX-License-Identifier: MIT
// The HTTP exchange over libcurl, the client on Linux and other Unix systems.
#include "CurlLibrary.h"
#include "ExchangeLimits.h"
#include "HttpExchange.h"
#include "Platform.h"
#include "UploadProgress.h"
#include "Utf8Conversion.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

struct EasyCleanup
{
    void operator()(CURL *handle) const noexcept { curlLibrary()->easyCleanup(handle); }
};

struct SlistCleanup
{
    void operator()(curl_slist *list) const noexcept { curlLibrary()->slistFreeAll(list); }
};

using HeaderList = std::unique_ptr<curl_slist, SlistCleanup>;

constexpr int okStatus = 200;

/// Everything the callbacks of one transfer share.
struct Transfer
{
    Transfer(const CurlLibrary &curl_, CURL *handle_, const TransferOptions &options_,
             curl_off_t requestSize_, HttpReply &reply_)
        : curl(curl_), handle(handle_), options(options_), limits(options_),
          requestSize(requestSize_), reply(reply_)
    {}

    const CurlLibrary &curl;
    CURL *handle;
    const TransferOptions &options;
    ExchangeLimits limits;
    curl_off_t requestSize; ///< bytes of the request body
    HttpReply &reply;
    /// Where the request body comes from while it is sent; nullptr when it is in memory.
    BodySource *source = nullptr;

    /// The reply head being received; a 1xx head is followed by the real one.
    int headStatus = 0;
    std::vector<std::string> headLength; ///< its Content-Length values
    std::string headRetryAfter;          ///< its Retry-After value
    bool headDone = false;

    /// Why a callback ended the transfer, when one did.
    UploadFailure stopped;

    /// The reply body's bytes counted so far: none until the first of them comes, which starts
    /// the reply's deadline. The request's count starts unknown, so that the first report of
    /// it counts as movement.
    curl_off_t received = 0;
    curl_off_t sent = -1;
    /// The transfer's sockets and the bytes the system had received on them at the last look.
    std::vector<curl_socket_t> sockets;
    std::uint64_t socketReceived = 0;
};

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

/// The status code of a status line "HTTP/1.1 200 OK" (or "HTTP/2 200"); 0 when it has none.
int statusOfLine(std::string_view line)
{
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos)
        return 0;
    const std::string_view code = line.substr(space + 1, 3);
    if (code.size() != 3 ||
        !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
}

/// Watches the reply head line by line. The status counts only once the head is complete: a
/// reply cut off after its status line has not answered.
std::size_t watchHead(char *data, std::size_t size, std::size_t count, void *context) noexcept
{
    auto &transfer = *static_cast<Transfer *>(context);
    const std::size_t length = size * count;
    // libcurl's progress counts body bytes only; a head arriving line by line is reply too.
    transfer.limits.replyMoved();
    if (transfer.headDone)
        return length; // trailers of a chunked body
    const std::string_view line(data, length);
    if (startsWithIgnoringCase(line, "HTTP/")) {
        transfer.headStatus = statusOfLine(line);
        transfer.headLength.clear();
        transfer.headRetryAfter.clear();
    } else if (startsWithIgnoringCase(line, "content-length:")) {
        transfer.headLength.push_back(std::string(trimmed(line.substr(15))));
    } else if (startsWithIgnoringCase(line, "retry-after:")) {
        transfer.headRetryAfter = trimmed(line.substr(12));
    } else if (trimmed(line).empty() && (transfer.headStatus < 100 || transfer.headStatus > 199)) {
        HttpReply &reply = transfer.reply;
        transfer.headDone = true;
        reply.status = transfer.headStatus;
        for (const std::string &value : transfer.headLength)
            reply.declareLength(value);
        reply.retryAfter = transfer.headRetryAfter;
        // The body of any other status is of no interest: the transfer ends with the head, as
        // it does for a declared length beyond the limit.
        if (reply.status != okStatus ||
            !reserveDeclaredLength(reply, transfer.options, transfer.stopped))
            return 0;
    }
    return length;
}

/// Collects the body of a 200 reply up to the reply limit.
std::size_t collectBody(char *data, std::size_t size, std::size_t count, void *context) noexcept
{
    auto &transfer = *static_cast<Transfer *>(context);
    const std::size_t length = size * count;
    if (!fitsReplyLimit(transfer.reply, length, transfer.options)) {
        transfer.stopped = limitFailure(FailureKind::ReplyTooLong, transfer.options);
        return 0;
    }
    try {
        transfer.reply.body.append(data, length);
    } catch (const std::bad_alloc &) {
        transfer.stopped = {FailureKind::Exchange, 0, "out of memory for the reply"};
        return 0;
    }
    return length;
}

/// Hands libcurl the next piece of a body that is read while it is sent; a body that cannot go
/// out as announced ends the transfer.
std::size_t readBody(char *buffer, std::size_t size, std::size_t count, void *context) noexcept
{
    auto &transfer = *static_cast<Transfer *>(context);
    std::size_t got = 0;
    try {
        if (transfer.source->read(buffer, size * count, got, transfer.stopped))
            return got;
    } catch (const std::bad_alloc &) {
        transfer.stopped = {FailureKind::Exchange, 0, "out of memory for the request"};
    }
    return CURL_READFUNC_ABORT;
}

/// Keeps the sockets libcurl opens for the transfer (more than one while it races addresses).
int keepSocket(void *context, curl_socket_t socket, curlsocktype purpose) noexcept
{
    auto &transfer = *static_cast<Transfer *>(context);
    if (purpose == CURLSOCKTYPE_IPCXN) {
        try {
            transfer.sockets.push_back(socket);
        } catch (const std::bad_alloc &) {
            // Unwatched, the socket's head bytes count only by the line.
        }
    }
    return CURL_SOCKOPT_OK;
}

/// Whether the connection has received bytes since the last look. libcurl hands a head on only
/// line by line and counts body bytes alone; the system counts every byte as it arrives.
bool socketReceivedMore(Transfer &transfer)
{
    std::uint64_t total = 0;
    for (const curl_socket_t socket : transfer.sockets) {
        std::uint64_t count = 0;
        if (platform::socketBytesReceived(socket, count))
            total += count;
    }
    const bool more = total != transfer.socketReceived;
    transfer.socketReceived = total;
    return more;
}

/// libcurl's progress callback, called at least about once a second: non-zero ends the
/// transfer. Until the connection is up libcurl's connect time-out rules. libcurl's own
/// low-speed check averages over several seconds, so it would notice a stall seconds late,
/// and its overall time-out would also cut a slow upload short. A watcher's cancel ends the
/// transfer here too, within the second.
int watchProgress(void *context, curl_off_t, curl_off_t received, curl_off_t,
                  curl_off_t sent) noexcept
{
    auto &transfer = *static_cast<Transfer *>(context);
    if (UploadProgress *const watcher = transfer.options.progress) {
        if (watcher->cancelRequested) {
            transfer.stopped = {FailureKind::Cancelled, 0, {}};
            return 1;
        }
        watcher->sentBytes = static_cast<std::uint64_t>(sent);
    }
    ExchangeLimits &limits = transfer.limits;
    curl_off_t connected = 0;
    if (transfer.curl.easyGetinfo(transfer.handle, CURLINFO_PRETRANSFER_TIME_T, &connected) ==
            CURLE_OK &&
        connected != 0)
        limits.connected();
    if (!limits.isConnected())
        return 0;
    if (sent != transfer.sent) {
        transfer.sent = sent;
        limits.requestMoved();
    }
    if (sent >= transfer.requestSize) {
        limits.requestOut();
        // Looked at only once the request is out: before, what the server sends (TLS's
        // tickets among it) is no reply.
        if (socketReceivedMore(transfer))
            limits.replyMoved();
    }
    if (received != transfer.received) {
        transfer.received = received;
        limits.replyMoved();
    }
    const FailureKind ran = limits.expired();
    if (ran == FailureKind::None)
        return 0;
    transfer.stopped = limitFailure(ran, transfer.options);
    return 1;
}

/// The request headers: the caller's one line, an empty Expect, which keeps libcurl from
/// waiting for "100 Continue" before a large body, and an empty Accept, since the request
/// names no accept types and libcurl would otherwise send its own. Without a line of the
/// caller's, libcurl's own form Content-Type is suppressed so that no Content-Type goes out.
/// A compressed body's encoding line comes last.
[[nodiscard]] bool makeHeaders(const CurlLibrary &curl, const HttpRequest &request,
                               HeaderList &headers)
{
    const char *lines[] = {request.headerLine.empty() ? "Content-Type:"
                                                      : request.headerLine.c_str(),
                           "Expect:", "Accept:", request.encodingLine};
    for (const char *line : lines) {
        if (!line)
            continue;
        curl_slist *next = curl.slistAppend(headers.get(), line);
        if (!next)
            return false;
        headers.release();
        headers.reset(next);
    }
    return true;
}

FailureKind kindOf(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT: // only the connect time-out is set
        return FailureKind::Connect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
        return FailureKind::Tls;
    case CURLE_PARTIAL_FILE:
        return FailureKind::ShortReply;
    default:
        return FailureKind::Exchange;
    }
}

} // namespace

bool exchangeOverHttp(const HttpRequest &request, const TransferOptions &options, HttpReply &reply,
                      UploadFailure &failure)
{
    const CurlLibrary *const library = curlLibrary();
    if (!library) {
        failure = {FailureKind::NoHttpClient, 0, "libcurl cannot be loaded"};
        return false;
    }
    const CurlLibrary &curl = *library;
    const UrlParts &url = request.url;
    // Rebuilt from the parts, so user name, password and fragment never reach libcurl.
    const std::string target = utf16ToUtf8(url.scheme) + "://" + utf16ToUtf8(url.host) + ":" +
                               std::to_string(url.port) + utf16ToUtf8(url.target);
    const std::string agent = userAgent();
    HeaderList headers;
    const std::unique_ptr<CURL, EasyCleanup> handle(curl.easyInit());
    if (!handle || !makeHeaders(curl, request, headers)) {
        failure = {FailureKind::NoHttpClient, 0, "libcurl cannot make a request"};
        return false;
    }
    CURL *h = handle.get();
    Transfer transfer(curl, h, options, static_cast<curl_off_t>(request.bodySize()), reply);
    transfer.source = request.source;
    char message[CURL_ERROR_SIZE] = {};
    // No cookie engine is switched on and nothing relaxes certificate checks.
    const bool configured =
        curl.easySetopt(h, CURLOPT_ERRORBUFFER, message) == CURLE_OK &&
        curl.easySetopt(h, CURLOPT_URL, target.c_str()) == CURLE_OK &&
        // The target goes out as split: libcurl would otherwise resolve "." and "..".
        curl.easySetopt(h, CURLOPT_PATH_AS_IS, 1L) == CURLE_OK &&
        curl.easySetopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl.easySetopt(h, CURLOPT_USERAGENT, agent.c_str()) == CURLE_OK &&
        curl.easySetopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
        curl.easySetopt(h, CURLOPT_POSTFIELDSIZE_LARGE, transfer.requestSize) == CURLE_OK &&
        (request.source
             ? curl.easySetopt(h, CURLOPT_POST, 1L) == CURLE_OK &&
                   curl.easySetopt(h, CURLOPT_READFUNCTION, readBody) == CURLE_OK &&
                   curl.easySetopt(h, CURLOPT_READDATA, &transfer) == CURLE_OK
             : curl.easySetopt(h, CURLOPT_POSTFIELDS, request.body.data()) == CURLE_OK) &&
        (request.verb == "POST" ||
         curl.easySetopt(h, CURLOPT_CUSTOMREQUEST, request.verb.c_str()) == CURLE_OK) &&
        curl.easySetopt(h, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds) == CURLE_OK &&
        curl.easySetopt(h, CURLOPT_XFERINFOFUNCTION, watchProgress) == CURLE_OK &&
        curl.easySetopt(h, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK &&
        curl.easySetopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
        curl.easySetopt(h, CURLOPT_SOCKOPTFUNCTION, keepSocket) == CURLE_OK &&
        curl.easySetopt(h, CURLOPT_SOCKOPTDATA, &transfer) == CURLE_OK &&
        (options.caFile.empty() ||
         curl.easySetopt(h, CURLOPT_CAINFO, options.caFile.c_str()) == CURLE_OK) &&
        // A proxy's answer to CONNECT is not the server's: only the server's heads are watched.
        curl.easySetopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK &&
        curl.easySetopt(h, CURLOPT_HEADERFUNCTION, watchHead) == CURLE_OK &&
        curl.easySetopt(h, CURLOPT_HEADERDATA, &transfer) == CURLE_OK &&
        curl.easySetopt(h, CURLOPT_WRITEFUNCTION, collectBody) == CURLE_OK &&
        curl.easySetopt(h, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
    if (!configured) {
        failure = {FailureKind::NoHttpClient, 0, "libcurl refused an option"};
        return false;
    }

    const CURLcode outcome = curl.easyPerform(h);
    // A refusal has answered once its head is in, however the transfer ended after it.
    if (reply.status != 0 && (reply.status != okStatus || outcome == CURLE_OK))
        return true;
    long proxyStatus = 0;
    if (transfer.stopped.kind != FailureKind::None) {
        failure = transfer.stopped;
    } else if (curl.easyGetinfo(h, CURLINFO_HTTP_CONNECTCODE, &proxyStatus) == CURLE_OK &&
               proxyStatus != 0 && (proxyStatus < 200 || proxyStatus > 299)) {
        failure = {FailureKind::Proxy, static_cast<int>(proxyStatus), message};
    } else {
        failure.kind = outcome == CURLE_OK ? FailureKind::Exchange : kindOf(outcome);
        failure.status = 0;
        failure.detail = message[0]            ? message
                         : outcome == CURLE_OK ? "the reply ended inside its head"
                                               : curl.easyStrerror(outcome);
    }
    return false;
}

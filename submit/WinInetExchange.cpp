// SPDX-License-Identifier: MIT
// The HTTP exchange over WinINet, the client on Windows.
//
// WinINet runs in its asynchronous mode and this thread waits for each call with a deadline,
// so the caller still blocks until the exchange is over. In the blocking mode Wine's WinINet
// takes the time-out options but a silent server held HttpSendRequestW for 30 s whatever they
// said, and closing the handles from another thread did not end the call. Waited for this way,
// the exchange gives up at its deadline and closes the handles: on Windows that cancels the
// pending call; Wine's goes on in the background until the server lets go, holding nothing of
// the caller's.
#include "ExchangeLimits.h"
#include "HttpExchange.h"
#include "UploadProgress.h"
#include "Utf8Conversion.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using Clock = ExchangeLimits::Clock;

constexpr int okStatus = 200;

/// The body goes out in pieces of this size: each piece that the server takes is movement.
constexpr DWORD pieceBytes = 64 * 1024;

struct InternetCloser
{
    void operator()(HINTERNET handle) const noexcept { InternetCloseHandle(handle); }
};

using InternetHandle = std::unique_ptr<void, InternetCloser>;

struct EventCloser
{
    void operator()(HANDLE event) const noexcept { CloseHandle(event); }
};

using Event = std::unique_ptr<void, EventCloser>;

/// What the status callback, on WinINet's threads, tells the waiting caller, and the memory a
/// pending call reads or writes. Each handle that names it as its context holds a reference,
/// given back when WinINet reports the handle closing, and so does the exchange: a call that
/// WinINet goes on with after the exchange has given up (Wine's does, until the server lets
/// go) never touches freed memory, and the caller does not wait for it.
struct Progress
{
    explicit Progress(const TransferOptions &options_) : options(options_), limits(options) {}

    Event completed{CreateEventW(nullptr, FALSE, FALSE, nullptr)};  ///< a pending call ended
    Event moved{CreateEventW(nullptr, FALSE, FALSE, nullptr)};      ///< the exchange went on
    Event pieceReady{CreateEventW(nullptr, FALSE, FALSE, nullptr)}; ///< chunk holds a piece
    Event pieceDone{CreateEventW(nullptr, FALSE, FALSE, nullptr)};  ///< the piece is written
    std::atomic<int> references{1};
    std::atomic<DWORD> error{ERROR_SUCCESS}; ///< of the call that ended; 0 when it succeeded
    const TransferOptions options;           ///< a copy: the limits outlive the caller's
    ExchangeLimits limits;
    DWORD available = 0;
    DWORD delivered = 0;
    std::vector<char> chunk;       ///< a piece of the request or of the reply, as it is moved
    HINTERNET request = nullptr;   ///< the request the writer writes to
    std::atomic<bool> stop{false}; ///< the writer is to end
    DWORD pieceError = ERROR_SUCCESS;

    bool ready() const { return completed && moved && pieceReady && pieceDone; }
};

void release(Progress *progress) noexcept
{
    if (--progress->references == 0)
        delete progress;
}

struct ProgressRelease
{
    void operator()(Progress *progress) const noexcept { release(progress); }
};

void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information,
                       DWORD) noexcept
{
    if (context == 0)
        return; // the session, which names no progress
    auto &progress = *reinterpret_cast<Progress *>(context);
    switch (status) {
    // A request on a kept-alive connection brings no word of connecting: its sending is the
    // sign that its connection stands.
    case INTERNET_STATUS_CONNECTED_TO_SERVER:
    case INTERNET_STATUS_SENDING_REQUEST:
        progress.limits.connected();
        SetEvent(progress.moved.get());
        break;
    case INTERNET_STATUS_RESPONSE_RECEIVED:
        progress.limits.replyMoved();
        SetEvent(progress.moved.get());
        break;
    case INTERNET_STATUS_REQUEST_COMPLETE: {
        const auto *result = static_cast<const INTERNET_ASYNC_RESULT *>(information);
        progress.error = result->dwResult ? ERROR_SUCCESS : result->dwError;
        SetEvent(progress.completed.get());
        break;
    }
    case INTERNET_STATUS_HANDLE_CLOSING:
        release(&progress); // the handle's last word: nothing more comes for it
        break;
    default:
        break;
    }
}

/// Writes each piece of the request's body that the exchange hands it, on a thread of its own:
/// Wine's InternetWriteFile sends on the calling thread until the server has taken the piece,
/// whatever the time-outs say, and the caller must be free to give up. Holds a reference.
void writePieces(Progress *progress) noexcept
{
    while (WaitForSingleObject(progress->pieceReady.get(), INFINITE) == WAIT_OBJECT_0 &&
           !progress->stop) {
        DWORD error = ERROR_SUCCESS;
        progress->delivered = 0;
        if (!InternetWriteFile(progress->request, progress->chunk.data(),
                               static_cast<DWORD>(progress->chunk.size()), &progress->delivered)) {
            error = GetLastError();
            if (error == ERROR_IO_PENDING &&
                WaitForSingleObject(progress->completed.get(), INFINITE) == WAIT_OBJECT_0)
                error = progress->error;
        }
        progress->pieceError = error;
        SetEvent(progress->pieceDone.get());
    }
    release(progress);
}

/// WinINet's text for an error number, in UTF-8; its messages live in wininet.dll.
std::string describeError(DWORD error)
{
    wchar_t text[512] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        GetModuleHandleW(L"wininet.dll"), error, 0, text,
                                        static_cast<DWORD>(std::size(text)), nullptr);
    std::string message = "WinINet error " + std::to_string(error);
    std::u16string words(reinterpret_cast<const char16_t *>(text), length);
    while (!words.empty() &&
           (words.back() == u'\r' || words.back() == u'\n' || words.back() == u' '))
        words.pop_back();
    if (!words.empty())
        message += ": " + utf16ToUtf8(words);
    return message;
}

bool isTlsError(DWORD error)
{
    switch (error) {
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
    case ERROR_INTERNET_SEC_CERT_CN_INVALID:
    case ERROR_INTERNET_INVALID_CA:
    case ERROR_INTERNET_SEC_CERT_ERRORS:
    case ERROR_INTERNET_SEC_CERT_NO_REV:
    case ERROR_INTERNET_SEC_CERT_REV_FAILED:
    case ERROR_INTERNET_SEC_CERT_REVOKED:
    case ERROR_INTERNET_SEC_INVALID_CERT:
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR:
    case ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED:
        return true;
    default:
        return false;
    }
}

/// How often a wait looks whether the watcher of the upload has cancelled it: well within the
/// second a cancel may take.
constexpr DWORD cancelCheckMilliseconds = 100;

/// A time-out option's value: no limit for 0 or less.
DWORD timeoutMilliseconds(long seconds)
{
    return seconds > 0 ? static_cast<DWORD>(std::min(seconds, 4000000L) * 1000) : INFINITE;
}

/// One exchange: the handles, their shared progress and the caller's limits.
class Exchange
{
public:
    Exchange(const TransferOptions &options, UploadFailure &failure)
        : options_(options), failure_(failure)
    {}
    ~Exchange()
    {
        if (writerStarted_) {
            progress_->stop = true;
            SetEvent(progress_->pieceReady.get());
        }
    }
    Exchange(const Exchange &) = delete;
    Exchange &operator=(const Exchange &) = delete;

    [[nodiscard]] bool run(const HttpRequest &request, HttpReply &reply);

private:
    bool fail(FailureKind kind, std::string detail)
    {
        failure_ = {kind, 0, std::move(detail)};
        return false;
    }

    /// Fails with the reason for WinINet's error number, judged by how far the exchange got.
    bool failWithError(DWORD error);

    /// Finishes a call that returned started: waits for it when it went on asynchronously,
    /// until it ends or a limit of the exchange runs out.
    [[nodiscard]] bool finish(BOOL started);
    /// Waits until done is signalled; false, with the failure, once a limit runs out first.
    [[nodiscard]] bool waitUntil(HANDLE done);
    /// Puts the piece bytes of the body from offset into the progress's chunk: copied from the
    /// body, or, for a body read while it is sent, what the writer left of the last piece
    /// topped up from the source.
    [[nodiscard]] bool fillPiece(const HttpRequest &request, DWORD offset, DWORD piece);
    /// Has the writer send the piece of the body in the progress's chunk.
    [[nodiscard]] bool writePiece();

    [[nodiscard]] bool openSession();
    [[nodiscard]] bool setTimeouts();
    [[nodiscard]] bool sendRequest(const HttpRequest &request);
    [[nodiscard]] bool readBody(HttpReply &reply);
    [[nodiscard]] bool queryHeader(DWORD query, DWORD &index, std::u16string &value);

    const TransferOptions &options_;
    UploadFailure &failure_;
    /// While the reply's head comes in WinINet tells of no byte of it; there its receive
    /// time-out watches for a stall, and this watch only for the reply's deadline.
    bool headUnseen_ = false;
    bool writerStarted_ = false;
    // Declared first, so it is given up last: every handle below names it as its context.
    std::unique_ptr<Progress, ProgressRelease> progress_{new (std::nothrow) Progress(options_)};
    InternetHandle session_;
    InternetHandle connection_;
    InternetHandle request_;
};

bool Exchange::failWithError(DWORD error)
{
    if (isTlsError(error))
        return fail(FailureKind::Tls, describeError(error));
    if (!progress_->limits.isConnected())
        return fail(FailureKind::Connect, describeError(error));
    // The send and receive time-outs are the stall time (see setTimeouts).
    if (error == ERROR_INTERNET_TIMEOUT)
        return fail(FailureKind::Stall, describeError(error));
    return fail(FailureKind::Exchange, describeError(error));
}

bool Exchange::finish(BOOL started)
{
    if (started)
        return true;
    const DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING)
        return failWithError(error);
    if (!waitUntil(progress_->completed.get()))
        return false;
    const DWORD outcome = progress_->error.load();
    return outcome == ERROR_SUCCESS || failWithError(outcome);
}

bool Exchange::waitUntil(HANDLE done)
{
    Progress &progress = *progress_;
    const HANDLE events[] = {done, progress.moved.get()};
    UploadProgress *const watcher = options_.progress;
    for (;;) {
        // Closing the handles ends the pending call, for a cancel as for a limit.
        if (watcher && watcher->cancelRequested)
            return fail(FailureKind::Cancelled, {});
        const ExchangeLimits::Limit limit = progress.limits.next(!headUnseen_);
        const DWORD longest = watcher ? cancelCheckMilliseconds : INFINITE - 1;
        DWORD wait = watcher ? cancelCheckMilliseconds : INFINITE;
        if (limit.at) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*limit.at - Clock::now()).count();
            if (left <= 0) {
                failure_ = limitFailure(limit.kind, options_);
                return false;
            }
            wait = static_cast<DWORD>(std::min<long long>(left, longest));
        }
        const DWORD woke = WaitForMultipleObjects(2, events, FALSE, wait);
        if (woke == WAIT_OBJECT_0)
            return true;
        if (woke == WAIT_FAILED)
            return fail(FailureKind::Exchange, "cannot wait for WinINet");
    }
}

bool Exchange::setTimeouts()
{
    // The documented limits of each blocking step: a receive that gets nothing for the stall
    // time ends the exchange, as a send does, and only they see bytes arrive inside a reply
    // head. Wine's WinINet ignores them; there the waits in finish() bound the exchange, a
    // silent server at the reply deadline.
    DWORD connect = timeoutMilliseconds(options_.connectTimeoutSeconds);
    DWORD stall = timeoutMilliseconds(options_.stallTimeoutSeconds);
    return InternetSetOptionW(session_.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &connect,
                              sizeof connect) &&
           InternetSetOptionW(session_.get(), INTERNET_OPTION_SEND_TIMEOUT, &stall, sizeof stall) &&
           InternetSetOptionW(session_.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &stall,
                              sizeof stall);
}

bool Exchange::openSession()
{
    const std::u16string agent = utf8ToUtf16(userAgent());
    session_.reset(InternetOpenW(reinterpret_cast<const wchar_t *>(agent.c_str()),
                                 INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr,
                                 INTERNET_FLAG_ASYNC));
    if (!session_)
        return fail(FailureKind::NoHttpClient, describeError(GetLastError()));
    if (InternetSetStatusCallbackW(session_.get(), onStatus) == INTERNET_INVALID_STATUS_CALLBACK ||
        !setTimeouts())
        return fail(FailureKind::NoHttpClient, describeError(GetLastError()));
    return true;
}

/// The value of one reply header at index, which then names the next one; false when there is
/// no such value.
bool Exchange::queryHeader(DWORD query, DWORD &index, std::u16string &value)
{
    // Room for 32 units first; a longer value is asked for again at its full length.
    std::vector<wchar_t> text(32);
    for (;;) {
        DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        DWORD next = index;
        if (HttpQueryInfoW(request_.get(), query, text.data(), &bytes, &next)) {
            value.assign(reinterpret_cast<const char16_t *>(text.data()), bytes / sizeof(wchar_t));
            index = next;
            return true;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return false;
        text.resize(bytes / sizeof(wchar_t) + 1);
    }
}

bool Exchange::readBody(HttpReply &reply)
{
    Progress &progress = *progress_;
    if (!reserveDeclaredLength(reply, options_, failure_))
        return false;
    for (;;) {
        // A call that had to wait is asked again: the count is then at hand.
        progress.available = 0;
        if (!InternetQueryDataAvailable(request_.get(), &progress.available, 0, 0)) {
            if (!finish(FALSE) ||
                !finish(InternetQueryDataAvailable(request_.get(), &progress.available, 0, 0)))
                return false;
        }
        if (progress.available == 0)
            return true;
        if (!fitsReplyLimit(reply, progress.available, options_)) {
            failure_ = limitFailure(FailureKind::ReplyTooLong, options_);
            return false;
        }
        progress.chunk.assign(progress.available, '\0');
        progress.delivered = 0;
        if (!finish(InternetReadFile(request_.get(), progress.chunk.data(), progress.available,
                                     &progress.delivered)))
            return false;
        if (progress.delivered == 0)
            return true;
        progress.limits.replyMoved();
        reply.body.append(progress.chunk.data(), progress.delivered);
    }
}

bool Exchange::writePiece()
{
    Progress &progress = *progress_;
    if (!writerStarted_) {
        progress.request = request_.get();
        ++progress.references;
        try {
            std::thread(writePieces, &progress).detach();
        } catch (const std::system_error &) {
            --progress.references;
            return fail(FailureKind::NoHttpClient, "cannot start the writer of the request");
        }
        writerStarted_ = true;
    }
    SetEvent(progress.pieceReady.get());
    if (!waitUntil(progress.pieceDone.get()))
        return false;
    if (progress.pieceError != ERROR_SUCCESS)
        return failWithError(progress.pieceError);
    return progress.delivered != 0 ||
           fail(FailureKind::Exchange, "WinINet took none of the request's body");
}

bool Exchange::fillPiece(const HttpRequest &request, DWORD offset, DWORD piece)
{
    std::vector<char> &chunk = progress_->chunk;
    if (!request.source) {
        chunk.assign(request.body.data() + offset, request.body.data() + offset + piece);
        return true;
    }
    chunk.erase(chunk.begin(),
                chunk.begin() + std::min<std::size_t>(progress_->delivered, chunk.size()));
    const std::size_t kept = chunk.size();
    chunk.resize(piece);
    std::size_t got = 0;
    if (!request.source->read(chunk.data() + kept, piece - kept, got, failure_))
        return false;
    chunk.resize(kept + got);
    return kept + got == piece || fail(FailureKind::UnreadableFile, "the body ended early");
}

bool Exchange::sendRequest(const HttpRequest &request)
{
    Progress &progress = *progress_;
    const auto context = reinterpret_cast<DWORD_PTR>(progress_.get());
    const auto total = static_cast<DWORD>(request.bodySize());
    INTERNET_BUFFERSW announced{};
    announced.dwStructSize = sizeof announced;
    announced.dwBufferTotal = total;
    if (!finish(HttpSendRequestExW(request_.get(), &announced, nullptr, 0, context)))
        return false;
    // The head is out, so the connection stands, whether made now or kept alive.
    progress.limits.connected();
    progress.limits.requestMoved();
    // Each piece is copied where a write that goes on after the exchange gave up still finds
    // it; the caller's body is not kept.
    for (DWORD offset = 0; offset < total; offset += progress.delivered) {
        const DWORD piece = std::min(pieceBytes, total - offset);
        if (!fillPiece(request, offset, piece) || !writePiece())
            return false;
        progress.limits.requestMoved();
        if (options_.progress)
            options_.progress->sentBytes = offset + progress.delivered;
    }
    progress.limits.requestOut();
    headUnseen_ = true;
    const bool answered = finish(HttpEndRequestW(request_.get(), nullptr, 0, context));
    headUnseen_ = false;
    if (answered)
        progress.limits.replyMoved();
    return answered;
}

bool Exchange::run(const HttpRequest &request, HttpReply &reply)
{
    if (!progress_ || !progress_->ready())
        return fail(FailureKind::NoHttpClient, "cannot make the events of an exchange");
    if (request.bodySize() > MAXDWORD)
        return fail(FailureKind::Exchange, "the request body is too large for WinINet");
    if (!openSession())
        return false;
    const UrlParts &url = request.url;
    const auto context = reinterpret_cast<DWORD_PTR>(progress_.get());
    ++progress_->references;
    connection_.reset(
        InternetConnectW(session_.get(), reinterpret_cast<const wchar_t *>(url.host.c_str()),
                         url.port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, context));
    if (!connection_) {
        --progress_->references;
        return fail(FailureKind::NoHttpClient, describeError(GetLastError()));
    }
    // No redirect is followed, nothing goes to the cache, no cookie is kept or sent, and no
    // credentials of the user are offered to a server that asks for them. A POST is never
    // answered from the cache.
    DWORD flags = INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTO_REDIRECT |
                  INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTH;
    if (url.scheme == u"https")
        flags |= INTERNET_FLAG_SECURE;
    const std::u16string verb = utf8ToUtf16(request.verb);
    ++progress_->references;
    request_.reset(HttpOpenRequestW(connection_.get(),
                                    reinterpret_cast<const wchar_t *>(verb.c_str()),
                                    reinterpret_cast<const wchar_t *>(url.target.c_str()), nullptr,
                                    nullptr, nullptr, flags, context));
    if (!request_) {
        --progress_->references;
        return fail(FailureKind::NoHttpClient, describeError(GetLastError()));
    }
    if (!request.headerLine.empty()) {
        const std::u16string line = utf8ToUtf16(request.headerLine);
        // When the line cannot be added the request goes out without it.
        // Fixed by design: its result is not examined (docs/design-choices.md).
        HttpAddRequestHeadersW(request_.get(), reinterpret_cast<const wchar_t *>(line.c_str()),
                               static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD);
    }
    // Without its encoding line a compressed body would be taken for the form itself.
    if (request.encodingLine) {
        const std::u16string line = utf8ToUtf16(request.encodingLine);
        if (!HttpAddRequestHeadersW(request_.get(), reinterpret_cast<const wchar_t *>(line.c_str()),
                                    static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD))
            return fail(FailureKind::NoHttpClient, describeError(GetLastError()));
    }
    if (!sendRequest(request))
        return false;

    std::u16string status;
    DWORD index = 0;
    if (!queryHeader(HTTP_QUERY_STATUS_CODE, index, status))
        return fail(FailureKind::Exchange, describeError(GetLastError()));
    const int code = std::atoi(utf16ToUtf8(status).c_str());
    // Wine's WinINet takes an answer without a status line for HTTP/0.9 and makes up the head
    // "HTTP/1.0 200 OK" with no header lines for it, and a head with no header line at all is
    // taken for that: such an answer is no HTTP reply.
    std::u16string head;
    index = 0;
    if (code <= 0 || !queryHeader(HTTP_QUERY_RAW_HEADERS_CRLF, index, head) ||
        head.compare(0, 5, u"HTTP/") != 0 || head.find(u"\r\n") == head.find(u"\r\n\r\n"))
        return fail(FailureKind::Exchange, "the answer is not HTTP");
    reply.status = code;
    std::u16string length;
    for (index = 0;;) {
        const DWORD asked = index;
        if (!queryHeader(HTTP_QUERY_CONTENT_LENGTH, index, length))
            break;
        reply.declareLength(utf16ToUtf8(length));
        if (index <= asked)
            break;
    }
    std::u16string retryAfter;
    index = 0;
    if (queryHeader(HTTP_QUERY_RETRY_AFTER, index, retryAfter))
        reply.retryAfter = utf16ToUtf8(retryAfter);
    return code != okStatus || readBody(reply);
}

} // namespace

bool exchangeOverHttp(const HttpRequest &request, const TransferOptions &options, HttpReply &reply,
                      UploadFailure &failure)
{
    Exchange exchange(options, failure);
    return exchange.run(request, reply);
}

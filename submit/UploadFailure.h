// SPDX-License-Identifier: MIT
#pragma once

#include <string>

/// What kind of thing stopped an upload. The user is shown one warning whatever it was; the
/// kind is for the maker reading the program's error output, and for tests.
enum class FailureKind
{
    None,           ///< nothing failed
    BadForm,        ///< a text field name that cannot be sent
    UnreadableFile, ///< a file field's file is not a regular file, cannot be read whole or held
    Url,            ///< the URL cannot be split, or its scheme is neither "http" nor "https"
    NoHttpClient,   ///< the platform's HTTP client cannot be loaded or set up
    Connect,        ///< no connection: name not resolved, refused, unreachable, connect time-out
    Proxy,          ///< the proxy refused to open the way to the server (407, 502, ...)
    Tls,            ///< the TLS handshake or the server's certificate failed
    Stall,          ///< nothing moved for the stall time while the request was going out
    ReplyDeadline,  ///< the reply did not arrive whole within the deadline after the request
    ReplyTooLong,   ///< the reply body is longer than the reply limit
    ShortReply,     ///< the reply body differs from its Content-Length, or that is no number
    Exchange,       ///< the connection broke, or the answer was not HTTP
    Status,         ///< the server answered with a status other than 200 not named below
    RateLimited,    ///< the server asked to be tried later: 429 or 503, maybe with Retry-After
    TooLarge,       ///< the body is over the upload limit (nothing sent) or the server said 413
    OverDailyLimit, ///< today's tally had reached the daily limit; nothing was sent
    Cancelled,      ///< the watcher of the upload ended it (UploadProgress::cancelRequested)
};

/// Why one upload failed: the kind, the server's status where it answered, the HTTP client's
/// own message where it gave one, and when the server asked to be tried again.
struct UploadFailure
{
    FailureKind kind = FailureKind::None;
    /// The server's status of a Status, RateLimited or TooLarge failure (0 for a body over the
    /// limit), the proxy's of a Proxy one, else 0.
    int status = 0;
    std::string
        detail; ///< the client's message (libcurl's error buffer, a WinINet error), may be empty
    /// The Retry-After header of a failed reply as written (white space around it removed) when
    /// it reads as seconds or an HTTP date (RetryAfter.h); empty when the reply has no such one.
    std::string retryAfter{};
};

/// A short stable name of the kind ("connect", "reply-deadline", ...), for logs and tests.
const char *failureKindName(FailureKind kind);

/// One line in English naming the failure and its detail, without a line end, for instance
/// "no connection to the server (Failed to connect to 127.0.0.1 port 9: Connection refused)".
std::string describeFailure(const UploadFailure &failure);

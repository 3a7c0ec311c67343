// SPDX-License-Identifier: MIT
#pragma once

#include "BodySource.h"
#include "TransferOptions.h"
#include "UploadFailure.h"
#include "UrlSplit.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// One request as it goes out.
struct HttpRequest
{
    const UrlParts &url;           ///< split; the scheme is "http" or "https"
    const std::string &verb;       ///< the method, "POST" for a form
    const std::string &headerLine; ///< one header line without its line end; empty adds none
    std::string_view body;         ///< sent whole as the request's content, unless source is set
    /// The body's Content-Encoding header line, for a compressed body; nullptr adds none.
    const char *encodingLine = nullptr;
    /// Where the body's bytes come from while it is sent, instead of body; nullptr for none.
    BodySource *source = nullptr;

    std::uint64_t bodySize() const { return source ? source->size() : body.size(); }
};

/// What one exchange brought back.
struct HttpReply
{
    /// The status of the final reply once its head (status line and every header) has arrived
    /// whole; 0 while it has not, so a reply cut off inside its head has no status.
    int status = 0;
    /// Whether the final reply carries a Content-Length header, and its value as written
    /// (surrounding white space removed). The caller judges whether it is a usable number.
    bool lengthDeclared = false;
    std::string declaredLength;
    /// The final reply's Retry-After header as written, white space around it removed; empty
    /// when it has none.
    std::string retryAfter;
    /// The body of a 200 reply as far as it was read; the body of any other status is not read.
    std::string body;

    /// Notes one Content-Length value of the final reply. Two that differ are kept together
    /// ("5, 6"), which no reading takes for a length.
    void declareLength(const std::string &value);
};

/// The failure of one of the limits of options running out, with a detail that names it: kind
/// is Connect (the connect time-out), Stall, ReplyDeadline or ReplyTooLong.
UploadFailure limitFailure(FailureKind kind, const TransferOptions &options);

/// Makes room in reply.body for the declared length of a 200 reply. False, with failure set,
/// when that length is beyond options.replyLimitBytes: such a body is refused before a byte of
/// it is read. A length that is no count reserves nothing; the caller's length test fails it.
[[nodiscard]] bool reserveDeclaredLength(HttpReply &reply, const TransferOptions &options,
                                         UploadFailure &failure);

/// Whether more bytes of body still fit under options.replyLimitBytes.
bool fitsReplyLimit(const HttpReply &reply, std::size_t more, const TransferOptions &options);

/// The user agent of every request: "CrashReporter/1.0 (<platform name>)".
std::string userAgent();

/// Carries out one exchange with the platform's HTTP client (libcurl, or WinINet on Windows):
/// connects, sends the request, and reads the reply head and, for status 200, the body to its
/// end. No redirect is followed, no cookie kept or sent, nothing cached; the system's proxy
/// settings apply and the server's certificate is checked by the client's default rules.
///
/// The time limits of options hold as ExchangeLimits tells, so no server holds the caller
/// longer than the connect time-out, the stall time and the reply deadline past the last byte
/// of the request it took; a body longer than options.replyLimitBytes is not read further.
///
/// True when a 200 reply was read to its end, or when the head of any other reply arrived
/// whole. False otherwise, with the reason in failure (kind and the client's message);
/// reply.status still tells whether a head arrived (a 200 whose body broke off keeps 200).
[[nodiscard]] bool exchangeOverHttp(const HttpRequest &request, const TransferOptions &options,
                                    HttpReply &reply, UploadFailure &failure);

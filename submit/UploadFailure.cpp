// SPDX-License-Identifier: MIT
#include "UploadFailure.h"

#include "HexEscape.h"
#include "RetryAfter.h"
#include "UtcTime.h"

#include <iterator>

namespace {

struct KindText
{
    FailureKind kind;
    const char *name;
    const char *summary;
};

/// In the order of FailureKind, so a kind's row is at its value.
constexpr KindText kindTexts[] = {
    {FailureKind::None, "none", "no failure"},
    {FailureKind::BadForm, "bad-form", "a form field name cannot be sent"},
    {FailureKind::UnreadableFile, "unreadable-file", "the report file cannot be read"},
    {FailureKind::Url, "url", "the report URL cannot be used"},
    {FailureKind::NoHttpClient, "no-http-client", "the HTTP client cannot be loaded"},
    {FailureKind::Connect, "connect", "no connection to the server"},
    {FailureKind::Proxy, "proxy", "the proxy refused the connection with status"},
    {FailureKind::Tls, "tls", "the secure connection failed"},
    {FailureKind::Stall, "stall", "the transfer stalled"},
    {FailureKind::ReplyDeadline, "reply-deadline", "the server's reply did not arrive in time"},
    {FailureKind::ReplyTooLong, "reply-too-long", "the server's reply is too long"},
    {FailureKind::ShortReply, "short-reply",
     "the server's reply does not match its Content-Length"},
    {FailureKind::Exchange, "exchange", "the exchange with the server broke off"},
    {FailureKind::Status, "status", "the server answered with status"},
    {FailureKind::RateLimited, "rate-limited", "the server asks to be tried later with status"},
    {FailureKind::TooLarge, "too-large", "the report is larger than the server takes"},
    {FailureKind::OverDailyLimit, "over-daily-limit", "today's upload limit is reached"},
    {FailureKind::Cancelled, "cancelled", "the upload was cancelled"},
};

constexpr bool inKindOrder()
{
    for (std::size_t i = 0; i < std::size(kindTexts); ++i) {
        if (static_cast<std::size_t>(kindTexts[i].kind) != i)
            return false;
    }
    return true;
}
static_assert(inKindOrder(), "kindTexts must list every FailureKind in order");

const KindText &textOf(FailureKind kind)
{
    const auto index = static_cast<std::size_t>(kind);
    return index < std::size(kindTexts) ? kindTexts[index] : kindTexts[0];
}

/// The detail with control bytes written as \xNN: a client message may quote what the server
/// sent, and the line goes to a terminal.
std::string printable(const std::string &text)
{
    return hexEscaped(text, [](unsigned char byte) { return byte < 0x20 || byte == 0x7F; });
}

/// When the server asked to be tried again, as read from its Retry-After; empty without one.
std::string whenAgain(const std::string &retryAfter)
{
    RetryAfter read;
    if (!readRetryAfter(retryAfter, read))
        return {};
    if (read.isDate)
        return ", again from " + formatUtcTime(read.date);
    return ", again in " + std::to_string(read.delaySeconds) + " s";
}

} // namespace

const char *failureKindName(FailureKind kind)
{
    return textOf(kind).name;
}

std::string describeFailure(const UploadFailure &failure)
{
    std::string line = textOf(failure.kind).summary;
    switch (failure.kind) {
    case FailureKind::Status:
    case FailureKind::Proxy:
        line += " " + std::to_string(failure.status);
        break;
    case FailureKind::RateLimited:
        line += " " + std::to_string(failure.status) + whenAgain(failure.retryAfter);
        break;
    case FailureKind::TooLarge:
        if (failure.status != 0)
            line += ", status " + std::to_string(failure.status);
        break;
    default:
        break;
    }
    if (!failure.detail.empty())
        line += " (" + printable(failure.detail) + ")";
    return line;
}

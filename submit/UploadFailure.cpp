// SPDX-License-Identifier: MIT
#include "UploadFailure.h"

#include "HexEscape.h"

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

} // namespace

const char *failureKindName(FailureKind kind)
{
    return textOf(kind).name;
}

std::string describeFailure(const UploadFailure &failure)
{
    std::string line = textOf(failure.kind).summary;
    if (failure.kind == FailureKind::Status || failure.kind == FailureKind::Proxy)
        line += " " + std::to_string(failure.status);
    if (!failure.detail.empty())
        line += " (" + printable(failure.detail) + ")";
    return line;
}

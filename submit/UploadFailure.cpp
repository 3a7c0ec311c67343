#include "UploadFailure.h"

const char *failureKindName(FailureKind kind)
{
    switch (kind) {
    case FailureKind::None:
        return "none";
    case FailureKind::BadForm:
        return "bad-form";
    case FailureKind::UnreadableFile:
        return "unreadable-file";
    case FailureKind::Url:
        return "url";
    case FailureKind::NoHttpClient:
        return "no-http-client";
    case FailureKind::Connect:
        return "connect";
    case FailureKind::Tls:
        return "tls";
    case FailureKind::Stall:
        return "stall";
    case FailureKind::ReplyDeadline:
        return "reply-deadline";
    case FailureKind::ReplyTooLong:
        return "reply-too-long";
    case FailureKind::ShortReply:
        return "short-reply";
    case FailureKind::Exchange:
        return "exchange";
    case FailureKind::Status:
        return "status";
    case FailureKind::OverDailyLimit:
        return "over-daily-limit";
    }
    return "unknown";
}

namespace {

const char *summary(FailureKind kind)
{
    switch (kind) {
    case FailureKind::None:
        return "no failure";
    case FailureKind::BadForm:
        return "a form field name cannot be sent";
    case FailureKind::UnreadableFile:
        return "the report file cannot be read";
    case FailureKind::Url:
        return "the report URL cannot be used";
    case FailureKind::NoHttpClient:
        return "the HTTP client cannot be loaded";
    case FailureKind::Connect:
        return "no connection to the server";
    case FailureKind::Tls:
        return "the secure connection failed";
    case FailureKind::Stall:
        return "the transfer stalled";
    case FailureKind::ReplyDeadline:
        return "the server's reply did not arrive in time";
    case FailureKind::ReplyTooLong:
        return "the server's reply is too long";
    case FailureKind::ShortReply:
        return "the server's reply does not match its Content-Length";
    case FailureKind::Exchange:
        return "the exchange with the server broke off";
    case FailureKind::Status:
        return "the server answered with status";
    case FailureKind::OverDailyLimit:
        return "today's upload limit is reached";
    }
    return "unknown failure";
}

/// The detail with control bytes written as \xNN: a client message may quote what the server
/// sent, and the line goes to a terminal.
std::string printable(const std::string &text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

std::string describeFailure(const UploadFailure &failure)
{
    std::string line = summary(failure.kind);
    if (failure.kind == FailureKind::Status)
        line += " " + std::to_string(failure.status);
    if (!failure.detail.empty())
        line += " (" + printable(failure.detail) + ")";
    return line;
}

// SPDX-License-Identifier: MIT
// The parts of an HTTP exchange that every HTTP client shares: the user agent, the reply's
// declared length and the limits on a reply.
#include "HttpExchange.h"

#include "DecimalNumber.h"
#include "Platform.h"

#include <algorithm>
#include <cstdint>
#include <exception>

std::string userAgent()
{
    // Fixed by design: the reporter's name, not the product's (docs/design-choices.md).
    return std::string("CrashReporter/1.0 (") + platform::name() + ")";
}

void HttpReply::declareLength(const std::string &value)
{
    if (!lengthDeclared)
        declaredLength = value;
    else if (declaredLength != value)
        declaredLength += ", " + value;
    lengthDeclared = true;
}

UploadFailure limitFailure(FailureKind kind, const TransferOptions &options)
{
    switch (kind) {
    case FailureKind::Connect:
        return {kind, 0,
                "no connection within " + std::to_string(options.connectTimeoutSeconds) + " s"};
    case FailureKind::Stall:
        return {kind, 0, "nothing moved for " + std::to_string(options.stallTimeoutSeconds) + " s"};
    case FailureKind::ReplyDeadline:
        return {kind, 0,
                "no complete reply within " + std::to_string(options.replyDeadlineSeconds) +
                    " s of the request"};
    default:
        return {kind, 0, "longer than " + std::to_string(options.replyLimitBytes) + " bytes"};
    }
}

bool reserveDeclaredLength(HttpReply &reply, const TransferOptions &options, UploadFailure &failure)
{
    std::uint64_t declared = 0;
    if (!reply.lengthDeclared || !parseDecimal(reply.declaredLength, declared))
        return true;
    if (declared > options.replyLimitBytes) {
        failure = {FailureKind::ReplyTooLong, 0,
                   "Content-Length " + reply.declaredLength + " is beyond the limit of " +
                       std::to_string(options.replyLimitBytes) + " bytes"};
        return false;
    }
    try {
        reply.body.reserve(static_cast<std::size_t>(declared));
    } catch (const std::exception &) {
        // Only a hint; the body still grows as it comes.
    }
    return true;
}

bool fitsReplyLimit(const HttpReply &reply, std::size_t more, const TransferOptions &options)
{
    return more <= options.replyLimitBytes - std::min(reply.body.size(), options.replyLimitBytes);
}

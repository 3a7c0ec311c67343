// SPDX-License-Identifier: MIT
// The HTTP half of FormUpload, shared by every HTTP client: the URL, the status rules, the
// length test and the decoding of the reply. The exchange itself is the platform's.
#include "DecimalNumber.h"
#include "FileContents.h"
#include "FormUpload.h"
#include "HttpExchange.h"
#include "RetryAfter.h"
#include "StreamedBody.h"
#include "UploadProgress.h"
#include "UrlSplit.h"
#include "Utf8Conversion.h"
#if CRASHREPORTER_GZIP_UPLOAD
#include "BodyCompression.h"
#endif

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <new>
#include <stdexcept>

namespace {

constexpr int okStatus = 200;
constexpr int proxyAuthenticationRequired = 407;

/// The kind of failure a status other than 200 makes: the statuses a collector sends for "too
/// fast, come back later" and "too large" have their own.
FailureKind kindOfStatus(int status)
{
    switch (status) {
    case 429: // Too Many Requests
    case 503: // Service Unavailable
        return FailureKind::RateLimited;
    case 413: // Content Too Large
        return FailureKind::TooLarge;
    default:
        return FailureKind::Status;
    }
}

/// The Retry-After value when it says anything: a garbled one names no time.
std::string readableRetryAfter(std::string value)
{
    RetryAfter read;
    return readRetryAfter(value, read) ? value : std::string{};
}

/// Hands a reason to a caller that asked for one.
bool failWith(UploadFailure *out, FailureKind kind, std::string detail = {}, int status = 0)
{
    if (out)
        *out = {kind, status, std::move(detail)};
    return false;
}

/// Turns an allocation failure into a false result: no exception leaves the subsystem.
template <typename Work> bool failingOnOutOfMemory(UploadFailure *failure, Work work) noexcept
{
    try {
        return work();
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    return failWith(failure, FailureKind::Exchange, "out of memory");
}

/// Which file of a form that could not be encoded cannot be read, and why: the files are
/// read once more for it, on this path of failure only.
[[maybe_unused]] std::string whyUnreadable(const FormMap &fileFields)
{
    for (const auto &[name, path] : fileFields) {
        std::string why;
        BodyBuffer scratch;
        if (!appendFileContents(path, scratch, &why))
            return utf16ToUtf8(path) + ": " + why;
    }
    return {};
}

/// transmitRequest, with the body's encoding line when it is compressed (else nullptr), and
/// the body's bytes from source while it is sent when source is given (body is then empty).
[[nodiscard]] bool transmit(const std::u16string &url, const std::u16string &verb,
                            const std::u16string &headerLine, const char *encodingLine,
                            std::string_view body, BodySource *source, std::u16string *reply,
                            int *status, const TransferOptions &options, UploadFailure *failure)
{
    if (status)
        *status = 0;
    UrlParts parts;
    int errorNumber = 0;
    switch (splitUrl(url, parts, errorNumber)) {
    case UrlSplitResult::Split:
        break;
    case UrlSplitResult::NoHttpClient:
        return failWith(failure, FailureKind::NoHttpClient, "libcurl cannot be loaded");
    case UrlSplitResult::Malformed:
        // Fixed by design: the bare number, on standard output (docs/design-choices.md).
        std::printf("%d\n", errorNumber);
        std::fflush(stdout);
        return failWith(failure, FailureKind::Url,
                        "cannot split the URL, error " + std::to_string(errorNumber));
    }
    if (parts.scheme != u"https" && parts.scheme != u"http")
        return failWith(failure, FailureKind::Url,
                        "the scheme \"" + utf16ToUtf8(parts.scheme) + "\" is not http or https");

    const std::string method = utf16ToUtf8(verb);
    const std::string header = FormUpload::toUtf8Bytes(headerLine);
    const HttpRequest request{parts, method, header, body, encodingLine, source};
    const std::uint64_t size = request.bodySize();
    if (options.bodyLimitBytes != 0 && size > options.bodyLimitBytes)
        return failWith(failure, FailureKind::TooLarge,
                        std::to_string(size) + " bytes, the upload limit is " +
                            std::to_string(options.bodyLimitBytes));
    if (options.progress)
        options.progress->bodyBytes = size;
    HttpReply answer;
    UploadFailure why;
    const bool answered = exchangeOverHttp(request, options, answer, why);
    // Origin servers do not ask for proxy credentials: a 407 is a proxy's on the way (a plain
    // HTTP one, or one the client names no tunnel of), and the server has not answered.
    if (answered && answer.status == proxyAuthenticationRequired)
        return failWith(failure, FailureKind::Proxy, "the proxy asks for credentials",
                        answer.status);
    if (status)
        *status = answer.status;
    if (!answered) {
        if (failure)
            *failure = std::move(why);
        return false;
    }
    // Fixed by design: 200 alone is sent, no other 2xx (docs/design-choices.md).
    if (answer.status != okStatus) {
        failWith(failure, kindOfStatus(answer.status), {}, answer.status);
        if (failure)
            failure->retryAfter = readableRetryAfter(std::move(answer.retryAfter));
        return false;
    }

    long long declared = -1;
    std::uint64_t length = 0;
    if (answer.lengthDeclared) {
        // A length that is there but no count cannot be checked, so the body cannot be
        // known to be whole.
        if (!parseDecimal(answer.declaredLength, length) || length > LLONG_MAX)
            return failWith(failure, FailureKind::ShortReply,
                            "Content-Length \"" + answer.declaredLength + "\" is not a byte count");
        declared = static_cast<long long>(length);
    }
    if (!FormUpload::readReplyBody(answer.body, declared, reply))
        return failWith(failure, FailureKind::ShortReply,
                        "Content-Length " + std::to_string(declared) + ", " +
                            std::to_string(answer.body.size()) + " bytes received");
    return true;
}

} // namespace

bool FormUpload::postForm(const std::u16string &url, const FormMap &textFields,
                          const FormMap &fileFields, std::u16string *reply, int *status,
                          const TransferOptions &options, UploadFailure *failure,
                          const FormMap &fileNames)
{
    if (!fieldNamesAreValid(textFields))
        return failWith(failure, FailureKind::BadForm, "a text field name cannot be sent");
    return failingOnOutOfMemory(failure, [&] {
        std::u16string boundary;
#if CRASHREPORTER_STREAM_UPLOAD && !CRASHREPORTER_GZIP_UPLOAD
        // Only the bytes around the files are held; each file is read while it goes out.
        StreamedBody streamed;
        std::string why;
        if (!encodeStreamedForm(textFields, fileFields, fileNames, options.sentFileName, boundary,
                                streamed, &why))
            return failWith(failure, FailureKind::UnreadableFile, std::move(why));
        return transmit(url, u"POST", contentTypeLine(boundary), nullptr, {}, &streamed, reply,
                        status, options, failure);
#else
        BodyBuffer body;
        if (!encodeWithUniqueBoundary(textFields, fileFields, boundary, body, fileNames,
                                      options.sentFileName))
            return failWith(failure, FailureKind::UnreadableFile, whyUnreadable(fileFields));
#if CRASHREPORTER_GZIP_UPLOAD
        // Only the compressed copy is held while it goes out.
        if (compressionPays(body.view())) {
            if (!gzipCompress(body))
                return failWith(failure, FailureKind::Exchange,
                                "libdeflate cannot compress the body");
            return transmit(url, u"POST", contentTypeLine(boundary), gzipEncodingLine, body.view(),
                            nullptr, reply, status, options, failure);
        }
#endif
        return transmit(url, u"POST", contentTypeLine(boundary), nullptr, body.view(), nullptr,
                        reply, status, options, failure);
#endif
    });
}

bool FormUpload::transmitRequest(const std::u16string &url, const std::u16string &verb,
                                 const std::u16string &headerLine, const std::string &body,
                                 std::u16string *reply, int *status, const TransferOptions &options,
                                 UploadFailure *failure)
{
    return failingOnOutOfMemory(failure, [&] {
        return transmit(url, verb, headerLine, nullptr, body, nullptr, reply, status, options,
                        failure);
    });
}

bool FormUpload::readReplyBody(const std::string &collected, long long declaredLength,
                               std::u16string *reply)
{
    if (declaredLength >= 0 && static_cast<unsigned long long>(declaredLength) != collected.size())
        return false;
    if (reply)
        *reply = utf8ToUtf16(collected);
    return true;
}

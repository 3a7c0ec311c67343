// The HTTP half of FormUpload: one POST over libcurl and the reply of a 200 answer.
#include "CurlLibrary.h"
#include "FormUpload.h"
#include "UrlSplit.h"
#include "Utf8Conversion.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>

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

constexpr long okStatus = 200;
constexpr const char *userAgent = "CrashReporter/1.0 (Linux)";
/// A declared Content-Length only hints at the size: the reservation never goes beyond this,
/// so a huge or lying value cannot exhaust memory before a byte has arrived.
constexpr curl_off_t largestReservation = 16 * 1024 * 1024;

/// Turns an allocation failure into a false result: no exception leaves the subsystem.
template <typename Work> bool failingOnOutOfMemory(Work work) noexcept
{
    try {
        return work();
    } catch (const std::bad_alloc &) {
        return false;
    } catch (const std::length_error &) {
        return false;
    }
}

/// Watches one transfer for a stall: no byte moving either way for limit, counted from the
/// moment the connection is up (the connect time-out rules before that). libcurl's own
/// low-speed check averages over several seconds, so it would notice a stall seconds late.
struct StallWatch
{
    const CurlLibrary &curl;
    CURL *handle;
    std::chrono::steady_clock::duration limit;
    curl_off_t received = -1;
    curl_off_t sent = -1;
    std::chrono::steady_clock::time_point lastMove{};
};

/// libcurl's progress callback, called at least about once a second: non-zero aborts.
int abortOnStall(void *context, curl_off_t, curl_off_t received, curl_off_t,
                 curl_off_t sent) noexcept
{
    auto &watch = *static_cast<StallWatch *>(context);
    const auto now = std::chrono::steady_clock::now();
    curl_off_t connected = 0;
    if (watch.curl.easyGetinfo(watch.handle, CURLINFO_PRETRANSFER_TIME_T, &connected) != CURLE_OK ||
        connected == 0 || received != watch.received || sent != watch.sent) {
        watch.received = received;
        watch.sent = sent;
        watch.lastMove = now;
        return 0;
    }
    return now - watch.lastMove >= watch.limit ? 1 : 0;
}

struct ReplySink
{
    const CurlLibrary &curl;
    CURL *handle;
    std::string bytes;
};

/// Collects the body of a 200 reply; for any other status it aborts the transfer, so that
/// body is never read.
std::size_t collectReply(char *data, std::size_t size, std::size_t count, void *context) noexcept
{
    auto &sink = *static_cast<ReplySink *>(context);
    long status = 0;
    if (sink.curl.easyGetinfo(sink.handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
        status != okStatus)
        return 0;
    const std::size_t length = size * count;
    const bool kept = failingOnOutOfMemory([&] {
        curl_off_t declared = -1;
        if (sink.bytes.empty() &&
            sink.curl.easyGetinfo(sink.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) ==
                CURLE_OK &&
            declared > 0)
            sink.bytes.reserve(static_cast<std::size_t>(std::min(declared, largestReservation)));
        sink.bytes.append(data, length);
        return true;
    });
    return kept ? length : 0;
}

/// The request headers: the caller's one line, an empty Expect, which keeps libcurl from
/// waiting for "100 Continue" before a large body, and an empty Accept, since the request
/// names no accept types and libcurl would otherwise send its own. Without a line of the
/// caller's, libcurl's own form Content-Type is suppressed so that no Content-Type goes out.
bool makeHeaders(const CurlLibrary &curl, const std::string &headerLine, HeaderList &headers)
{
    const char *lines[] = {headerLine.empty() ? "Content-Type:" : headerLine.c_str(),
                           "Expect:", "Accept:"};
    for (const char *line : lines) {
        curl_slist *next = curl.slistAppend(headers.get(), line);
        if (!next)
            return false;
        headers.release();
        headers.reset(next);
    }
    return true;
}

bool transmit(const std::u16string &url, const std::u16string &verb,
              const std::u16string &headerLine, const std::string &body, std::u16string *reply,
              int *status, const TransferOptions &options)
{
    if (status)
        *status = 0;
    UrlParts parts;
    int errorNumber = 0;
    if (!splitUrl(url, parts, errorNumber)) {
        std::printf("%d\n", errorNumber);
        std::fflush(stdout);
        return false;
    }
    if (parts.scheme != u"https" && parts.scheme != u"http")
        return false;
    const CurlLibrary *const library = curlLibrary();
    if (!library)
        return false;
    const CurlLibrary &curl = *library;

    // Rebuilt from the parts, so user name, password and fragment never reach libcurl.
    const std::string target = utf16ToUtf8(parts.scheme) + "://" + utf16ToUtf8(parts.host) + ":" +
                               std::to_string(parts.port) + utf16ToUtf8(parts.target);
    const std::string method = utf16ToUtf8(verb);
    HeaderList headers;
    const std::unique_ptr<CURL, EasyCleanup> handle(curl.easyInit());
    if (!handle || !makeHeaders(curl, FormUpload::toUtf8Bytes(headerLine), headers))
        return false;
    CURL *h = handle.get();
    ReplySink sink{curl, h, {}};
    StallWatch watch{curl, h, std::chrono::seconds(options.stallTimeoutSeconds)};
    const bool watchStalls = options.stallTimeoutSeconds > 0;
    // No cookie engine is switched on and nothing relaxes certificate checks.
    const bool configured =
        curl.easySetopt(h, CURLOPT_URL, target.c_str()) == CURLE_OK &&
        // The target goes out as split: libcurl would otherwise resolve "." and "..".
        curl.easySetopt(h, CURLOPT_PATH_AS_IS, 1L) == CURLE_OK &&
        curl.easySetopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl.easySetopt(h, CURLOPT_USERAGENT, userAgent) == CURLE_OK &&
        curl.easySetopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
        curl.easySetopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) ==
            CURLE_OK &&
        curl.easySetopt(h, CURLOPT_POSTFIELDS, body.data()) == CURLE_OK &&
        (method == "POST" ||
         curl.easySetopt(h, CURLOPT_CUSTOMREQUEST, method.c_str()) == CURLE_OK) &&
        curl.easySetopt(h, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds) == CURLE_OK &&
        (!watchStalls || (curl.easySetopt(h, CURLOPT_XFERINFOFUNCTION, abortOnStall) == CURLE_OK &&
                          curl.easySetopt(h, CURLOPT_XFERINFODATA, &watch) == CURLE_OK &&
                          curl.easySetopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK)) &&
        (options.caFile.empty() ||
         curl.easySetopt(h, CURLOPT_CAINFO, options.caFile.c_str()) == CURLE_OK) &&
        curl.easySetopt(h, CURLOPT_WRITEFUNCTION, collectReply) == CURLE_OK &&
        curl.easySetopt(h, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
    if (!configured)
        return false;

    const CURLcode outcome = curl.easyPerform(h);
    long code = 0;
    if (curl.easyGetinfo(h, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK || code == 0)
        return false;
    if (status)
        *status = static_cast<int>(code);
    // A body shorter than its Content-Length ends as CURLE_PARTIAL_FILE.
    if (code != okStatus || outcome != CURLE_OK)
        return false;
    curl_off_t declared = -1;
    if (curl.easyGetinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) != CURLE_OK)
        declared = -1;
    return FormUpload::readReplyBody(sink.bytes, declared, reply);
}

} // namespace

bool FormUpload::postForm(const std::u16string &url, const FormMap &textFields,
                          const FormMap &fileFields, std::u16string *reply, int *status,
                          const TransferOptions &options)
{
    if (!fieldNamesAreValid(textFields))
        return false;
    return failingOnOutOfMemory([&] {
        std::u16string boundary;
        std::string body;
        if (!encodeWithUniqueBoundary(textFields, fileFields, boundary, body))
            return false;
        return transmitRequest(url, u"POST", contentTypeLine(boundary), body, reply, status,
                               options);
    });
}

bool FormUpload::transmitRequest(const std::u16string &url, const std::u16string &verb,
                                 const std::u16string &headerLine, const std::string &body,
                                 std::u16string *reply, int *status, const TransferOptions &options)
{
    return failingOnOutOfMemory(
        [&] { return transmit(url, verb, headerLine, body, reply, status, options); });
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

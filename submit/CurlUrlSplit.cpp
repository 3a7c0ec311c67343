// SPDX-License-Identifier: MIT
// The URL split where libcurl is the HTTP client, by libcurl's own URL parser.
#include "UrlSplit.h"

#include "CurlLibrary.h"
#include "Utf8Conversion.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

struct UrlCleanup
{
    void operator()(CURLU *url) const noexcept { curlLibrary()->urlCleanup(url); }
};

struct CurlStringFree
{
    void operator()(char *text) const noexcept { curlLibrary()->free(text); }
};

constexpr std::size_t maxSchemeUnits = 15;
constexpr std::size_t maxHostUnits = 255;
constexpr std::size_t maxTargetUnits = 1023;

/// Fetches one part; a part the URL does not have (query, port of an unknown scheme) is empty.
CURLUcode getPart(const CurlLibrary &curl, CURLU *url, CURLUPart part, unsigned int flags,
                  std::string &text)
{
    char *raw = nullptr;
    const CURLUcode rc = curl.urlGet(url, part, &raw, flags);
    const std::unique_ptr<char, CurlStringFree> owned(raw);
    text = owned ? owned.get() : "";
    if (rc == CURLUE_NO_QUERY || rc == CURLUE_NO_PORT)
        return CURLUE_OK;
    return rc;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

UrlSplitResult splitUrl(const std::u16string &url, UrlParts &parts, int &errorNumber)
{
    const std::string text = utf16ToUtf8(url);
    const CurlLibrary *const curl = curlLibrary();
    if (!curl)
        return UrlSplitResult::NoHttpClient;
    const std::unique_ptr<CURLU, UrlCleanup> handle(curl->urlNew());
    CURLUcode rc = handle ? CURLUE_OK : CURLUE_OUT_OF_MEMORY;
    if (rc == CURLUE_OK && text.find('\0') != std::string::npos)
        rc = CURLUE_MALFORMED_INPUT;
    // Any scheme splits (the caller decides which it speaks); the path is taken as written.
    if (rc == CURLUE_OK)
        rc = curl->urlSet(handle.get(), CURLUPART_URL, text.c_str(),
                          CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS);
    std::string scheme, host, port, path, query;
    if (rc == CURLUE_OK)
        rc = getPart(*curl, handle.get(), CURLUPART_SCHEME, 0, scheme);
    if (rc == CURLUE_OK)
        rc = getPart(*curl, handle.get(), CURLUPART_HOST, 0, host);
    if (rc == CURLUE_OK)
        rc = getPart(*curl, handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT, port);
    // libcurl takes ":0" as written, but no connection can be made to port 0.
    if (rc == CURLUE_OK && !port.empty() && std::stoul(port) == 0)
        rc = CURLUE_BAD_PORT_NUMBER;
    if (rc == CURLUE_OK)
        rc = getPart(*curl, handle.get(), CURLUPART_PATH, 0, path);
    if (rc == CURLUE_OK)
        rc = getPart(*curl, handle.get(), CURLUPART_QUERY, 0, query);
    if (rc != CURLUE_OK) {
        errorNumber = rc;
        return UrlSplitResult::Malformed;
    }
    // libcurl hands the scheme back in lower case; the caller compares it as written.
    const std::string_view written = std::string_view(text).substr(0, scheme.size());
    if (equalIgnoringCase(written, scheme))
        scheme = written;
    if (!query.empty())
        path += "?" + query;

    parts.scheme = utf8ToUtf16(scheme);
    parts.host = utf8ToUtf16(host);
    parts.target = utf8ToUtf16(path);
    parts.port = port.empty() ? 0 : static_cast<std::uint16_t>(std::stoul(port));
    if (parts.scheme.size() > maxSchemeUnits || parts.host.size() > maxHostUnits ||
        parts.target.size() > maxTargetUnits) {
        errorNumber = urlPartTooLongError;
        return UrlSplitResult::Malformed;
    }
    return UrlSplitResult::Split;
}

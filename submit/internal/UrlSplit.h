// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

/// The pieces of a URL that an HTTP exchange needs. User name, password and fragment are not
/// kept; the query stays part of the request target.
struct UrlParts
{
    std::u16string scheme;  ///< as written in the URL (case kept), at most 15 units
    std::u16string host;    ///< an IPv6 literal keeps its brackets, at most 255 units
    std::uint16_t port = 0; ///< the URL's port, else 80 for "http", 443 for "https", else 0
    std::u16string target; ///< path and "?" query, "/" when the URL has no path, at most 1023 units
};

#ifdef _WIN32
/// Error number of a split whose scheme, host or target is longer than its limit:
/// ERROR_INSUFFICIENT_BUFFER, as InternetCrackUrlW reports a part too long for its buffer.
constexpr int urlPartTooLongError = 122;
#else
/// Error number of a split whose scheme, host or target is longer than its limit; it lies
/// outside the numbers libcurl's URL parser reports (CURLUcode).
constexpr int urlPartTooLongError = 1000;
#endif
/// How a split ended. No HTTP client is an outcome of its own, not an error number: there was
/// no parser to give one.
enum class UrlSplitResult
{
    Split,        ///< parts holds the URL's pieces
    Malformed,    ///< the URL is malformed or a part is longer than its limit
    NoHttpClient, ///< the parser of the HTTP client (libcurl's) cannot be loaded
};

/// Splits an absolute URL without decoding or escaping anything and without removing dot
/// segments. Any scheme is accepted. When the URL is malformed or a part is longer than its
/// limit, the reason is in errorNumber (a CURLUcode, on Windows the GetLastError number of
/// InternetCrackUrlW, or urlPartTooLongError). parts is unspecified unless the URL was split.
[[nodiscard]] UrlSplitResult splitUrl(const std::u16string &url, UrlParts &parts, int &errorNumber);

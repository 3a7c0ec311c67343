// SPDX-License-Identifier: MIT
// The URL split on Windows, by WinINet's own parser.
#include "UrlSplit.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <iterator>

namespace {

/// Buffers of the split, each with room for its terminating zero.
constexpr DWORD schemeUnits = 16;
constexpr DWORD hostUnits = 256;
constexpr DWORD pathUnits = 1024;

UrlSplitResult fail(int &errorNumber, DWORD error)
{
    errorNumber = static_cast<int>(error);
    return UrlSplitResult::Malformed;
}

std::u16string text(const wchar_t *units, DWORD length)
{
    return std::u16string(reinterpret_cast<const char16_t *>(units), length);
}

/// Whether the port written in url's authority, if any, is one from 1 to 65535: the parser
/// keeps only the low 16 bits of a larger number, and takes 0.
bool portIsUsable(const std::u16string &url)
{
    const std::size_t slashes = url.find(u"//");
    if (slashes == std::u16string::npos)
        return true;
    std::size_t start = slashes + 2;
    const std::size_t end = std::min(url.find_first_of(u"/?#", start), url.size());
    const std::size_t at = url.rfind(u'@', end);
    if (at != std::u16string::npos && at >= start)
        start = at + 1; // after the user name and password
    const std::size_t colon = url.rfind(u':', end == 0 ? 0 : end - 1);
    // No colon, or the last one inside an IPv6 literal: no port written.
    if (colon == std::u16string::npos || colon < start || url.find(u']', colon) < end)
        return true;
    unsigned long port = 0;
    for (std::size_t i = colon + 1; i < end; ++i)
        port = std::min(port * 10 + static_cast<unsigned long>(url[i] - u'0'), 65536ul);
    return colon + 1 == end || (port >= 1 && port <= 65535);
}

} // namespace

UrlSplitResult splitUrl(const std::u16string &url, UrlParts &parts, int &errorNumber)
{
    // The parser takes a space or a control character into the path, where it would break the
    // request line, and a NUL would end the text early.
    if (std::any_of(url.begin(), url.end(), [](char16_t c) { return c <= 0x20 || c == 0x7F; }))
        return fail(errorNumber, ERROR_INTERNET_INVALID_URL);
    wchar_t scheme[schemeUnits];
    wchar_t host[hostUnits];
    wchar_t path[pathUnits];
    // The query and fragment; the query joins the path within the path's limit.
    wchar_t extra[pathUnits];
    URL_COMPONENTSW pieces{};
    pieces.dwStructSize = sizeof pieces;
    pieces.lpszScheme = scheme;
    pieces.dwSchemeLength = schemeUnits;
    pieces.lpszHostName = host;
    pieces.dwHostNameLength = hostUnits;
    pieces.lpszUrlPath = path;
    pieces.dwUrlPathLength = pathUnits;
    pieces.lpszExtraInfo = extra;
    pieces.dwExtraInfoLength = pathUnits;
    // No flags: nothing is decoded or escaped. A length of 0 would mean "up to the NUL".
    if (url.empty() || !InternetCrackUrlW(reinterpret_cast<const wchar_t *>(url.data()),
                                          static_cast<DWORD>(url.size()), 0, &pieces))
        return fail(errorNumber, url.empty() ? ERROR_INTERNET_INVALID_URL : GetLastError());
    // An empty host, or a port written as 0 or beyond 65535, leaves nothing to connect to; the
    // parser takes all three.
    if (pieces.dwHostNameLength == 0 || !portIsUsable(url))
        return fail(errorNumber, ERROR_INTERNET_INVALID_URL);

    std::u16string target = text(path, pieces.dwUrlPathLength);
    const std::u16string query = text(extra, pieces.dwExtraInfoLength);
    target += query.substr(0, query.find(u'#'));
    if (target.empty() || target[0] != u'/')
        target.insert(0, 1, u'/');
    if (target.size() >= pathUnits)
        return fail(errorNumber, urlPartTooLongError);
    parts.scheme = text(scheme, pieces.dwSchemeLength);
    parts.host = text(host, pieces.dwHostNameLength);
    // An IPv6 literal keeps the brackets it had in the URL.
    if (parts.host.find(u':') != std::u16string::npos && parts.host[0] != u'[')
        parts.host = u"[" + parts.host + u"]";
    parts.port = pieces.nPort;
    parts.target = std::move(target);
    return UrlSplitResult::Split;
}

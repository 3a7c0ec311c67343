#include "RequestFraming.h"

#include "HeaderParameters.h"

#include <algorithm>
#include <string_view>
#include <strings.h>

namespace {

bool parseLength(std::string_view text, std::uint64_t &length)
{
    if (text.empty() || text.size() > 19)
        return false;
    length = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        length = length * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

RequestFraming invalid(std::string error)
{
    RequestFraming framing;
    framing.kind = RequestFraming::Kind::Invalid;
    framing.error = std::move(error);
    return framing;
}

} // namespace

RequestFraming requestFraming(const httplib::Headers &headers)
{
    RequestFraming framing;
    const auto [lengthsBegin, lengthsEnd] = headers.equal_range("Content-Length");
    for (auto header = lengthsBegin; header != lengthsEnd; ++header) {
        // A repeated header and a comma-separated list mean the same.
        std::string_view list = header->second;
        for (;;) {
            const std::size_t comma = std::min(list.find(','), list.size());
            std::uint64_t length = 0;
            if (!parseLength(trimmedBlanks(list.substr(0, comma)), length))
                return invalid("the Content-Length is not a decimal number");
            if (framing.kind == RequestFraming::Kind::Length && length != framing.length)
                return invalid("the Content-Length headers disagree");
            framing.kind = RequestFraming::Kind::Length;
            framing.length = length;
            if (comma == list.size())
                break;
            list.remove_prefix(comma + 1);
        }
    }
    const std::size_t codings = headers.count("Transfer-Encoding");
    if (codings == 0)
        return framing;
    if (framing.kind == RequestFraming::Kind::Length)
        return invalid("the request has both a Content-Length and a Transfer-Encoding");
    const std::string coding(trimmedBlanks(headers.find("Transfer-Encoding")->second));
    if (codings > 1 || strcasecmp(coding.c_str(), "chunked") != 0)
        return invalid("the only Transfer-Encoding accepted is chunked");
    framing.kind = RequestFraming::Kind::Chunked;
    return framing;
}

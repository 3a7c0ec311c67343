// SPDX-License-Identifier: MIT
#include "MultipartReader.h"

#include "HeaderParameters.h"

#include <algorithm>
#include <strings.h>

namespace {

// The header lines of one part, together; the reporter's take about 150 bytes.
constexpr std::size_t maxHeaderBytes = 16 * 1024;

const std::string crlf = "\r\n";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

MultipartReader::MultipartReader(std::string_view boundary, Receiver receiver)
    : delimiter_("\r\n--" + std::string(boundary)), receiver_(std::move(receiver)),
      // The first delimiter may open the body without the line end that precedes the
      // others; starting from one makes every delimiter look the same.
      buffer_(crlf)
{}

bool MultipartReader::malformed(std::string reason)
{
    error_ = std::move(reason);
    state_ = State::Failed;
    return false;
}

bool MultipartReader::refused()
{
    state_ = State::Failed;
    return false;
}

bool MultipartReader::feed(const char *data, std::size_t size)
{
    if (state_ == State::Failed)
        return false;
    buffer_.append(data, size);
    std::size_t at = 0;
    const bool ok = run(at);
    buffer_.erase(0, at);
    return ok;
}

bool MultipartReader::finish()
{
    if (state_ == State::Failed)
        return false;
    if (state_ == State::ClosePadding || state_ == State::Epilogue)
        return true;
    return malformed("the body ends before its closing delimiter");
}

// Consumes buffer_ from at on as far as it can be read now. Returns false on failure; true
// when it needs more bytes.
bool MultipartReader::run(std::size_t &at)
{
    for (;;) {
        const std::size_t before = at;
        const State state = state_;
        bool ok = true;
        switch (state_) {
        case State::Preamble:
        case State::Data:
            ok = readUpToDelimiter(at);
            break;
        case State::AfterDelimiter:
            if (at == buffer_.size())
                return true;
            if (buffer_[at] != '-') {
                state_ = State::PartPadding;
            } else if (buffer_.size() - at >= 2) {
                if (buffer_[at + 1] != '-')
                    return malformed("a delimiter is followed by other text");
                at += 2;
                state_ = State::ClosePadding;
            }
            break;
        case State::PartPadding:
            ok = readPadding(at, State::Headers);
            break;
        case State::Headers:
            ok = readHeaderLine(at);
            break;
        case State::ClosePadding:
            ok = readPadding(at, State::Epilogue);
            break;
        case State::Epilogue:
            at = buffer_.size();
            return true;
        case State::Failed:
            return false;
        }
        if (!ok)
            return false;
        if (at == before && state_ == state)
            return true; // needs more bytes
    }
}

bool MultipartReader::readUpToDelimiter(std::size_t &at)
{
    const bool inPart = state_ == State::Data;
    const std::size_t found = buffer_.find(delimiter_, at);
    if (found == std::string::npos) {
        // What may be the start of a delimiter waits for the next piece.
        const std::size_t keep = std::min(buffer_.size() - at, delimiter_.size() - 1);
        const std::size_t ready = buffer_.size() - at - keep;
        if (inPart && ready > 0 && !receiver_.partData(buffer_.data() + at, ready))
            return refused();
        at += ready;
        return true;
    }
    if (inPart) {
        if (found > at && !receiver_.partData(buffer_.data() + at, found - at))
            return refused();
        if (!receiver_.partEnds())
            return refused();
    }
    at = found + delimiter_.size();
    state_ = State::AfterDelimiter;
    return true;
}

// Blanks (RFC 2046's transport padding), then a line end; next is the state after it. Only
// the closing delimiter may also end the body here.
bool MultipartReader::readPadding(std::size_t &at, State next)
{
    while (at < buffer_.size() && isBlank(buffer_[at]))
        ++at;
    if (at == buffer_.size())
        return true;
    if (buffer_[at] != '\r' || (buffer_.size() - at >= 2 && buffer_[at + 1] != '\n'))
        return malformed(next == State::Epilogue ? "text follows the closing delimiter"
                                                 : "a delimiter is followed by other text");
    if (buffer_.size() - at < 2)
        return true;
    at += 2;
    state_ = next;
    headerBytes_ = 0;
    sawDisposition_ = false;
    header_ = PartHeader();
    return true;
}

bool MultipartReader::readHeaderLine(std::size_t &at)
{
    const std::size_t end = buffer_.find(crlf, at);
    std::size_t stop = end == std::string::npos ? buffer_.size() : end;
    // A CR that may begin the line end counts only with its LF, so that how the body was cut
    // into pieces does not move the limit.
    if (end == std::string::npos && stop > at && buffer_[stop - 1] == '\r')
        --stop;
    const std::size_t length = stop - at;
    if (headerBytes_ + length > maxHeaderBytes)
        return malformed("the headers of a part are longer than " + std::to_string(maxHeaderBytes) +
                         " bytes");
    if (end == std::string::npos)
        return true;
    headerBytes_ += length + crlf.size();
    const std::string_view line(buffer_.data() + at, length);
    at = end + crlf.size();
    if (!line.empty())
        return takeHeader(line);
    if (!sawDisposition_)
        return malformed("a part has no Content-Disposition");
    if (!receiver_.partBegins(header_))
        return refused();
    state_ = State::Data;
    return true;
}

bool MultipartReader::takeHeader(std::string_view line)
{
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos || isBlank(line.front()))
        return malformed("a part header is not of the form 'Name: value'");
    const std::string name(line.substr(0, colon));
    if (name.find_first_of(" \t") != std::string::npos)
        return malformed("a part header is not of the form 'Name: value'");
    if (strcasecmp(name.c_str(), "Content-Disposition") != 0)
        return true;
    if (sawDisposition_)
        return malformed("a part has two Content-Disposition headers");
    sawDisposition_ = true;
    const auto disposition = parseHeaderParameters(line.substr(colon + 1));
    if (!disposition || disposition->type != "form-data")
        return malformed("a part's Content-Disposition is not form-data with parameters");
    const std::string *partName = disposition->find("name");
    if (!partName || partName->empty())
        return malformed("a part has no name");
    header_.name = *partName;
    const std::string *filename = disposition->find("filename");
    header_.isFile = filename != nullptr;
    header_.filename = filename ? *filename : std::string();
    return true;
}

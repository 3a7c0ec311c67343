// SPDX-License-Identifier: MIT
#include "HeaderParameters.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// RFC 9110's token characters, and '/' for the type/subtype of a media type.
bool isTokenText(std::string_view text, bool allowSlash)
{
    static const char *const extra = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
        // isalnum is undefined for negative values, which bytes from 0x80 up have where char is
        // signed.
        const auto byte = static_cast<unsigned char>(c);
        // strchr also finds the null that ends its string, so a null byte in the text has to be
        // ruled out first.
        return std::isalnum(byte) || (c != '\0' && std::strchr(extra, c)) ||
               (allowSlash && c == '/');
    });
}

// Wider than a token: an unquoted value may hold characters such as '/', ':' or '=' and bytes from
// 0x80 up, but no blank, control character or quote.
bool isPlainValue(std::string_view text)
{
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= ' ' || byte == 0x7F || c == '"';
    });
}

std::string lowercase(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// True when text, after a quoted string, ends the value or goes on with another parameter
// ("; name=").
bool endsQuotedString(std::string_view text)
{
    text = trimmedBlanks(text);
    if (text.empty())
        return true;
    if (text.front() != ';')
        return false;
    const std::string_view next = trimmedBlanks(text.substr(1));
    const std::size_t equals = next.find('=');
    // A lone ';' after the quote also ends the string, in step with parseHeaderParameters, which
    // accepts a trailing one.
    return next.empty() || (equals != std::string_view::npos &&
                            isTokenText(trimmedBlanks(next.substr(0, equals)), false));
}

// Where the quoted string that opens rest (after its quote) ends: at the first quote followed
// by the end or by another parameter, so that a file name with '"; ' in it stays whole in the
// last parameter. npos when there is none.
std::size_t closingQuote(std::string_view rest)
{
    // In a"; b.txt" the quote at 1 is followed by "; b.txt" without an '=', so it belongs to the
    // value; the quote at 9 has nothing after it and is returned.
    for (std::size_t at = rest.find('"'); at != std::string_view::npos;
         at = rest.find('"', at + 1)) {
        if (endsQuotedString(rest.substr(at + 1)))
            return at;
    }
    return std::string_view::npos;
}

} // namespace

std::string_view trimmedBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

const std::string *HeaderParameters::find(std::string_view name) const
{
    // The comparison is exact, which works because the parser stores names in lowercase. The
    // result points into parameters, so adding to them may invalidate it.
    const auto found = std::find_if(parameters.begin(), parameters.end(),
                                    [&](const auto &parameter) { return parameter.first == name; });
    return found == parameters.end() ? nullptr : &found->second;
}

std::optional<HeaderParameters> parseHeaderParameters(std::string_view value)
{
    HeaderParameters parsed;
    // Without a ';' find gives npos, and the minimum makes the whole value the type.
    const std::size_t typeEnd = std::min(value.find(';'), value.size());
    const std::string_view type = trimmedBlanks(value.substr(0, typeEnd));
    // An empty type is refused here. A slash is allowed but not required, so both
    // multipart/form-data and form-data pass.
    if (!isTokenText(type, true))
        return std::nullopt;
    parsed.type = lowercase(type);
    value.remove_prefix(typeEnd);
    // Each round takes one ';' and one parameter off the front. Text left over after a closing
    // quote does not start with ';' and fails the check below.
    while (!(value = trimmedBlanks(value)).empty()) {
        if (value.front() != ';')
            return std::nullopt;
        value.remove_prefix(1);
        value = trimmedBlanks(value);
        if (value.empty())
            break; // a trailing ';' adds nothing
        const std::size_t equals = value.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::string_view name = trimmedBlanks(value.substr(0, equals));
        if (!isTokenText(name, false))
            return std::nullopt;
        value = trimmedBlanks(value.substr(equals + 1));
        std::string_view parameter;
        if (!value.empty() && value.front() == '"') {
            const std::size_t end = closingQuote(value.substr(1));
            if (end == std::string_view::npos)
                return std::nullopt;
            parameter = value.substr(1, end);
            // end counts from behind the opening quote, so both quotes are added: for "ab" it is
            // 2, and 4 characters are removed.
            value.remove_prefix(end + 2);
        } else {
            // An unquoted value cannot contain ';', since the first one ends it.
            const std::size_t end = std::min(value.find(';'), value.size());
            parameter = trimmedBlanks(value.substr(0, end));
            if (!isPlainValue(parameter))
                return std::nullopt;
            value.remove_prefix(end);
        }
        std::string lowerName = lowercase(name);
        // Compared in lowercase, so Name and name count as the same parameter, and a repeat is
        // refused rather than one value silently winning.
        if (parsed.find(lowerName))
            return std::nullopt;
        // Copied into strings, because the views point into the caller's text, which the result
        // may outlive.
        parsed.parameters.emplace_back(std::move(lowerName), std::string(parameter));
    }
    return parsed;
}

bool isValidBoundary(std::string_view boundary)
{
    // The space is in this set because it may stand inside a boundary; the separate test of the
    // last character accepts "a b" but refuses "a ".
    static const char *const punctuation = "'()+_,-./:=? ";
    return !boundary.empty() && boundary.size() <= 70 && boundary.back() != ' ' &&
           std::all_of(boundary.begin(), boundary.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) ||
                      (c != '\0' && std::strchr(punctuation, c));
           });
}

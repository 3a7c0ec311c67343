// SPDX-License-Identifier: MIT
// The encoding half of FormUpload: field names, boundary, header line and the multipart body.
#include "FileContents.h"
#include "FormUpload.h"
#include "Platform.h"
#include "Utf8Conversion.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr std::string_view crlf = "\r\n";

/// Appends "--" and the boundary, noting where it starts so the boundary can be replaced later.
void appendDelimiter(std::string &body, const std::string &boundary,
                     std::vector<std::size_t> *delimiters)
{
    if (delimiters)
        delimiters->push_back(body.size());
    body += "--";
    body += boundary;
}

/// The bytes of a Content-Disposition parameter value with the three bytes that would end the
/// quoted value or the header line percent-escaped.
std::string escapedParameter(const std::string &bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

bool encodeRecordingDelimiters(const FormMap &textFields, const FormMap &fileFields,
                               const FormMap &fileNames, const std::u16string &boundary,
                               std::string &body, std::vector<std::size_t> *delimiters,
                               SentFileName sent)
{
    const std::string b = FormUpload::toUtf8Bytes(boundary);
    if (b.empty())
        return false;
    body.clear();
    for (const auto &[name, value] : textFields) {
        appendDelimiter(body, b, delimiters);
        body += crlf;
        body += "Content-Disposition: form-data; name=\"";
        body += FormUpload::toUtf8Bytes(name);
        body += "\"\r\n\r\n";
        body += FormUpload::toUtf8Bytes(value);
        body += crlf;
    }
    for (const auto &[name, path] : fileFields) {
        appendDelimiter(body, b, delimiters);
        body += crlf;
        const auto named = fileNames.find(name);
        if (!FormUpload::encodeFilePart(
                name, path, body,
                named == fileNames.end() ? FormUpload::sentFileName(path, sent) : named->second))
            return false;
    }
    appendDelimiter(body, b, delimiters);
    body += "--\r\n";
    return true;
}

/// True when the boundary occurs in body anywhere but right after a recorded "--". The
/// search skips ahead by the boundary's length where it can, so a dump full of hyphens (the
/// boundary's first 27 bytes) does not make it compare at every byte.
bool occursInContent(const std::string &body, const std::string &boundary,
                     const std::vector<std::size_t> &delimiters)
{
    const std::boyer_moore_horspool_searcher searcher(boundary.begin(), boundary.end());
    for (auto at = std::search(body.begin(), body.end(), searcher); at != body.end();
         at = std::search(at + 1, body.end(), searcher)) {
        const auto offset = static_cast<std::size_t>(at - body.begin());
        if (offset < 2 || !std::binary_search(delimiters.begin(), delimiters.end(), offset - 2))
            return true;
    }
    return false;
}

} // namespace

bool FormUpload::fieldNamesAreValid(const FormMap &textFields)
{
    return std::all_of(textFields.begin(), textFields.end(), [](const auto &field) {
        const std::u16string &name = field.first;
        return !name.empty() && std::all_of(name.begin(), name.end(), [](char16_t unit) {
            return unit >= 0x20 && unit <= 0x7F && unit != u'"';
        });
    });
}

std::u16string FormUpload::newBoundary()
{
    // Fixed by design: never seeded, the same boundaries every run (docs/design-choices.md).
    // Drawn one after the other: the first value goes into the first eight digits.
    const auto first = static_cast<unsigned int>(std::rand());
    const auto second = static_cast<unsigned int>(std::rand());
    char text[44];
    std::snprintf(text, sizeof text, "%s%08X%08X", "---------------------------", first, second);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::u16string FormUpload::contentTypeLine(const std::u16string &boundary)
{
    return u"Content-Type: multipart/form-data; boundary=" + boundary;
}

bool FormUpload::encodeBody(const FormMap &textFields, const FormMap &fileFields,
                            const std::u16string &boundary, std::string &body,
                            const FormMap &fileNames, SentFileName sent)
{
    return encodeRecordingDelimiters(textFields, fileFields, fileNames, boundary, body, nullptr,
                                     sent);
}

bool FormUpload::encodeWithUniqueBoundary(const FormMap &textFields, const FormMap &fileFields,
                                          std::u16string &boundary, std::string &body,
                                          const FormMap &fileNames, SentFileName sent)
{
    std::vector<std::size_t> delimiters;
    std::u16string candidate = newBoundary();
    if (!encodeRecordingDelimiters(textFields, fileFields, fileNames, candidate, body, &delimiters,
                                   sent))
        return false;
    // Each boundary is a distinct 43-byte text, so only finitely many can occur in the body.
    while (occursInContent(body, toUtf8Bytes(candidate), delimiters)) {
        candidate = newBoundary();
        const std::string b = toUtf8Bytes(candidate);
        for (const std::size_t at : delimiters)
            std::copy(b.begin(), b.end(), body.begin() + static_cast<std::ptrdiff_t>(at + 2));
    }
    boundary = std::move(candidate);
    return true;
}

std::u16string FormUpload::sentFileName(const std::u16string &path, SentFileName sent)
{
    if (sent == SentFileName::Path)
        return path;
    return path.substr(platform::fileNameStart(path));
}

bool FormUpload::encodeFilePart(const std::u16string &name, const std::u16string &path,
                                std::string &body, const std::u16string &fileName)
{
    const std::string n = toUtf8Bytes(name);
    const std::string p = toUtf8Bytes(fileName.empty() ? path : fileName);
    if (n.empty() || p.empty())
        return false;
    body += "Content-Disposition: form-data; name=\"";
    body += escapedParameter(n);
    // Fixed by design: the whole path unless the build sends the name alone
    // (docs/design-choices.md).
    body += "\"; filename=\"";
    body += escapedParameter(p);
    body += "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    if (!appendFileContents(path, body))
        return false;
    body += crlf;
    return true;
}

bool FormUpload::readWholeFile(const std::u16string &path, std::string &buffer)
{
    buffer.clear();
    return appendFileContents(path, buffer);
}

std::string FormUpload::toUtf8Bytes(const std::u16string &text)
{
    return utf16ToUtf8UpToNul(text);
}

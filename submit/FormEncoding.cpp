// SPDX-License-Identifier: MIT
// The encoding half of FormUpload: field names, boundary, header line and the multipart body.
#include "FileContents.h"
#include "FormUpload.h"
#include "PieceSearch.h"
#include "Platform.h"
#include "StreamedBody.h"
#include "Utf8Conversion.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr std::string_view crlf = "\r\n";

/// Appends "--" and the boundary, noting where it starts so the boundary can be replaced later.
void appendDelimiter(BodyBuffer &body, const std::string &boundary,
                     std::vector<std::size_t> *delimiters)
{
    if (delimiters)
        delimiters->push_back(body.size());
    body += "--";
    body += boundary;
}

/// Where the bytes of a file part lie in the body: [begin, end).
struct Span
{
    std::size_t begin;
    std::size_t end;
};

/// What the encoder notes for the boundary search when it is given a first boundary: where the
/// delimiters start, where each file's bytes lie, and whether the first boundary occurs in them.
struct BoundaryNotes
{
    std::vector<std::size_t> delimiters;
    std::vector<Span> files;
    PieceSearch inFiles;
    /// Where the files go instead of into the body, when they are read while it is sent; the
    /// body is then its skeleton, and why says which file could not be opened.
    StreamedBody *streamed = nullptr;
    std::string why;
};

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

/// The file name each part carries: the one fileNames records for it, else its path as sent
/// says.
struct FileNaming
{
    const FormMap &recorded;
    SentFileName sent;

    std::u16string of(const std::u16string &name, const std::u16string &path) const
    {
        const auto named = recorded.find(name);
        return named == recorded.end() ? FormUpload::sentFileName(path, sent) : named->second;
    }
};

/// encodeFilePart, noting where the file's bytes lie and searching them as they are read.
bool appendFilePart(const std::u16string &name, const std::u16string &path,
                    const std::u16string &fileName, BodyBuffer &body, BoundaryNotes *notes)
{
    const std::string n = FormUpload::toUtf8Bytes(name);
    const std::string p = FormUpload::toUtf8Bytes(fileName);
    if (n.empty() || p.empty() || FormUpload::toUtf8Bytes(path).empty())
        return false;
    body += "Content-Disposition: form-data; name=\"";
    body += escapedParameter(n);
    // Fixed by design: the whole path unless the build sends the name alone
    // (docs/design-choices.md).
    body += "\"; filename=\"";
    body += escapedParameter(p);
    body += "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    const std::size_t begin = body.size();
    if (notes && notes->streamed) {
        if (!notes->streamed->addFile(path, begin, &notes->why)) {
            notes->why = FormUpload::toUtf8Bytes(path) + ": " + notes->why;
            return false;
        }
    } else {
        if (!appendFileContents(path, body, nullptr,
                                notes ? PieceCheck(std::ref(notes->inFiles)) : PieceCheck()))
            return false;
        if (notes)
            notes->files.push_back({begin, body.size()});
    }
    body += crlf;
    return true;
}

bool encodeNoting(const FormMap &textFields, const FormMap &fileFields, const FileNaming &naming,
                  const std::string &b, BodyBuffer &body, BoundaryNotes *notes)
{
    if (b.empty())
        return false;
    body.truncate(0);
    std::vector<std::size_t> *const delimiters = notes ? &notes->delimiters : nullptr;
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
        if (!appendFilePart(name, path, naming.of(name, path), body, notes))
            return false;
    }
    appendDelimiter(body, b, delimiters);
    body += "--\r\n";
    return true;
}

/// True when the boundary occurs in body anywhere but right after a recorded "--" or inside
/// the skipped spans (in order, each already searched). A boundary cannot cross a span's edge:
/// a file's bytes sit between line ends, and a boundary holds no CR or LF. The search skips
/// ahead by the boundary's length where it can, so a dump full of hyphens (the boundary's first
/// 27 bytes) does not make it compare at every byte.
bool occursInContent(std::string_view body, const std::string &boundary,
                     const std::vector<std::size_t> &delimiters,
                     const std::vector<Span> &skipped = {})
{
    const std::boyer_moore_horspool_searcher searcher(boundary.begin(), boundary.end());
    std::size_t from = 0;
    for (std::size_t span = 0; span <= skipped.size(); ++span) {
        const std::size_t to = span < skipped.size() ? skipped[span].begin : body.size();
        const auto begin = body.begin() + static_cast<std::ptrdiff_t>(from);
        const auto end = body.begin() + static_cast<std::ptrdiff_t>(to);
        for (auto at = std::search(begin, end, searcher); at != end;
             at = std::search(at + 1, end, searcher)) {
            const auto offset = static_cast<std::size_t>(at - body.begin());
            if (offset < 2 || !std::binary_search(delimiters.begin(), delimiters.end(), offset - 2))
                return true;
        }
        if (span < skipped.size())
            from = skipped[span].end;
    }
    return false;
}

/// Draws the boundaries after candidate while stillOccurs(boundary) says the last one drawn
/// occurs in the content, rewriting the delimiters in place each time (no second copy of the
/// body). Each boundary is a distinct 43-byte text, so only finitely many can occur.
template <typename Occurs>
void redrawWhile(bool occurs, std::u16string &candidate, BodyBuffer &body,
                 const std::vector<std::size_t> &delimiters, Occurs stillOccurs)
{
    while (occurs) {
        candidate = FormUpload::newBoundary();
        const std::string b = FormUpload::toUtf8Bytes(candidate);
        for (const std::size_t at : delimiters)
            std::copy(b.begin(), b.end(), body.data() + at + 2);
        occurs = stillOccurs(b);
    }
}

} // namespace

bool encodeStreamedForm(const FormMap &textFields, const FormMap &fileFields,
                        const FormMap &fileNames, SentFileName sent, std::u16string &boundary,
                        StreamedBody &body, std::string *why)
{
    std::u16string candidate = FormUpload::newBoundary();
    const std::string first = FormUpload::toUtf8Bytes(candidate);
    BoundaryNotes notes{{}, {}, PieceSearch(first), &body, {}};
    if (!encodeNoting(textFields, fileFields, {fileNames, sent}, first, body.skeleton(), &notes)) {
        if (why)
            *why = std::move(notes.why);
        return false;
    }
    // The skeleton holds no file byte, and no boundary spans where one was taken out: a
    // file's bytes sit between line ends. The files are read once for each boundary drawn,
    // which the page cache makes cheap beside sending them.
    const auto occurs = [&](const std::string &b) {
        return occursInContent(body.skeleton().view(), b, notes.delimiters) || body.filesHold(b);
    };
    redrawWhile(occurs(first), candidate, body.skeleton(), notes.delimiters, occurs);
    boundary = std::move(candidate);
    return true;
}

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
                            const std::u16string &boundary, BodyBuffer &body,
                            const FormMap &fileNames, SentFileName sent)
{
    return encodeNoting(textFields, fileFields, {fileNames, sent}, toUtf8Bytes(boundary), body,
                        nullptr);
}

bool FormUpload::encodeWithUniqueBoundary(const FormMap &textFields, const FormMap &fileFields,
                                          std::u16string &boundary, BodyBuffer &body,
                                          const FormMap &fileNames, SentFileName sent)
{
    std::u16string candidate = newBoundary();
    const std::string first = toUtf8Bytes(candidate);
    BoundaryNotes notes{{}, {}, PieceSearch(first), nullptr, {}};
    if (!encodeNoting(textFields, fileFields, {fileNames, sent}, first, body, &notes))
        return false;
    // The files' bytes were searched for the first boundary as they came in; the rest of the
    // body is a few hundred bytes.
    const bool occurs =
        notes.inFiles.found() || occursInContent(body.view(), first, notes.delimiters, notes.files);
    redrawWhile(occurs, candidate, body, notes.delimiters, [&](const std::string &b) {
        return occursInContent(body.view(), b, notes.delimiters);
    });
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
                                BodyBuffer &body, const std::u16string &fileName)
{
    return appendFilePart(name, path, fileName.empty() ? path : fileName, body, nullptr);
}

bool FormUpload::readWholeFile(const std::u16string &path, BodyBuffer &buffer)
{
    buffer.truncate(0);
    return appendFileContents(path, buffer);
}

std::string FormUpload::toUtf8Bytes(const std::u16string &text)
{
    return utf16ToUtf8UpToNul(text);
}

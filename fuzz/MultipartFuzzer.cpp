// SPDX-License-Identifier: MIT
// The multipart encoder against a parser of its own: random text fields, values and files go
// in through encodeWithUniqueBoundary, and reading the body back by its boundary must give
// exactly what went in, with the boundary nowhere but in the delimiter lines.
#include "FormUpload.h"
#include "FuzzCheck.h"
#include "FuzzScratch.h"
#include "UnicodeModel.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::size_t boundariesForeseen = 4;

struct FileField
{
    std::string name; // UTF-8
    std::string path; // UTF-8
    std::string bytes;
    bool exists = true;
};

struct Form
{
    FormMap textFields;
    FormMap fileFields;
    std::map<std::u16string, std::string> values; // text field name to UTF-8 value
    std::map<std::u16string, FileField> files;    // file field name to what the part holds
    bool complete = true;                         // false when a named file is missing
};

struct Part
{
    std::string name;
    bool isFile = false;
    std::string fileName;
    std::string content;
};

/// The boundaries the encoder will draw after srand(seed), in order, so that inputs can hold
/// them and make it draw again.
std::vector<std::string> foreseeBoundaries(unsigned int seed)
{
    static const char digits[] = "0123456789ABCDEF";
    std::srand(seed);
    std::vector<std::string> boundaries;
    for (std::size_t i = 0; i < boundariesForeseen; ++i) {
        std::string boundary(27, '-');
        for (int draw = 0; draw < 2; ++draw) {
            const auto value = static_cast<unsigned int>(std::rand());
            for (int shift = 28; shift >= 0; shift -= 4)
                boundary += digits[(value >> shift) & 0xF];
        }
        boundaries.push_back(boundary);
    }
    std::srand(seed);
    return boundaries;
}

/// Free bytes, now and then with a boundary the encoder is about to draw inside.
std::string consumeContent(FuzzedDataProvider &data, const std::vector<std::string> &boundaries)
{
    std::string bytes;
    const int pieces = data.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < pieces; ++i) {
        // Decided first: the free bytes after it may use up the input.
        const bool withBoundary = data.ConsumeBool();
        const char *before[] = {"", "--", "\r\n--"};
        const char *prefix = before[data.ConsumeIntegralInRange(0, 2)];
        const std::string &boundary =
            boundaries[data.ConsumeIntegralInRange<std::size_t>(0, boundaries.size() - 1)];
        bytes += data.ConsumeRandomLengthString(48);
        if (withBoundary)
            bytes.append(prefix).append(boundary);
    }
    return bytes;
}

std::string consumeTextValue(FuzzedDataProvider &data, const std::vector<std::string> &boundaries,
                             std::u16string &utf16)
{
    std::string utf8;
    consumeText(data, 16, utf8, utf16);
    if (data.ConsumeBool()) {
        const std::string inserted = consumeContent(data, boundaries);
        // Only ASCII goes in here, so the two encodings stay the same text.
        for (const char c : inserted) {
            if (static_cast<unsigned char>(c) < 0x80 && c != '\0') {
                utf8 += c;
                utf16 += static_cast<char16_t>(c);
            }
        }
    }
    return utf8;
}

/// A name the field-name rule lets through: 0x20..0x7F without the quotation mark.
std::u16string consumeFieldName(FuzzedDataProvider &data)
{
    std::u16string name;
    const std::size_t length = data.ConsumeIntegralInRange<std::size_t>(1, 12);
    while (name.size() < length) {
        const auto unit = data.ConsumeIntegralInRange<char16_t>(0x20, 0x7F);
        name += unit == u'"' ? u'_' : unit;
    }
    return name;
}

void consumeTextFields(FuzzedDataProvider &data, const std::vector<std::string> &boundaries,
                       Form &form)
{
    const int count = data.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < count; ++i) {
        const std::u16string name = consumeFieldName(data);
        std::u16string value;
        form.values[name] = consumeTextValue(data, boundaries, value);
        form.textFields[name] = value;
    }
}

void consumeFileFields(FuzzedDataProvider &data, const std::vector<std::string> &boundaries,
                       Form &form)
{
    const std::string &directory = scratchDirectory();
    const int count = data.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < count; ++i) {
        FileField field;
        std::u16string name;
        consumeText(data, 12, field.name, name);
        if (name.empty()) {
            name = u"upload_file_minidump";
            field.name = "upload_file_minidump";
        }
        // Any characters a file name may hold, quotation marks and line ends included; a
        // number at the end keeps the names apart and away from "." and "..".
        std::string fileName;
        std::u16string fileName16;
        consumeText(data, 12, fileName, fileName16);
        const std::string suffix = "#" + std::to_string(i);
        fileName += suffix;
        fileName16.append(suffix.begin(), suffix.end());
        for (char &c : fileName)
            c = c == '/' ? '_' : c;
        for (char16_t &unit : fileName16)
            unit = unit == u'/' ? u'_' : unit;
        field.path = directory + "/" + fileName;
        field.bytes = consumeContent(data, boundaries);
        field.exists = data.remaining_bytes() == 0 || data.ConsumeIntegralInRange(0, 15) != 0;
        if (field.exists)
            writeBytes(field.path, field.bytes);
        else
            std::filesystem::remove(field.path);
        if (const auto replaced = form.files.find(name); replaced != form.files.end())
            std::filesystem::remove(replaced->second.path);
        form.fileFields[name] =
            std::u16string(directory.begin(), directory.end()) + u"/" + fileName16;
        form.files[name] = field;
    }
    for (const auto &entry : form.files)
        form.complete = form.complete && entry.second.exists;
}

/// The parameter value as the encoder must write it: the three bytes that would end it
/// percent-escaped, nothing else changed.
std::string escapedModel(const std::string &bytes)
{
    std::string out;
    for (const char c : bytes)
        out += c == '"' ? "%22" : c == '\r' ? "%0D" : c == '\n' ? "%0A" : std::string(1, c);
    return out;
}

/// Undoes the three escapes; right for every original without a '%' of its own.
std::string unescaped(const std::string &bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::string three = bytes.substr(i, 3);
        if (three == "%22" || three == "%0D" || three == "%0A") {
            out += three == "%22" ? '"' : three == "%0D" ? '\r' : '\n';
            i += 2;
        } else {
            out += bytes[i];
        }
    }
    return out;
}

/// Reads a quoted parameter value that starts at at; false without a closing quotation mark.
bool readQuoted(const std::string &line, std::size_t &at, std::string &value)
{
    const std::size_t end = line.find('"', at);
    if (end == std::string::npos)
        return false;
    value = line.substr(at, end - at);
    at = end + 1;
    return true;
}

bool parseHead(const std::vector<std::string> &lines, Part &part)
{
    const std::string disposition = "Content-Disposition: form-data; name=\"";
    if (lines.empty() || lines[0].compare(0, disposition.size(), disposition) != 0)
        return false;
    std::size_t at = disposition.size();
    if (!readQuoted(lines[0], at, part.name))
        return false;
    if (at == lines[0].size())
        return lines.size() == 1;
    const std::string fileParameter = "; filename=\"";
    if (lines[0].compare(at, fileParameter.size(), fileParameter) != 0)
        return false;
    at += fileParameter.size();
    part.isFile = true;
    return readQuoted(lines[0], at, part.fileName) && at == lines[0].size() && lines.size() == 2 &&
           lines[1] == "Content-Type: application/octet-stream";
}

/// Splits a multipart body by its boundary as a receiver would; false when the layout is
/// broken anywhere.
bool parseBody(const std::string &body, const std::string &boundary, std::vector<Part> &parts)
{
    const std::string delimiter = "--" + boundary;
    if (body.compare(0, delimiter.size(), delimiter) != 0)
        return false;
    std::size_t at = delimiter.size();
    while (body.compare(at, 4, "--\r\n") != 0) {
        if (body.compare(at, 2, "\r\n") != 0)
            return false;
        at += 2;
        std::vector<std::string> lines;
        for (;;) {
            const std::size_t end = body.find("\r\n", at);
            if (end == std::string::npos)
                return false;
            std::string line = body.substr(at, end - at);
            at = end + 2;
            if (line.empty())
                break;
            lines.push_back(std::move(line));
        }
        Part part;
        if (!parseHead(lines, part))
            return false;
        const std::size_t next = body.find("\r\n" + delimiter, at);
        if (next == std::string::npos)
            return false;
        part.content = body.substr(at, next - at);
        parts.push_back(std::move(part));
        at = next + 2 + delimiter.size();
    }
    return at + 4 == body.size();
}

std::size_t occurrences(const std::string &text, const std::string &pattern)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(pattern); at != std::string::npos;
         at = text.find(pattern, at + 1))
        ++count;
    return count;
}

bool isBoundary(const std::u16string &boundary)
{
    if (boundary.size() != 43 || boundary.find_first_not_of(u'-') != 27)
        return false;
    return boundary.find_first_not_of(u"0123456789ABCDEF", 27) == std::u16string::npos;
}

void checkBody(const Form &form, const std::u16string &boundary16, const std::string &body)
{
    FUZZ_CHECK(isBoundary(boundary16));
    const std::string boundary(boundary16.begin(), boundary16.end());
    std::vector<Part> parts;
    FUZZ_CHECK(parseBody(body, boundary, parts));
    FUZZ_CHECK(parts.size() == form.values.size() + form.files.size());
    // Every occurrence of the boundary is one of the delimiters.
    FUZZ_CHECK(occurrences(body, boundary) == parts.size() + 1);

    auto part = parts.begin();
    for (const auto &[name, value] : form.values) {
        FUZZ_CHECK(!part->isFile);
        FUZZ_CHECK(part->name == std::string(name.begin(), name.end()));
        FUZZ_CHECK(part->content == value);
        ++part;
    }
    for (const auto &entry : form.files) {
        const FileField &file = entry.second;
        FUZZ_CHECK(part->isFile);
        FUZZ_CHECK(part->name == escapedModel(file.name));
        FUZZ_CHECK(part->fileName == escapedModel(file.path));
        if (file.name.find('%') == std::string::npos)
            FUZZ_CHECK(unescaped(part->name) == file.name);
        if (file.path.find('%') == std::string::npos)
            FUZZ_CHECK(unescaped(part->fileName) == file.path);
        FUZZ_CHECK(part->content == file.bytes);
        ++part;
    }

    // Rewriting the delimiters in place gives the same body as encoding afresh with the
    // boundary that was settled on.
    BodyBuffer fresh;
    FUZZ_CHECK(FormUpload::encodeBody(form.textFields, form.fileFields, boundary16, fresh));
    FUZZ_CHECK(fresh.view() == body);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const auto seed = data.ConsumeIntegral<unsigned int>();
    const std::vector<std::string> boundaries = foreseeBoundaries(seed);

    Form form;
    consumeTextFields(data, boundaries, form);
    consumeFileFields(data, boundaries, form);

    std::u16string boundary;
    BodyBuffer body;
    const bool encoded =
        FormUpload::encodeWithUniqueBoundary(form.textFields, form.fileFields, boundary, body);
    FUZZ_CHECK(encoded == form.complete);
    if (encoded)
        checkBody(form, boundary, std::string(body.view()));

    for (const auto &entry : form.files)
        std::filesystem::remove(entry.second.path);
    return 0;
}

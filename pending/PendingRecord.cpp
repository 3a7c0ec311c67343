// SPDX-License-Identifier: MIT
#include "PendingRecord.h"

#include "DecimalNumber.h"
#include "HexEscape.h"
#include "UtcTime.h"

#include <climits>

namespace {

constexpr std::string_view versionLine = "crashreporter-pending 1";

std::string escaped(std::string_view text)
{
    return hexEscaped(text, [](unsigned char byte) {
        return byte < 0x20 || byte == 0x7F || byte == '\\' || byte == '=';
    });
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

[[nodiscard]] bool unescaped(std::string_view text, std::string &out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (text.size() - i < 4 || text[i + 1] != 'x')
            return false;
        const int high = hexDigit(text[i + 2]);
        const int low = hexDigit(text[i + 3]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 3;
    }
    return true;
}

void addLine(std::string &text, std::string_view key, std::string_view value)
{
    text.append(key).append("=").append(value).append("\n");
}

[[nodiscard]] bool readInt(const std::string &text, int &value)
{
    std::uint64_t number = 0;
    if (!parseDecimal(text, number, INT_MAX))
        return false;
    value = static_cast<int>(number);
    return true;
}

/// A time field: 0 for none, else a time as formatUtcTime writes it.
std::string timeText(std::int64_t seconds)
{
    return seconds == 0 ? "none" : formatUtcTime(seconds);
}

[[nodiscard]] bool readTime(const std::string &text, std::int64_t &seconds)
{
    if (text == "none") {
        seconds = 0;
        return true;
    }
    return parseUtcTime(text, seconds);
}

} // namespace

bool PendingRecord::operator==(const PendingRecord &other) const
{
    return textFields == other.textFields && fileFieldName == other.fileFieldName &&
           fileName == other.fileName && firstAttempt == other.firstAttempt &&
           lastAttempt == other.lastAttempt && attempts == other.attempts &&
           lastFailure == other.lastFailure && lastStatus == other.lastStatus &&
           notBefore == other.notBefore;
}

std::string formatRecord(const PendingRecord &record)
{
    std::string text(versionLine);
    text += '\n';
    addLine(text, "first-attempt", timeText(record.firstAttempt));
    addLine(text, "last-attempt", timeText(record.lastAttempt));
    addLine(text, "attempts", std::to_string(record.attempts));
    addLine(text, "last-failure", escaped(record.lastFailure));
    addLine(text, "last-status", std::to_string(record.lastStatus));
    addLine(text, "not-before", timeText(record.notBefore));
    addLine(text, "file-field", escaped(record.fileFieldName));
    addLine(text, "file-name", escaped(record.fileName));
    // A field's name and value on one line: the escaped name holds no '='.
    for (const auto &[name, value] : record.textFields)
        addLine(text, "text", escaped(name) + "=" + escaped(value));
    return text;
}

bool parseRecord(std::string_view text, PendingRecord &record)
{
    record = PendingRecord();
    const std::size_t firstEnd = text.find('\n');
    if (firstEnd == std::string_view::npos || text.substr(0, firstEnd) != versionLine)
        return false;
    text.remove_prefix(firstEnd + 1);
    // Each of the single fields once; a record cut short lacks one of them.
    enum Field
    {
        First,
        Last,
        Attempts,
        Failure,
        Status,
        NotBefore,
        FileField,
        FileName,
        Count
    };
    bool seen[Count] = {};
    const std::string_view keys[Count] = {"first-attempt", "last-attempt", "attempts",
                                          "last-failure",  "last-status",  "not-before",
                                          "file-field",    "file-name"};
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos)
            return false; // the last line ends with a line feed, or the text was cut off
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return false;
        const std::string_view key = line.substr(0, equals);
        const std::string_view rawValue = line.substr(equals + 1);
        if (key == "text") {
            const std::size_t split = rawValue.find('=');
            std::string name;
            std::string value;
            if (split == std::string_view::npos || !unescaped(rawValue.substr(0, split), name) ||
                !unescaped(rawValue.substr(split + 1), value))
                return false;
            record.textFields.emplace_back(std::move(name), std::move(value));
            continue;
        }
        int field = 0;
        while (field < Count && keys[field] != key)
            ++field;
        std::string value;
        if (field == Count || seen[field] || !unescaped(rawValue, value))
            return false;
        seen[field] = true;
        bool read = true;
        switch (field) {
        case First:
            read = readTime(value, record.firstAttempt);
            break;
        case Last:
            read = readTime(value, record.lastAttempt);
            break;
        case Attempts:
            read = readInt(value, record.attempts);
            break;
        case Failure:
            record.lastFailure = std::move(value);
            break;
        case Status:
            read = readInt(value, record.lastStatus);
            break;
        case NotBefore:
            read = readTime(value, record.notBefore);
            break;
        case FileField:
            record.fileFieldName = std::move(value);
            break;
        default:
            record.fileName = std::move(value);
            break;
        }
        if (!read)
            return false;
    }
    for (const bool present : seen) {
        if (!present)
            return false;
    }
    return true;
}

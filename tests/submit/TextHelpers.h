#pragma once

#include "UploadFailure.h"
#include "Utf8Conversion.h"

#include <ostream>
#include <string>

/// UTF-16 text from a UTF-8 literal, to keep test tables readable.
inline std::u16string u16(const std::string &utf8)
{
    return utf8ToUtf16(utf8);
}

/// Failure kinds by name in GoogleTest's messages.
inline void PrintTo(FailureKind kind, std::ostream *out)
{
    *out << failureKindName(kind);
}

/// The bytes of a text file written in the platform's text mode: each line feed is CR LF on
/// Windows.
inline std::string textFileBytes(const std::string &text)
{
#ifdef _WIN32
    std::string bytes;
    for (const char c : text)
        bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return bytes;
#else
    return text;
#endif
}

// SPDX-License-Identifier: MIT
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

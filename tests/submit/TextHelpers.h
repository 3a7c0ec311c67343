#pragma once

#include "Utf8Conversion.h"

#include <string>

/// UTF-16 text from a UTF-8 literal, to keep test tables readable.
inline std::u16string u16(const std::string &utf8)
{
    return utf8ToUtf16(utf8);
}

// SPDX-License-Identifier: MIT
#pragma once

// A second, deliberately plain account of UTF-8 and UTF-16 for the fuzzers to judge the
// library's conversions by. It is written from the encoding rules, not from the library.

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <string_view>

/// True when bytes is well-formed UTF-8: shortest forms only, no encoded surrogates, nothing
/// above U+10FFFF. A zero byte counts as the character U+0000.
bool isWellFormedUtf8(std::string_view bytes);

/// True when every surrogate unit is part of a high-low pair.
bool isWellFormedUtf16(std::u16string_view units);

/// Appends one scalar value (not a surrogate, at most U+10FFFF) to both encodings.
void appendScalar(char32_t scalar, std::string &utf8, std::u16string &utf16);

/// A scalar value other than U+0000, drawn so that every encoded length occurs often.
char32_t consumeScalar(FuzzedDataProvider &data);

/// Text of up to maxScalars scalar values from consumeScalar, in both encodings.
void consumeText(FuzzedDataProvider &data, std::size_t maxScalars, std::string &utf8,
                 std::u16string &utf16);

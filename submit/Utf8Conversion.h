// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

/// UTF-16 to UTF-8, every code unit converted (a NUL unit gives a zero byte). Never fails: an
/// unpaired surrogate becomes the bytes of U+FFFD (EF BF BD).
std::string utf16ToUtf8(std::u16string_view text);

/// The UTF-8 bytes of text up to its first NUL unit: how text meant for a C string (a form
/// value, a file name) is passed on.
std::string utf16ToUtf8UpToNul(std::u16string_view text);

/// UTF-8 to UTF-16. The input ends at its first zero byte (or its end). Never fails: each
/// ill-formed sequence (a maximal subpart of one, as Unicode recommends) becomes one U+FFFD;
/// overlong forms, encoded surrogates and values above U+10FFFF are ill-formed.
std::u16string utf8ToUtf16(std::string_view bytes);

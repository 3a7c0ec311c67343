// SPDX-License-Identifier: MIT
#include "UnicodeModel.h"

namespace {

constexpr char32_t lastScalar = 0x10FFFF;

bool isSurrogate(char32_t value)
{
    return value >= 0xD800 && value <= 0xDFFF;
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

/// Smallest value each sequence length may carry: anything below is an overlong form.
constexpr char32_t smallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};

} // namespace

bool isWellFormedUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        char32_t value = 0;
        if (lead < 0x80) {
            length = 1;
            value = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            value = lead & 0x07;
        } else {
            return false;
        }
        // Tested before the continuation bytes are read, so a sequence cut off at the end is
        // rejected without reading past the view.
        if (bytes.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (!isContinuation(next))
                return false;
            value = (value << 6) | (next & 0x3F);
        }
        // C0 80 decodes to 0, below the 0x80 that two bytes must reach, so it fails here.
        if (length > 1 && value < smallestOfLength[length])
            return false;
        // ED A0 80 gives 0xD800 and F4 90 80 80 gives 0x110000; both have valid bit patterns and
        // are caught only by value.
        if (isSurrogate(value) || value > lastScalar)
            return false;
        i += length;
    }
    return true;
}

bool isWellFormedUtf16(std::u16string_view units)
{
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        // The branch below steps over the low half of each pair, so a low surrogate met here has
        // no high one before it.
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return false;
            ++i;
        }
    }
    return true;
}

void appendScalar(char32_t scalar, std::string &utf8, std::u16string &utf16)
{
    if (scalar >= 0x10000) {
        // U+1F600 leaves offset 0xF600: the upper ten bits 0x3D give D83D, the lower ten 0x200
        // give DE00.
        const char32_t offset = scalar - 0x10000;
        utf16.push_back(static_cast<char16_t>(0xD800 | (offset >> 10)));
        utf16.push_back(static_cast<char16_t>(0xDC00 | (offset & 0x3FF)));
    } else {
        utf16.push_back(static_cast<char16_t>(scalar));
    }
    // Bytes from the last to the first: six bits each, then the lead with its length mark.
    char tail[4];
    std::size_t count = 0;
    char32_t rest = scalar;
    const unsigned char marks[] = {0x00, 0xC0, 0xE0, 0xF0};
    // The limit is what the lead byte can still hold: 0x80 with no tail, then 0x20, 0x10 and 0x08.
    // U+20AC puts AC and 82 in the tail, leaves 2, and becomes E2 82 AC. U+10FFFF stops after
    // three tail bytes, so tail and marks are large enough.
    while (rest >= (count == 0 ? 0x80u : (0x40u >> count))) {
        tail[count++] = static_cast<char>(0x80 | (rest & 0x3F));
        rest >>= 6;
    }
    utf8.push_back(static_cast<char>(marks[count] | rest));
    while (count > 0)
        utf8.push_back(tail[--count]);
}

char32_t consumeScalar(FuzzedDataProvider &data)
{
    switch (data.ConsumeIntegralInRange(0, 4)) {
    case 0:
        return data.ConsumeIntegralInRange<char32_t>(1, 0x7F);
    case 1:
        return data.ConsumeIntegralInRange<char32_t>(0x80, 0x7FF);
    case 2: {
        // The range is shortened by the 0x800 surrogates: 0xD7FF stays, 0xD800 becomes 0xE000 and
        // 0xF7FF becomes 0xFFFF.
        const char32_t value = data.ConsumeIntegralInRange<char32_t>(0x800, 0xFFFF - 0x800);
        return value >= 0xD800 ? value + 0x800 : value; // around the surrogates
    }
    case 3:
        return data.ConsumeIntegralInRange<char32_t>(0x10000, lastScalar);
    default:
        // The characters multipart framing is made of.
        return U"\r\n-\"%;= "[data.ConsumeIntegralInRange(0, 7)];
    }
}

void consumeText(FuzzedDataProvider &data, std::size_t maxScalars, std::string &utf8,
                 std::u16string &utf16)
{
    const std::size_t length = data.ConsumeIntegralInRange<std::size_t>(0, maxScalars);
    // An exhausted provider returns the minimum of each range, which would pad the text with
    // U+0001. Stopping early leaves it shorter than length instead.
    for (std::size_t i = 0; i < length && data.remaining_bytes() > 0; ++i)
        appendScalar(consumeScalar(data), utf8, utf16);
}

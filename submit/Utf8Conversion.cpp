// SPDX-License-Identifier: MIT
#include "Utf8Conversion.h"

namespace {

// Converts between UTF-16 and UTF-8 without ever failing: whatever is ill-formed on either side
// becomes this character. Each direction decodes one code point at a time and hands it to the
// append helper of the other encoding, which trusts it to be in range. Decoding UTF-8 relies on a
// classification of the lead byte that also limits the second byte, so a sequence that completes
// needs no later range check.
constexpr char16_t replacementCharacter = 0xFFFD;

void appendUtf8(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // U+20AC, for example, splits into 2, 0x02 and 0x2C and gives E2 82 AC.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

/// Length of the sequence a lead byte starts and the range its second byte must lie in; the
/// narrowed second-byte ranges exclude overlong forms, surrogates and values above U+10FFFF.
/// Length 0 marks a byte that cannot start a sequence.
struct LeadByte
{
    int length;
    unsigned char secondLow;
    unsigned char secondHigh;
};

LeadByte classify(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2, 0x80, 0xBF};
    if (lead == 0xE0)
        return {3, 0xA0, 0xBF};
    // Must be tested before the wider E1 to EF range below, which contains ED and would let
    // encoded surrogates through.
    if (lead == 0xED)
        return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF)
        return {3, 0x80, 0xBF};
    if (lead == 0xF0)
        return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {4, 0x80, 0xBF};
    if (lead == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

void appendUtf16(std::u16string &out, char32_t code)
{
    if (code < 0x10000) {
        out += static_cast<char16_t>(code);
    } else {
        // The remaining 20 bits are split in two halves of ten: U+1F600 leaves 0xF600, giving D83D
        // and DE00.
        code -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (code >> 10));
        out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    }
}

} // namespace

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // A high surrogate as the last unit has no partner to read, so it falls to the replacement
        // branch.
        if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            const char32_t high = unit - 0xD800;
            const char32_t low = text[i + 1] - 0xDC00;
            appendUtf8(out, 0x10000 + (high << 10) + low);
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendUtf8(out, replacementCharacter);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    std::u16string out;
    // No sequence yields more units than it has bytes, so this is enough for the whole result.
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        const LeadByte kind = classify(lead);
        // Keeps the payload bits of the lead: 0x1F for length 2, 0x0F for 3, 0x07 for 4. For
        // length 0 the value goes unused.
        char32_t code = lead & (0x7F >> kind.length);
        // Starting at 1 consumes the lead even when it is invalid, so the outer loop always
        // advances.
        int taken = 1;
        for (; taken < kind.length && i + taken < bytes.size(); ++taken) {
            const auto next = static_cast<unsigned char>(bytes[i + taken]);
            const unsigned char low = taken == 1 ? kind.secondLow : 0x80;
            const unsigned char high = taken == 1 ? kind.secondHigh : 0xBF;
            // The offending byte is not consumed but examined again as a possible lead: E2 82 41
            // gives one U+FFFD, then "A".
            if (next < low || next > high)
                break;
            code = (code << 6) | (next & 0x3F);
        }
        if (kind.length != 0 && taken == kind.length)
            appendUtf16(out, code);
        else
            out += replacementCharacter;
        i += taken;
    }
    return out;
}

std::string utf16ToUtf8UpToNul(std::u16string_view text)
{
    return utf16ToUtf8(text.substr(0, text.find(u'\0')));
}

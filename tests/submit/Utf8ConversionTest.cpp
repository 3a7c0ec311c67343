// SPDX-License-Identifier: MIT
#include "Utf8Conversion.h"
#include "FormUpload.h"

#include "TestTable.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Checks the conversions between UTF-16 and UTF-8 in both directions, mostly on input that is not
// well formed. Text that cannot be converted becomes U+FFFD, the bytes EF BF BD in UTF-8, and
// conversion goes on after it. The functions differ at a NUL: toUtf8Bytes and utf8ToUtf16 stop
// there, whereas utf16ToUtf8 carries it over.
struct ToUtf8Case : testTable::Row
{
    std::u16string text;
    std::string bytes; ///< expected toUtf8Bytes result
};

class ToUtf8Bytes : public testing::TestWithParam<ToUtf8Case>
{
};

// A surrogate pair becomes one sequence of four bytes, but each surrogate without its partner
// becomes its own U+FFFD, so a pair in the wrong order gives two. Strings with a NUL are built
// with an explicit length; "ab", NUL, "cd" is 5 units and yields "ab".
TEST_P(ToUtf8Bytes, ConvertsUpToTheFirstNul)
{
    EXPECT_EQ(FormUpload::toUtf8Bytes(GetParam().text), GetParam().bytes);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, ToUtf8Bytes,
    testing::Values(
        ToUtf8Case{"empty",       u"",                                                ""},
        ToUtf8Case{"ascii",       u"Windows 10",                                      "Windows 10"},
        ToUtf8Case{"twoByte",     u"\u00e9",                                          "\xC3\xA9"},
        ToUtf8Case{"threeByte",   u"\u20ac",                                          "\xE2\x82\xAC"},
        ToUtf8Case{"pair",        u"\U0001F600",                                      "\xF0\x9F\x98\x80"},
        ToUtf8Case{"nulCuts",     std::u16string(u"ab\0cd", 5),                       "ab"},
        ToUtf8Case{"leadingNul",  std::u16string(u"\0cd", 3),                         ""},
        ToUtf8Case{"loneHigh",    std::u16string(1, char16_t(0xD800)) + u"x",         "\xEF\xBF\xBDx"},
        ToUtf8Case{"loneLow",     u"x" + std::u16string(1, char16_t(0xDC00)),         "x\xEF\xBF\xBD"},
        ToUtf8Case{"highAtEnd",   std::u16string(1, char16_t(0xDBFF)),                "\xEF\xBF\xBD"},
        ToUtf8Case{"swappedPair", std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"}),
    testTable::ByLabel());
// clang-format on

TEST(Utf16ToUtf8, KeepsNulUnits)
{
    // Both lengths are explicit, as either literal would otherwise end after "a" and the test
    // would compare nothing beyond it.
    EXPECT_EQ(utf16ToUtf8(std::u16string(u"a\0b", 3)), std::string("a\0b", 3));
}

struct FromUtf8Case : testTable::Row
{
    std::string bytes;
    std::u16string text;
};

class Utf8ToUtf16 : public testing::TestWithParam<FromUtf8Case>
{
};

// A sequence that starts well but is cut short counts as one error: E2 82 gives one U+FFFD, and
// the "z" after it is kept. Where the second byte is not allowed after the first, each byte is
// replaced on its own: E0 80 AF, an overlong form, gives three, and F4 90 80 80, above U+10FFFF,
// gives four.
TEST_P(Utf8ToUtf16, ReplacesEachInvalidSequence)
{
    EXPECT_EQ(utf8ToUtf16(GetParam().bytes), GetParam().text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8ToUtf16,
    testing::Values(
        FromUtf8Case{"empty",              "",                       u""},
        FromUtf8Case{"ascii",              "OK id=7",                u"OK id=7"},
        FromUtf8Case{"twoByte",            "\xC3\xA9",               u"\u00e9"},
        FromUtf8Case{"fourByte",           "\xF0\x9F\x98\x80",       u"\U0001F600"},
        FromUtf8Case{"zeroCuts",           std::string("ab\0cd", 5), u"ab"},
        FromUtf8Case{"loneContinuation",   "a\x80z",                 u"a\uFFFDz"},
        FromUtf8Case{"byteFF",             "\xFF",                   u"\uFFFD"},
        FromUtf8Case{"leadThenAscii",      "\xC3" "A",               u"\uFFFDA"},
        FromUtf8Case{"truncatedThree",     "\xE2\x82",               u"\uFFFD"},
        FromUtf8Case{"truncatedThenAscii", "\xE2\x82z",              u"\uFFFDz"},
        FromUtf8Case{"overlongTwo",        "\xC0\xAF",               u"\uFFFD\uFFFD"},
        FromUtf8Case{"overlongThree",      "\xE0\x80\xAF",           u"\uFFFD\uFFFD\uFFFD"},
        FromUtf8Case{"surrogate",          "\xED\xA0\x80",           u"\uFFFD\uFFFD\uFFFD"},
        FromUtf8Case{"aboveMax",           "\xF4\x90\x80\x80",       u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        FromUtf8Case{"leadF5",             "\xF5\x80",               u"\uFFFD\uFFFD"},
        FromUtf8Case{"largest",            "\xF4\x8F\xBF\xBF",       u"\U0010FFFF"}),
    testTable::ByLabel());
// clang-format on

} // namespace

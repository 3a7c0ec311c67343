// SPDX-License-Identifier: MIT
#include "ClientText.h"
#include "TestTable.h"

#include <gtest/gtest.h>

namespace {

// Checks how bytes from a client become text, by running utf8Text and logQuoted on each row of a
// table and comparing both results. kept builds rows whose bytes should come back unchanged;
// replaced builds rows where invalid bytes should turn into fffd. Every row runs as a separate
// test, named by its label.
struct QuotingCase : testTable::Row
{
    std::string bytes;
    std::string text;   // utf8Text(bytes)
    std::string quoted; // logQuoted(bytes)
};

class ClientTextCase : public testing::TestWithParam<QuotingCase>
{
};

TEST_P(ClientTextCase, BecomesUtf8AndOnePrintableLine)
{
    EXPECT_EQ(utf8Text(GetParam().bytes), GetParam().text);
    EXPECT_EQ(logQuoted(GetParam().bytes), GetParam().quoted);
}

// U+FFFD in UTF-8. The cut-off sequence e2 82 expects it once, but c0 af expects it twice, as
// neither byte can start a character.
const std::string fffd = "\xef\xbf\xbd";

// Bytes that are valid UTF-8 already: utf8Text keeps them as they are.
QuotingCase kept(const char *label, const std::string &bytes, const char *quoted)
{
    return {{label}, bytes, bytes, quoted};
}

QuotingCase replaced(const char *label, const std::string &bytes, const std::string &text,
                     const char *quoted)
{
    return {{label}, bytes, text, quoted};
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, ClientTextCase,
    testing::Values(
        kept("empty",                "",                                      "\"\""),
        kept("quoteAndBackslash",    "a\"b\\c",                               "\"a\\\"b\\\\c\""),
        kept("lineEnds",             " mail@example.com\nline two\r\n",       "\" mail@example.com\\nline two\\r\\n\""),
        kept("controlsAndDel",       std::string("\0\x01\t\x1b\x1f\x7f", 6),  "\"\\u0000\\u0001\\t\\u001b\\u001f\\u007f\""),
        kept("terminalEscape",       "G\x1b[31mET\x1b]0;title\x07",           "\"G\\u001b[31mET\\u001b]0;title\\u0007\""),
        kept("validUtf8Kept",        "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",  "\"\\u00e9\\u20ac\\ud83d\\ude00\""),
        kept("c1ControlEscaped",     "\xc2\x9b",                              "\"\\u009b\""),
        replaced("loneContinuation",    "a\x80z",                      "a" + fffd + "z",             "\"a\\ufffdz\""),
        // One replacement for the maximal subpart, as the submission library decodes it.
        replaced("truncatedSequence",   "\xe2\x82",                    fffd,                         "\"\\ufffd\""),
        replaced("truncatedBeforeZero", std::string("\xe2\x82\0z", 4), fffd + std::string("\0z", 2), "\"\\ufffd\\u0000z\""),
        replaced("overlongSlash",       "\xc0\xaf",                    fffd + fffd,                  "\"\\ufffd\\ufffd\""),
        replaced("surrogateHalf",       "\xed\xa0\x80",                fffd + fffd + fffd,           "\"\\ufffd\\ufffd\\ufffd\""),
        replaced("aboveUnicode",        "\xf4\x90\x80\x80",            fffd + fffd + fffd + fffd,    "\"\\ufffd\\ufffd\\ufffd\\ufffd\"")),
    testTable::ByLabel());
// clang-format on

} // namespace

/*
 * Runs jsonQuoted over a table of byte strings and compares the result with the exact text
 * expected, outer quotes included, using the label of the row as the test name.
 */
#include "JsonText.h"

#include <gtest/gtest.h>

namespace {

struct QuotingCase
{
    const char *label;
    std::string bytes;
    std::string quoted;
};

class JsonQuoting : public testing::TestWithParam<QuotingCase>
{
};

TEST_P(JsonQuoting, escapesToOneValidLine)
{
    EXPECT_EQ(jsonQuoted(GetParam().bytes), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonQuoting,
    testing::Values(QuotingCase{"empty", "", "\"\""},
                    QuotingCase{"quoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
                    QuotingCase{"lineEnds", " mail@example.com\nline two\r\n",
                                "\" mail@example.com\\nline two\\r\\n\""},
                    QuotingCase{"controlsAndDel", std::string("\0\x01\t\x1f\x7f", 5),
                                "\"\\u0000\\u0001\\t\\u001f\\u007f\""},
                    QuotingCase{"validUtf8Kept", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
                                "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
                    QuotingCase{"loneContinuation", "a\x80z", "\"a\\ufffdz\""},
                    QuotingCase{"truncatedSequence", "\xe2\x82", "\"\\ufffd\\ufffd\""},
                    QuotingCase{"overlongSlash", "\xc0\xaf", "\"\\ufffd\\ufffd\""},
                    QuotingCase{"surrogateHalf", "\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
                    QuotingCase{"aboveUnicode", "\xf4\x90\x80\x80",
                                "\"\\ufffd\\ufffd\\ufffd\\ufffd\""}),
    [](const testing::TestParamInfo<QuotingCase> &info) { return info.param.label; });

} // namespace

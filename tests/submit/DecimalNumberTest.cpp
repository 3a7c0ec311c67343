// SPDX-License-Identifier: MIT
// The decimal reading both ends of an upload share: the client's and the receiver's
// Content-Length and the receiver's options.
#include "DecimalNumber.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace {

// Gives texts and upper limits to parseDecimal and checks both its answer and the value it leaves
// behind. Each table row is one test: accepted texts must yield their number, and refused ones
// must leave the caller's variable as it was. Rows that are not about limits use the largest
// 64-bit number.
constexpr std::uint64_t any = UINT64_MAX;

struct DecimalCase
{
    const char *name;
    std::string text;
    // The largest value still accepted: 65535 passes a limit of 65535 and 65536 does not.
    std::uint64_t limit;
    bool accepted;
    std::uint64_t value; ///< when accepted
};

// GoogleTest finds this by its name and argument type, and shows the row's name instead of its raw
// bytes.
void PrintTo(const DecimalCase &row, std::ostream *out)
{
    *out << row.name;
}

// The row with the zero byte gives its length, 2, since the string would otherwise end before that
// byte.
const DecimalCase decimalCases[] = {
    {"Zero", "0", any, true, 0},
    {"OneDigit", "5", any, true, 5},
    {"LeadingZerosAsHttpAllows", "0000000000000000000005", any, true, 5},
    {"LargestCount", "18446744073709551615", any, true, UINT64_MAX},
    {"OneAboveTheLargestCount", "18446744073709551616", any, false, 0},
    {"TwentyNines", "99999999999999999999", any, false, 0},
    {"AtTheLimit", "65535", 65535, true, 65535},
    {"AtTheLimitWithLeadingZeros", "0065535", 65535, true, 65535},
    {"OneAboveTheLimit", "65536", 65535, false, 0},
    {"OneDigitAboveALimitOfZero", "1", 0, false, 0},
    {"ZeroUnderALimitOfZero", "0", 0, true, 0},
    {"Empty", "", any, false, 0},
    {"PlusSign", "+5", any, false, 0},
    {"MinusSign", "-5", any, false, 0},
    {"BlankBefore", " 5", any, false, 0},
    {"BlankAfter", "5 ", any, false, 0},
    {"HexPrefix", "0x10", any, false, 0},
    {"List", "5,5", any, false, 0},
    {"Exponent", "1e3", any, false, 0},
    {"ZeroByte", std::string("5\0", 2), any, false, 0},
};

class DecimalNumber : public testing::TestWithParam<DecimalCase>
{
};

TEST_P(DecimalNumber, IsReadAsHttpReadsALength)
{
    const DecimalCase &row = GetParam();
    std::uint64_t value = 7; // stays when the text is refused
    ASSERT_EQ(parseDecimal(row.text, value, row.limit), row.accepted);
    EXPECT_EQ(value, row.accepted ? row.value : 7);
}

INSTANTIATE_TEST_SUITE_P(Table, DecimalNumber, testing::ValuesIn(decimalCases),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace

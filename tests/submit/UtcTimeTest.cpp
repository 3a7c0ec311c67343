// SPDX-License-Identifier: MIT
#include "UtcTime.h"
#include "TestTable.h"

#include <gtest/gtest.h>

namespace {

struct TimeCase : testTable::Row
{
    std::int64_t seconds;
    const char *text;
};

class UtcTimeText : public testing::TestWithParam<TimeCase>
{
};

TEST_P(UtcTimeText, IsWrittenAndReadBack)
{
    EXPECT_EQ(formatUtcTime(GetParam().seconds), GetParam().text);
    std::int64_t read = -1;
    ASSERT_TRUE(parseUtcTime(GetParam().text, read));
    EXPECT_EQ(read, GetParam().seconds);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, UtcTimeText,
    testing::Values(
        TimeCase{{"epoch"},         0,             "1970-01-01T00:00:00Z"},
        TimeCase{{"leapDay"},       951782400,     "2000-02-29T00:00:00Z"},
        TimeCase{{"endOfYear"},     1704067199,    "2023-12-31T23:59:59Z"},
        TimeCase{{"after2038"},     4102444800,    "2100-01-01T00:00:00Z"},
        TimeCase{{"lastSecond"},    253402300799,  "9999-12-31T23:59:59Z"}),
    testTable::ByLabel());
// clang-format on

struct HttpDateCase : testTable::Row
{
    const char *text;
    bool read;
    std::int64_t seconds;
};

class HttpDate : public testing::TestWithParam<HttpDateCase>
{
};

TEST_P(HttpDate, IsReadInItsPreferredFormOnly)
{
    std::int64_t seconds = -1;
    EXPECT_EQ(parseHttpDate(GetParam().text, seconds), GetParam().read);
    if (GetParam().read) {
        EXPECT_EQ(seconds, GetParam().seconds);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, HttpDate,
    testing::Values(
        HttpDateCase{{"preferred"},      "Sun, 06 Nov 1994 08:49:37 GMT",  true,  784111777},
        HttpDateCase{{"leapDay"},        "Tue, 29 Feb 2028 00:00:00 GMT",  true,  1835395200},
        HttpDateCase{{"wrongWeekday"},   "Mon, 06 Nov 1994 08:49:37 GMT",  false, 0},
        HttpDateCase{{"noSuchDay"},      "Thu, 30 Feb 2023 00:00:00 GMT",  false, 0},
        HttpDateCase{{"rfc850Form"},     "Sunday, 06-Nov-94 08:49:37 GMT", false, 0},
        HttpDateCase{{"asctimeForm"},    "Sun Nov  6 08:49:37 1994",       false, 0},
        HttpDateCase{{"otherZone"},      "Sun, 06 Nov 1994 08:49:37 CET",  false, 0},
        HttpDateCase{{"trailingText"},   "Sun, 06 Nov 1994 08:49:37 GMT x", false, 0},
        HttpDateCase{{"lowerCaseMonth"}, "Sun, 06 nov 1994 08:49:37 GMT",  false, 0}),
    testTable::ByLabel());
// clang-format on

} // namespace

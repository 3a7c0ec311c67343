// SPDX-License-Identifier: MIT
#include "PendingRecord.h"
#include "TestTable.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

PendingRecord sampleRecord()
{
    PendingRecord record;
    record.textFields = {{"comments_", "me@example.org\nIt crashed."},
                         {"os", "Linux"},
                         {"prod", "Orvane"},
                         {"ver", "2.1"}};
    record.fileFieldName = "upload_file_minidump";
    record.fileName = "/home/user/dumps/crash-7.dmp";
    record.firstAttempt = 1714564800; // 2024-05-01T12:00:00Z
    record.lastAttempt = 1714568400;
    record.attempts = 2;
    record.lastFailure = "status";
    record.lastStatus = 503;
    record.notBefore = 1714568520;
    return record;
}

struct ValueCase : testTable::Row
{
    std::string value;
};

class RecordValue : public testing::TestWithParam<ValueCase>
{
};

/// Whatever a text field holds, and whatever its name, it reads back the same from one line
/// each.
TEST_P(RecordValue, ReadsBackTheSame)
{
    PendingRecord record = sampleRecord();
    record.textFields.emplace_back(GetParam().value, GetParam().value);
    record.textFields.emplace_back("comments_", GetParam().value);
    record.fileName = GetParam().value;
    record.lastFailure = GetParam().value;
    const std::string text = formatRecord(record);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9 + 6) << text;
    PendingRecord read;
    ASSERT_TRUE(parseRecord(text, read)) << text;
    EXPECT_EQ(read, record) << text;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, RecordValue,
    testing::Values(
        ValueCase{{"empty"},           ""},
        ValueCase{{"lineEnds"},        "first\nsecond\r\nthird\r"},
        ValueCase{{"endsWithNewline"}, "line\n"},
        ValueCase{{"equalsSigns"},     "a=b==c="},
        ValueCase{{"backslashes"},     "C:\\dumps\\x41\\"},
        ValueCase{{"escapeLookalike"}, "\\x0A\\x3D"},
        ValueCase{{"controlBytes"},    "tab\there\x01\x1F\x7F"},
        ValueCase{{"nonAscii"},        "caf\xC3\xA9 \xE6\x8A\xA5\xE5\x91\x8A \xF0\x9F\x92\xA5"},
        ValueCase{{"spacesAround"},    "  padded  "}),
    testTable::ByLabel());
// clang-format on

TEST(RecordFormat, IsVersionedTextOfKeyValueLines)
{
    EXPECT_EQ(formatRecord(sampleRecord()), "crashreporter-pending 1\n"
                                            "first-attempt=2024-05-01T12:00:00Z\n"
                                            "last-attempt=2024-05-01T13:00:00Z\n"
                                            "attempts=2\n"
                                            "last-failure=status\n"
                                            "last-status=503\n"
                                            "not-before=2024-05-01T13:02:00Z\n"
                                            "file-field=upload_file_minidump\n"
                                            "file-name=/home/user/dumps/crash-7.dmp\n"
                                            "text=comments_=me@example.org\\x0AIt crashed.\n"
                                            "text=os=Linux\n"
                                            "text=prod=Orvane\n"
                                            "text=ver=2.1\n");
}

struct DamageCase : testTable::Row
{
    std::string from; ///< a line of the sample's text
    std::string to;   ///< what it becomes
};

class DamagedRecord : public testing::TestWithParam<DamageCase>
{
};

TEST_P(DamagedRecord, IsNotRead)
{
    std::string text = formatRecord(sampleRecord());
    const std::size_t at = text.find(GetParam().from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, GetParam().from.size(), GetParam().to);
    PendingRecord read;
    EXPECT_FALSE(parseRecord(text, read)) << text;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedRecord,
    testing::Values(
        DamageCase{{"otherVersion"},   "crashreporter-pending 1\n", "crashreporter-pending 2\n"},
        DamageCase{{"noVersion"},      "crashreporter-pending 1\n", ""},
        DamageCase{{"cutOffLine"},     "text=ver=2.1\n",            "text=ver=2."},
        DamageCase{{"fieldMissing"},   "attempts=2\n",              ""},
        DamageCase{{"fieldTwice"},     "attempts=2\n",              "attempts=2\nattempts=3\n"},
        DamageCase{{"unknownKey"},     "attempts=2\n",              "attempts=2\ncolour=blue\n"},
        DamageCase{{"lineWithoutKey"}, "attempts=2\n",              "attempts=2\njust words\n"},
        DamageCase{{"badEscape"},      "\\x0A",                     "\\n"},
        DamageCase{{"shortEscape"},    "text=ver=2.1\n",            "text=ver=2.1\\x4\n"},
        DamageCase{{"lowerHexEscape"}, "\\x0A",                     "\\x0a"},
        DamageCase{{"textWithoutValue"}, "text=os=Linux\n",         "text=os\n"},
        DamageCase{{"negativeCount"},  "attempts=2\n",              "attempts=-2\n"},
        DamageCase{{"countTooLarge"},  "attempts=2\n",              "attempts=2147483648\n"},
        DamageCase{{"badTime"},        "T13:00:00Z",                "T25:00:00Z"},
        DamageCase{{"noDay"},          "2024-05-01T12",             "2024-02-30T12"}),
    testTable::ByLabel());
// clang-format on

} // namespace

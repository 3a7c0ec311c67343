// SPDX-License-Identifier: MIT
// The last check on a 200 reply's body: the bytes the client delivered against the length the
// server declared, either way off, and what the reply text then is.
#include "FormUpload.h"
#include "TestTable.h"

#include <gtest/gtest.h>

namespace {

const std::u16string untouched = u"caller's text";

struct ReplyBodyCase : testTable::Row
{
    std::string collected;
    long long declaredLength; ///< -1: none declared
    bool whole;
    std::u16string reply; ///< what the reply output holds afterwards
};

class ReadReplyBody : public testing::TestWithParam<ReplyBodyCase>
{
};

TEST_P(ReadReplyBody, TakesOnlyTheDeclaredLength)
{
    const ReplyBodyCase &row = GetParam();
    std::u16string reply = untouched;
    EXPECT_EQ(FormUpload::readReplyBody(row.collected, row.declaredLength, &reply), row.whole);
    EXPECT_EQ(reply, row.reply);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, ReadReplyBody, testing::Values(
    ReplyBodyCase{{"noLengthDeclared"}, "thanks", -1, true, u"thanks"},
    ReplyBodyCase{{"lengthAsDeclared"}, "thanks", 6, true, u"thanks"},
    ReplyBodyCase{{"emptyAsDeclared"}, "", 0, true, u""},
    ReplyBodyCase{{"oneByteShort"}, "thank", 6, false, untouched},
    ReplyBodyCase{{"oneByteMore"}, "thanks!", 6, false, untouched},
    ReplyBodyCase{{"bytesWhereNoneWereDeclared"}, "x", 0, false, untouched}),
    testTable::ByLabel());
// clang-format on

} // namespace

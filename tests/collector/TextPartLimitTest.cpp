// SPDX-License-Identifier: MIT
// The text part limit (--max-field-size) is the largest size taken, for the reporter's own
// fields and for parts it does not know alike: a part of exactly the limit is stored, one
// byte more is refused with 413 and nothing stays behind.
#include "CollectorServerFixture.h"
#include "TestTable.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

constexpr std::size_t fieldLimit = 1000;

struct TextPartCase : testTable::Row
{
    std::string name; ///< the part's name
    std::size_t size; ///< bytes of its value
    int status;
};

class TextPartLimit : public CollectorServerFixture,
                      public testing::WithParamInterface<TextPartCase>
{
protected:
    void SetUp() override
    {
        CollectorServer::Settings limited = settings();
        limited.reportLimits.maxFieldSize = fieldLimit;
        startServer(limited);
    }
};

TEST_P(TextPartLimit, TakesExactlyTheLimit)
{
    const TextPartCase &row = GetParam();
    const std::string value(row.size, 'v');
    TextFields fields = ordinaryFields;
    const auto field = std::find_if(fields.begin(), fields.end(),
                                    [&](const auto &each) { return each.first == row.name; });
    const bool known = field != fields.end();
    if (known)
        field->second = value;
    else
        fields.emplace_back(row.name, value);
    const httplib::Result result = postReport(fields, "/a.dmp", "dump");
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    ASSERT_EQ(result->status, row.status) << result->body;
    if (row.status != 200) {
        EXPECT_EQ(result->body, "Refused: part " + row.name + " is larger than " +
                                    std::to_string(fieldLimit) + " bytes.");
        EXPECT_EQ(treeBelow(storage_), std::vector<std::string>{});
        return;
    }
    const std::string id = idInReply(result->body);
    const auto summary = nlohmann::json::parse(readFile(storage_ / id / "report.json"));
    if (known) {
        EXPECT_EQ(readFile(storage_ / id / "fields" / (row.name + ".txt")), value);
        EXPECT_EQ(summary["fields"][row.name], value);
    } else {
        ASSERT_EQ(summary["otherParts"].size(), 1u);
        EXPECT_EQ(summary["otherParts"][0]["value"], value);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, TextPartLimit, testing::Values(
    TextPartCase{{"knownFieldUnderTheLimit"}, "prod", fieldLimit - 1, 200},
    TextPartCase{{"knownFieldAtTheLimit"}, "prod", fieldLimit, 200},
    TextPartCase{{"knownFieldOneOver"}, "prod", fieldLimit + 1, 413},
    TextPartCase{{"otherPartAtTheLimit"}, "notes", fieldLimit, 200},
    TextPartCase{{"otherPartOneOver"}, "notes", fieldLimit + 1, 413}),
    testTable::ByLabel());
// clang-format on

} // namespace

// SPDX-License-Identifier: MIT
#include "HeaderParameters.h"
#include "TestTable.h"

#include <gtest/gtest.h>

namespace {

using Parameters = std::vector<std::pair<std::string, std::string>>;

// One row of the parser table. The inner braces at the head of each entry fill the Row base, and
// the rest fill these members in order. Swapping two of the strings would still compile but shift
// every entry's meaning.
struct ParametersCase : testTable::Row
{
    // Raw header value as given to the parser, including any blanks around it, as in the
    // caseAndQuotes row.
    std::string value;
    // False means the parser must return an empty optional; type and parameters are then not
    // compared, so such rows leave them empty.
    bool valid;
    // Expected in lower case whatever the input's case: " Multipart/Form-Data" must give
    // "multipart/form-data".
    std::string type;
    // Names are expected in lower case, values with their case kept and the enclosing quotes
    // removed. A quote inside a value does not always end it, even before a semicolon:
    // filename="a"; b"; name="f" must give a"; b for filename, then f for name.
    Parameters parameters;
};

// Empty because TestWithParam already supplies GetParam(); the separate class ties this table to
// its own row type.
class ParsesHeaderValue : public testing::TestWithParam<ParametersCase>
{
};

TEST_P(ParsesHeaderValue, IntoTypeAndParameters)
{
    const ParametersCase &row = GetParam();
    const std::optional<HeaderParameters> parsed = parseHeaderParameters(row.value);
    // Fatal on a mismatch, so a valid row that fails to parse never reaches the dereferences
    // below.
    ASSERT_EQ(parsed.has_value(), row.valid);
    // Only rows that expect a refusal get here without a result, so returning early is a pass.
    if (!parsed)
        return;
    EXPECT_EQ(parsed->type, row.type);
    // Vector equality also checks order and count: parameters must come out in the order the
    // header gives them.
    EXPECT_EQ(parsed->parameters, row.parameters);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, ParsesHeaderValue,
    testing::Values(
        ParametersCase{{"multipartType"},
                       "multipart/form-data; boundary=----abc",
                       true,
                       "multipart/form-data",
                       {{"boundary", "----abc"}}},
        ParametersCase{{"caseAndQuotes"},
                       " Multipart/Form-Data;BOUNDARY=\"a b:c\" ",
                       true,
                       "multipart/form-data",
                       {{"boundary", "a b:c"}}},
        ParametersCase{{"disposition"},
                       "form-data; name=\"prod\"; filename=\"/tmp/a.dmp\"",
                       true,
                       "form-data",
                       {{"name", "prod"}, {"filename", "/tmp/a.dmp"}}},
        ParametersCase{{"quoteInsideValue"},
                       "form-data; name=\"f\"; filename=\"a\"b\"c.dmp\"",
                       true,
                       "form-data",
                       {{"name", "f"}, {"filename", "a\"b\"c.dmp"}}},
        ParametersCase{{"quoteAndSemicolonInLastValue"},
                       "form-data; name=\"f\"; filename=\"crashes/a\"; b.dmp\"",
                       true,
                       "form-data",
                       {{"name", "f"}, {"filename", "crashes/a\"; b.dmp"}}},
        ParametersCase{{"quoteAndSemicolonBeforeParameter"},
                       "form-data; filename=\"a\"; b\"; name=\"f\"",
                       true,
                       "form-data",
                       {{"filename", "a\"; b"}, {"name", "f"}}},
        ParametersCase{{"semicolonInsideQuotes"}, "form-data; filename=\"a;b\"", true,  "form-data", {{"filename", "a;b"}}},
        ParametersCase{{"trailingSemicolon"},     "form-data;",                  true,  "form-data", {}},
        ParametersCase{{"emptyQuoted"},           "form-data; name=\"\"",        true,  "form-data", {{"name", ""}}},
        ParametersCase{{"noType"},                "; name=\"a\"",                false, "",          {}},
        ParametersCase{{"noEquals"},              "form-data; name",             false, "",          {}},
        ParametersCase{{"emptyToken"},            "form-data; name=",            false, "",          {}},
        ParametersCase{{"unterminatedQuote"},     "form-data; name=\"a",         false, "",          {}},
        ParametersCase{{"textAfterQuote"},        "form-data; name=\"a\" b",     false, "",          {}},
        ParametersCase{{"repeatedName"},          "form-data; name=a; NAME=b",   false, "",          {}},
        ParametersCase{{"spaceInType"},           "form data; name=a",           false, "",          {}}),
    testTable::ByLabel());
// clang-format on

struct BoundaryCase : testTable::Row
{
    // The bare boundary, without the leading "--" of a delimiter line or quotes around it.
    std::string boundary;
    // The rows pin both edges: 70 characters pass and 71 fail, and a space passes inside the
    // boundary but not as its last character.
    bool valid;
};

class ChecksBoundary : public testing::TestWithParam<BoundaryCase>
{
};

TEST_P(ChecksBoundary, AsRfc2046Allows)
{
    EXPECT_EQ(isValidBoundary(GetParam().boundary), GetParam().valid);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, ChecksBoundary,
    testing::Values(
        BoundaryCase{{"reporters"},   std::string(27, '-') + "0123456789ABCDEF", true},
        BoundaryCase{{"punctuation"}, "'()+_,-./:=? x",                          true},
        BoundaryCase{{"longest"},     std::string(70, 'a'),                      true},
        BoundaryCase{{"empty"},       "",                                        false},
        BoundaryCase{{"tooLong"},     std::string(71, 'a'),                      false},
        BoundaryCase{{"endsInSpace"}, "abc ",                                    false},
        BoundaryCase{{"lineEnd"},     "ab\r\ncd",                                false},
        BoundaryCase{{"quote"},       "a\"b",                                    false}),
    testTable::ByLabel());
// clang-format on

} // namespace

// SPDX-License-Identifier: MIT
#include "UrlSplit.h"
#include "TestTable.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Checks how splitUrl breaks a UTF-16 URL into scheme, host, port and target, and which URLs it
// refuses. One table holds URLs that split, with the parts expected; a second holds URLs that must
// come back as Malformed with an error number. The longest parts accepted and the shortest ones
// refused stand in opposite tables, which pins the limits from both sides. The table text is UTF-8
// and goes through u16 on its way in.
struct SplitCase : testTable::Row
{
    std::string url;
    std::string scheme;
    std::string host;
    // The port in the URL or, without one, the scheme's default: 80, 443, or 21 for ftp. A scheme
    // with no known default gives 0.
    int port;
    // Path and query as they were written, without the fragment; "/" when the URL has no path.
    std::string target;
};

class SplitUrl : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitUrl, GivesSchemeHostPortAndTarget)
{
    const SplitCase &row = GetParam();
    UrlParts parts;
    int error = -1;
    // An ASSERT, because the parts are worth comparing only after a successful split; the error
    // number is printed if it fails.
    ASSERT_EQ(splitUrl(u16(row.url), parts, error), UrlSplitResult::Split) << error;
    EXPECT_EQ(parts.scheme, u16(row.scheme));
    EXPECT_EQ(parts.host, u16(row.host));
    EXPECT_EQ(parts.port, row.port);
    EXPECT_EQ(parts.target, u16(row.target));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, SplitUrl,
    testing::Values(
        SplitCase{"httpDefaultPort",          "http://reports.example/upload.php",     "http",    "reports.example",     80,   "/upload.php"},
        SplitCase{"httpsDefaultPort",         "https://reports.example/upload.php",    "https",   "reports.example",     443,  "/upload.php"},
        SplitCase{"explicitPort",             "http://127.0.0.1:8080/u",               "http",    "127.0.0.1",           8080, "/u"},
        SplitCase{"noPath",                   "http://h",                              "http",    "h",                   80,   "/"},
        SplitCase{"queryKeptFragmentDropped", "http://h/p?a=1&b=2#top",                "http",    "h",                   80,   "/p?a=1&b=2"},
        SplitCase{"dotSegmentsKept",          "http://h/a/../b",                       "http",    "h",                   80,   "/a/../b"},
        SplitCase{"schemeCaseKept",           "HTTP://h/",                             "HTTP",    "h",                   80,   "/"},
        SplitCase{"otherScheme",              "ftp://h/f",                             "ftp",     "h",                   21,   "/f"},
        SplitCase{"unknownScheme",            "gopherx://h/f",                         "gopherx", "h",                   0,    "/f"},
        SplitCase{"credentialsDropped",       "http://user:pw@h/p",                    "http",    "h",                   80,   "/p"},
        SplitCase{"ipv6",                     "http://[::1]:5000/x",                   "http",    "[::1]",               5000, "/x"},
        SplitCase{"host255",                  "http://" + std::string(255, 'h') + "/", "http",    std::string(255, 'h'), 80,   "/"},
        SplitCase{"target1023",               "http://h/" + std::string(1022, 'p'),    "http",    "h",                   80,   "/" + std::string(1022, 'p')}),
    testTable::ByLabel());
// clang-format on

struct FailureCase : testTable::Row
{
    std::string url;
    // The limits are 255 characters for the host and 1023 for the target, its leading slash
    // included: "/" with 1022 more passes, with 1023 more it fails. A scheme of 16 is too long.
    bool tooLong; ///< fails by the length limits rather than by libcurl's parser
};

class SplitUrlFailure : public testing::TestWithParam<FailureCase>
{
};

TEST_P(SplitUrlFailure, GivesAnErrorNumber)
{
    UrlParts parts;
    // Starts at 0 so that the checks below can tell that splitUrl set it.
    int error = 0;
    EXPECT_EQ(splitUrl(u16(GetParam().url), parts, error), UrlSplitResult::Malformed);
    if (GetParam().tooLong)
        EXPECT_EQ(error, urlPartTooLongError);
    else
        EXPECT_NE(error, 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, SplitUrlFailure,
    testing::Values(
        FailureCase{"notAUrl",    "not a url",                             false},
        FailureCase{"noHost",     "http://",                               false},
        FailureCase{"empty",      "",                                      false},
        FailureCase{"badPort",    "http://h:99999/",                       false},
        FailureCase{"portZero",   "http://h:0/",                           false},
        FailureCase{"space",      "http://h/a b",                          false},
        FailureCase{"host256",    "http://" + std::string(256, 'h') + "/", true},
        FailureCase{"target1024", "http://h/" + std::string(1023, 'p'),    true},
        FailureCase{"scheme16",   std::string(16, 's') + "://h/",          true}),
    testTable::ByLabel());
// clang-format on

TEST(SplitUrl, NulInsideIsMalformed)
{
    UrlParts parts;
    int error = 0;
    EXPECT_EQ(splitUrl(std::u16string(u"http://h/\0x", 11), parts, error),
              UrlSplitResult::Malformed);
    EXPECT_NE(error, 0);
}

} // namespace

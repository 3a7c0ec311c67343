// SPDX-License-Identifier: MIT
// URL splitting on any text: no crash, and a URL that splits obeys the part limits.
#include "FuzzCheck.h"
#include "UrlSplit.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

namespace {

bool equalIgnoringAsciiCase(const std::u16string &text, const char *lower)
{
    return std::equal(text.begin(), text.end(), lower,
                      lower + std::char_traits<char>::length(lower),
                      [](char16_t unit, char expected) {
                          return unit < 0x80 && std::tolower(static_cast<int>(unit)) == expected;
                      });
}

/// The URL as UTF-16: mostly one unit per byte, so that the parser sees realistic URLs,
/// sometimes any units.
std::u16string consumeUrl(FuzzedDataProvider &data)
{
    std::u16string url;
    if (data.ConsumeBool()) {
        while (data.remaining_bytes() >= 2)
            url.push_back(data.ConsumeIntegral<char16_t>());
    } else {
        for (const char c : data.ConsumeRemainingBytesAsString())
            url.push_back(static_cast<unsigned char>(c));
    }
    return url;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const std::u16string url = consumeUrl(data);
    UrlParts parts;
    int errorNumber = 0;
    if (splitUrl(url, parts, errorNumber) != UrlSplitResult::Split) {
        FUZZ_CHECK(errorNumber != 0);
        return 0;
    }
    FUZZ_CHECK(!parts.scheme.empty() && parts.scheme.size() <= 15);
    FUZZ_CHECK(parts.host.size() <= 255);
    FUZZ_CHECK(!parts.target.empty() && parts.target.size() <= 1023);
    FUZZ_CHECK(parts.target.front() == u'/');
    // The scheme is the URL's own first characters, case kept.
    FUZZ_CHECK(url.compare(0, parts.scheme.size(), parts.scheme) == 0);
    if (equalIgnoringAsciiCase(parts.scheme, "http") ||
        equalIgnoringAsciiCase(parts.scheme, "https")) {
        FUZZ_CHECK(parts.port != 0);
        FUZZ_CHECK(!parts.host.empty());
    }
    for (const std::u16string *part : {&parts.scheme, &parts.host, &parts.target})
        FUZZ_CHECK(part->find(u'\0') == std::u16string::npos);
    return 0;
}

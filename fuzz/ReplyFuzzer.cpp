// SPDX-License-Identifier: MIT
// Decoding of a reply body: the UTF-8 to UTF-16 conversion, its inverse, and readReplyBody's
// length test, judged by the plain model in UnicodeModel.
#include "FormUpload.h"
#include "FuzzCheck.h"
#include "UnicodeModel.h"
#include "Utf8Conversion.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

namespace {

/// Any bytes as a reply: nothing after a zero byte survives, the text is well-formed, and a
/// well-formed body comes back unchanged through the inverse conversion.
void checkDecoding(FuzzedDataProvider &data)
{
    const long long declaredChoice = data.ConsumeIntegralInRange(0, 4);
    const long long declaredRandom = data.ConsumeIntegral<long long>();
    const std::string collected = data.ConsumeRemainingBytesAsString();
    const std::string beforeZero = collected.substr(0, collected.find('\0'));

    const std::u16string text = utf8ToUtf16(collected);
    FUZZ_CHECK(text.find(u'\0') == std::u16string::npos);
    FUZZ_CHECK(isWellFormedUtf16(text));
    FUZZ_CHECK(text == utf8ToUtf16(beforeZero));
    if (isWellFormedUtf8(beforeZero))
        FUZZ_CHECK(utf16ToUtf8(text) == beforeZero);
    else
        FUZZ_CHECK(text.find(u'\xFFFD') != std::u16string::npos);

    const auto size = static_cast<long long>(collected.size());
    const long long declared[] = {-1, size, size + 1, size - 1, declaredRandom};
    const long long length = declared[declaredChoice];
    const bool whole = length < 0 || length == size;
    std::u16string reply = u"untouched";
    FUZZ_CHECK(FormUpload::readReplyBody(collected, length, &reply) == whole);
    FUZZ_CHECK(reply == (whole ? text : u"untouched"));
    FUZZ_CHECK(FormUpload::readReplyBody(collected, length, nullptr) == whole);
}

/// Any UTF-16 units: the UTF-8 is always well-formed, and well-formed text without a NUL unit
/// comes back unchanged.
void checkEncoding(FuzzedDataProvider &data)
{
    std::u16string units;
    while (data.remaining_bytes() >= 2)
        units.push_back(data.ConsumeIntegral<char16_t>());
    const std::string bytes = utf16ToUtf8(units);
    FUZZ_CHECK(isWellFormedUtf8(bytes));
    if (isWellFormedUtf16(units) && units.find(u'\0') == std::u16string::npos)
        FUZZ_CHECK(utf8ToUtf16(bytes) == units);
    FUZZ_CHECK(FormUpload::toUtf8Bytes(units) == utf16ToUtf8(units.substr(0, units.find(u'\0'))));
}

/// Text built from scalar values in both encodings at once: each conversion gives exactly the
/// other encoding.
void checkAgainstModel(FuzzedDataProvider &data)
{
    std::string utf8;
    std::u16string utf16;
    consumeText(data, 64, utf8, utf16);
    FUZZ_CHECK(utf8ToUtf16(utf8) == utf16);
    FUZZ_CHECK(utf16ToUtf8(utf16) == utf8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    switch (data.ConsumeIntegralInRange(0, 2)) {
    case 0:
        checkDecoding(data);
        break;
    case 1:
        checkEncoding(data);
        break;
    default:
        checkAgainstModel(data);
        break;
    }
    return 0;
}

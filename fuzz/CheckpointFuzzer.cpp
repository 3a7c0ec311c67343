// SPDX-License-Identifier: MIT
// The checkpoint reader on any bytes, from a memory stream and from a real file; and the
// writer and reader together on any tally.
#include "Checkpoint.h"
#include "FileHandle.h"
#include "FuzzCheck.h"
#include "FuzzScratch.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

std::u16string asciiPath(const std::string &path)
{
    return std::u16string(path.begin(), path.end());
}

/// What parse gives for the bytes, read through a memory stream.
Checkpoint parseInMemory(std::string bytes)
{
    // fmemopen refuses an empty buffer on some C libraries; an empty stream reads nothing.
    if (bytes.empty())
        bytes.push_back('\0');
    FileHandle stream(fmemopen(bytes.data(), bytes.size(), "r"));
    FUZZ_CHECK(stream != nullptr);
    return Checkpoint::parse(stream.get());
}

bool startsWithMagicLine(std::string_view bytes)
{
    return bytes.substr(0, 5) == "GBP1\n" || bytes.substr(0, 6) == "GBP1\r\n";
}

bool sameTally(const Checkpoint &a, const Checkpoint &b)
{
    return a.date == b.date && a.count == b.count;
}

/// A directory of its own under the scratch directory, so that what a write leaves beside the
/// file can be seen.
std::string subdirectory(const char *name)
{
    const std::string path = scratchDirectory() + "/" + name;
    std::filesystem::create_directories(path);
    return path;
}

/// The names in a directory, as one text.
std::string listing(const std::string &directory)
{
    std::string names;
    for (const auto &entry : std::filesystem::directory_iterator(directory))
        names += entry.path().filename().string() + "/";
    return names;
}

void checkReading(const std::string &bytes)
{
    const Checkpoint parsed = parseInMemory(bytes);
    if (!startsWithMagicLine(bytes))
        FUZZ_CHECK(sameTally(parsed, Checkpoint{}));
    // A count belongs to a day: no day, no count.
    if (parsed.date == -1)
        FUZZ_CHECK(parsed.count == 0);

    static const std::string path = subdirectory("read") + "/checkpoint";
    writeBytes(path, bytes);
    FUZZ_CHECK(sameTally(Checkpoint::read(asciiPath(path)), parsed));
}

void checkRoundTrip(FuzzedDataProvider &data)
{
    Checkpoint written;
    written.date = data.ConsumeIntegral<int>();
    written.count = written.date == -1 ? 0 : data.ConsumeIntegral<int>();
    static const std::string directory = subdirectory("write");
    const std::string path = directory + "/checkpoint";
    FUZZ_CHECK(written.write(asciiPath(path)));
    FUZZ_CHECK(sameTally(Checkpoint::read(asciiPath(path)), written));
    // The temporary file the write went through is gone: renamed into place.
    FUZZ_CHECK(listing(directory) == "checkpoint/");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    if (data.ConsumeBool())
        checkRoundTrip(data);
    checkReading(data.ConsumeRemainingBytesAsString());
    return 0;
}

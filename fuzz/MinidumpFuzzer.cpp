// SPDX-License-Identifier: MIT
// The minidump reader on any bytes, in a real file: it must neither crash nor read outside the
// file, and what it says must hang together whatever the bytes claim.
#include "FuzzCheck.h"
#include "FuzzScratch.h"
#include "MinidumpSummary.h"

#include <cstdint>
#include <string>

namespace {

/// A part not read leaves every field of it at its default.
void checkUnreadPartsAreEmpty(const MinidumpSummary &summary)
{
    if (!summary.isMinidump)
        FUZZ_CHECK(summary.streamCount == 0 && summary.timeDateStamp == 0);
    if (!summary.hasSystemInfo)
        FUZZ_CHECK(summary.platformId == 0 && summary.platformName.empty() &&
                   summary.servicePack.empty() && summary.processorName.empty() &&
                   summary.processorCount == 0 && summary.buildNumber == 0);
    if (!summary.hasException)
        FUZZ_CHECK(summary.exceptionCode == 0 && summary.exceptionName.empty() &&
                   summary.exceptionAddress == 0 && summary.crashingThreadId == 0);
    if (!summary.hasCrashingModule)
        FUZZ_CHECK(summary.crashingModule.fileName.empty() &&
                   summary.crashingModule.version.empty());
    if (!summary.hasThreadCount)
        FUZZ_CHECK(summary.threadCount == 0);
    if (!summary.hasModuleCount)
        FUZZ_CHECK(summary.moduleCount == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    static const std::string path = scratchDirectory() + "/input.dmp";
    const std::string input(reinterpret_cast<const char *>(bytes), size);
    writeBytes(path, input);
    const MinidumpSummary summary = summarizeMinidump(path);

    FUZZ_CHECK(summary.fileBytes == size);
    FUZZ_CHECK(summary.isMinidump == (size >= 32 && input.compare(0, 4, "MDMP") == 0));
    // A file that is no minidump, or one with any part missing or broken, says why.
    if (!summary.isMinidump)
        FUZZ_CHECK(!summary.problem.empty());
    checkUnreadPartsAreEmpty(summary);
    // The crashing module is the one holding the exception's address, found in the list.
    if (summary.hasCrashingModule)
        FUZZ_CHECK(summary.hasException && summary.hasModuleCount && summary.moduleCount > 0);
    // Every count the summary gives is one whose entries fit in the file.
    FUZZ_CHECK(std::uint64_t{summary.threadCount} * 48 <= size);
    FUZZ_CHECK(std::uint64_t{summary.moduleCount} * 108 <= size);
    FUZZ_CHECK(summary.crashingModule.fileName.size() <= size * 3 / 2);
    return 0;
}

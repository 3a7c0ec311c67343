// SPDX-License-Identifier: MIT
// The reader on hand-made dumps in real files: every part of a well-formed one, the names it
// gives, the module it finds, and one row per way a hostile or damaged file can be broken.
#include "MinidumpSummary.h"
#include "MinidumpWriter.h"
#include "TestFiles.h"
#include "TestTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

namespace {

constexpr std::uint32_t windowsNt = 2;
constexpr std::uint32_t linuxPlatform = 0x8201;
constexpr std::uint16_t amd64 = 9;
constexpr std::uint32_t moduleBytes = 108;

/// A well-formed dump and where its parts lie, so that a row can break one of them.
struct SampleDump
{
    std::string bytes;
    std::uint32_t csdVersion = 0;
    std::uint32_t moduleName = 0; ///< of the crashing module, the list's second
    std::uint32_t systemInfo = 0;
    std::uint32_t exception = 0;
    std::uint32_t threadList = 0;
    std::uint32_t moduleList = 0;
    std::uint32_t directory = 0;

    /// The directory entry of the stream listed at index: StreamType, DataSize, Rva.
    std::uint64_t entrySize(int index) const { return directory + 12 * index + 4; }
    std::uint64_t entryRva(int index) const { return directory + 12 * index + 8; }
};

// The order in which sampleDump lists its streams.
enum Listed
{
    SystemInfoEntry,
    ExceptionEntry,
    ThreadListEntry,
    ModuleListEntry,
};

constexpr std::uint64_t ntdllBase = 0x7FFA12340000;
constexpr std::uint32_t crashThread = 0x1A2C;

SampleDump sampleDump(std::uint32_t platformId = windowsNt, std::uint32_t code = 0xC0000005,
                      std::uint64_t address = ntdllBase + 0x9D4F2)
{
    SampleDump dump;
    MinidumpWriter writer;
    dump.csdVersion = writer.appendString(u"Service Pack 1");
    const std::uint32_t program = writer.appendString(u"C:\\Program Files\\Orvane\\orvane.exe");
    dump.moduleName = writer.appendString(u"C:\\Windows\\System32\\ntdll.dll");
    const std::uint32_t plugin =
        writer.appendString(u"C:\\Orvane\\plugins\\\u0444\u043E\u0442\u043E.dll");
    dump.systemInfo = writer.addStream(
        SystemInfoStream, systemInfo(amd64, 8, 10, 0, 19045, platformId, dump.csdVersion));
    dump.exception = writer.addStream(ExceptionStream, exceptionStream(crashThread, code, address));
    dump.threadList = writer.addStream(ThreadListStream, threadList(3, crashThread));
    // clang-format off
    dump.moduleList = writer.addStream(ModuleListStream, moduleList({
        {0x140000000, 0x20000,  program,         0x0002000100000007},
        {ntdllBase,   0x1F0000, dump.moduleName, 0x000A000047BA0E34},
        {0x7FFA00000000, 0x10000, plugin,        0},
    }));
    // clang-format on
    dump.directory = writer.directoryRva();
    dump.bytes = writer.finish(1714564800);
    return dump;
}

class SummaryOfFile : public testing::Test
{
protected:
    MinidumpSummary summarize(const std::string &bytes)
    {
        const std::string path = directory_.file("report.dmp");
        writeFile(path, bytes);
        return summarizeMinidump(path);
    }

    TemporaryDirectory directory_;
};

TEST_F(SummaryOfFile, ReadsEveryPartOfAWindowsDump)
{
    const SampleDump dump = sampleDump();
    const MinidumpSummary summary = summarize(dump.bytes);
    EXPECT_EQ(summary.problem, "");
    EXPECT_EQ(summary.fileBytes, dump.bytes.size());
    EXPECT_TRUE(summary.isMinidump);
    EXPECT_EQ(summary.timeDateStamp, 1714564800u);
    EXPECT_EQ(summary.streamCount, 4u);

    EXPECT_TRUE(summary.hasSystemInfo);
    EXPECT_EQ(summary.platformId, windowsNt);
    EXPECT_EQ(summary.platformName, "Windows");
    EXPECT_EQ(summary.majorVersion, 10u);
    EXPECT_EQ(summary.minorVersion, 0u);
    EXPECT_EQ(summary.buildNumber, 19045u);
    EXPECT_EQ(summary.servicePack, "Service Pack 1");
    EXPECT_EQ(summary.processorArchitecture, amd64);
    EXPECT_EQ(summary.processorName, "x86-64");
    EXPECT_EQ(summary.processorCount, 8u);

    EXPECT_TRUE(summary.hasException);
    EXPECT_EQ(summary.exceptionCode, 0xC0000005u);
    EXPECT_EQ(summary.exceptionName, "access violation");
    EXPECT_EQ(summary.exceptionAddress, ntdllBase + 0x9D4F2);
    EXPECT_EQ(summary.crashingThreadId, crashThread);

    EXPECT_TRUE(summary.hasCrashingModule);
    EXPECT_EQ(summary.crashingModule.fileName, "C:\\Windows\\System32\\ntdll.dll");
    EXPECT_EQ(summary.crashingModule.version, "10.0.18362.3636");

    EXPECT_TRUE(summary.hasThreadCount);
    EXPECT_EQ(summary.threadCount, 3u);
    EXPECT_TRUE(summary.hasModuleCount);
    EXPECT_EQ(summary.moduleCount, 3u);
}

TEST_F(SummaryOfFile, ReadsAFileWhoseNameIsOutsideEveryCodePage)
{
    const std::string path = directory_.file("\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 \xE5\xA0\xB1"
                                             "\xE5\x91\x8A \xF0\x9F\x92\xA5.dmp");
    writeFile(path, sampleDump().bytes);
    const MinidumpSummary summary = summarizeMinidump(path);
    EXPECT_EQ(summary.problem, "");
    EXPECT_EQ(summary.exceptionName, "access violation");
}

TEST_F(SummaryOfFile, SaysWhyAFileCannotBeOpened)
{
    for (const std::string &path : {directory_.file("missing.dmp"), directory_.path()}) {
        const MinidumpSummary summary = summarizeMinidump(path);
        EXPECT_FALSE(summary.isMinidump) << path;
        EXPECT_EQ(summary.fileBytes, 0u) << path;
        EXPECT_EQ(summary.problem.rfind("The file could not be opened: ", 0), 0u)
            << path << ": " << summary.problem;
    }
}

struct NameCase : testTable::Row
{
    std::uint32_t platformId;
    std::uint32_t code;
    const char *name;
};

class ExceptionNaming : public SummaryOfFile, public testing::WithParamInterface<NameCase>
{
};

/// Windows dumps name Windows' exception codes; dumps written on Linux hold the signal
/// number, named as such; a number of the other system's kind, or none known, stays unnamed.
TEST_P(ExceptionNaming, NamesTheCodeForTheSystemThatWroteTheDump)
{
    const MinidumpSummary summary =
        summarize(sampleDump(GetParam().platformId, GetParam().code).bytes);
    EXPECT_EQ(summary.problem, "");
    EXPECT_EQ(summary.exceptionCode, GetParam().code);
    EXPECT_EQ(summary.exceptionName, GetParam().name);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, ExceptionNaming,
    testing::Values(
        NameCase{{"windowsAccessViolation"}, windowsNt, 0xC0000005, "access violation"},
        NameCase{{"windowsStackOverflow"},   windowsNt, 0xC00000FD, "stack overflow"},
        NameCase{{"windowsCppException"},    windowsNt, 0xE06D7363, "C++ exception"},
        NameCase{{"windowsFastFail"},        windowsNt, 0xC0000409, "fast fail (stack buffer overrun)"},
        NameCase{{"windowsUnknownCode"},     windowsNt, 0xE0434352, ""},
        NameCase{{"windowsSignalNumber"},    windowsNt, 11,         ""},
        NameCase{{"linuxSegv"},              linuxPlatform,     11,         "SIGSEGV"},
        NameCase{{"linuxAbort"},             linuxPlatform,     6,          "SIGABRT"},
        NameCase{{"linuxBus"},               linuxPlatform,     7,          "SIGBUS"},
        NameCase{{"linuxUnknownSignal"},     linuxPlatform,     40,         ""},
        NameCase{{"linuxWindowsCode"},       linuxPlatform,     0xC0000005, ""}),
    testTable::ByLabel());
// clang-format on

TEST_F(SummaryOfFile, NamesTheSystemOfALinuxDump)
{
    const MinidumpSummary summary = summarize(sampleDump(linuxPlatform, 11).bytes);
    EXPECT_EQ(summary.platformId, linuxPlatform);
    EXPECT_EQ(summary.platformName, "Linux");
    EXPECT_EQ(summary.exceptionName, "SIGSEGV");
}

struct AddressCase : testTable::Row
{
    std::uint64_t address;
    const char *module; ///< the crashing module's name; empty: none holds the address
};

class CrashingModule : public SummaryOfFile, public testing::WithParamInterface<AddressCase>
{
};

/// A module's range starts at its base and ends before base + size, also where that sum is
/// beyond the 64-bit address space.
TEST_P(CrashingModule, IsTheOneWhoseRangeHoldsTheAddress)
{
    MinidumpWriter writer;
    const std::uint32_t low = writer.appendString(u"low.dll");
    const std::uint32_t top = writer.appendString(u"top.dll");
    writer.addStream(ExceptionStream, exceptionStream(1, 0xC0000005, GetParam().address));
    // clang-format off
    writer.addStream(ModuleListStream, moduleList({
        {0x10000000,         0x10000, low, 0},
        {0xFFFFFFFFFFFF0000, 0x20000, top, 0},
    }));
    // clang-format on
    const MinidumpSummary summary = summarize(writer.finish(0));
    EXPECT_EQ(summary.problem, "");
    EXPECT_EQ(summary.hasCrashingModule, *GetParam().module != '\0');
    EXPECT_EQ(summary.crashingModule.fileName, GetParam().module);
    EXPECT_EQ(summary.crashingModule.version, "");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, CrashingModule,
    testing::Values(
        AddressCase{{"atTheBase"},             0x10000000,         "low.dll"},
        AddressCase{{"atTheLastByte"},         0x1000FFFF,         "low.dll"},
        AddressCase{{"justPastTheEnd"},        0x10010000,         ""},
        AddressCase{{"belowTheBase"},          0x0FFFFFFF,         ""},
        AddressCase{{"atTheTopOfMemory"},      0xFFFFFFFFFFFFFFFF, "top.dll"},
        AddressCase{{"whereTheEndWrapsTo"},    0x8000,             ""}),
    testTable::ByLabel());
// clang-format on

struct BrokenCase : testTable::Row
{
    std::function<void(SampleDump &)> breakIt;
    /// The parts still read, one letter each: M a minidump, S the system information, V its
    /// service pack string, E the exception, T the thread count, L the module count, C the
    /// crashing module, N its name.
    std::string_view parts;
    /// Words the problem holds; empty when nothing is amiss.
    std::string_view problem;
};

class BrokenDump : public SummaryOfFile, public testing::WithParamInterface<BrokenCase>
{
};

/// What a broken part leaves unread is left at its default, the other parts are read as in
/// the whole dump, and the problem says what was amiss.
TEST_P(BrokenDump, ReadsTheRestAndSaysWhatIsAmiss)
{
    SampleDump dump = sampleDump();
    GetParam().breakIt(dump);
    const MinidumpSummary whole = summarize(sampleDump().bytes);
    const MinidumpSummary summary = summarize(dump.bytes);
    const auto has = [&](char part) {
        return GetParam().parts.find(part) != std::string_view::npos;
    };
    EXPECT_EQ(summary.fileBytes, dump.bytes.size());
    EXPECT_EQ(summary.isMinidump, has('M'));
    EXPECT_EQ(summary.hasSystemInfo, has('S'));
    EXPECT_EQ(summary.platformName, has('S') ? "Windows" : "");
    EXPECT_EQ(summary.buildNumber, has('S') ? whole.buildNumber : 0);
    EXPECT_EQ(summary.servicePack, has('V') ? whole.servicePack : "");
    EXPECT_EQ(summary.hasException, has('E'));
    EXPECT_EQ(summary.exceptionAddress, has('E') ? whole.exceptionAddress : 0);
    EXPECT_EQ(summary.exceptionName, has('E') ? whole.exceptionName : "");
    EXPECT_EQ(summary.hasThreadCount, has('T'));
    EXPECT_EQ(summary.threadCount, has('T') ? whole.threadCount : 0);
    EXPECT_EQ(summary.hasModuleCount, has('L'));
    EXPECT_EQ(summary.moduleCount, has('L') ? whole.moduleCount : 0);
    EXPECT_EQ(summary.hasCrashingModule, has('C'));
    EXPECT_EQ(summary.crashingModule.version, has('C') ? whole.crashingModule.version : "");
    EXPECT_EQ(summary.crashingModule.fileName, has('N') ? whole.crashingModule.fileName : "");
    if (GetParam().problem.empty())
        EXPECT_EQ(summary.problem, "");
    else
        EXPECT_NE(summary.problem.find(GetParam().problem), std::string::npos) << summary.problem;
}

// A stream size that makes RVA + size wrap past 2^32 to just beyond the RVA.
void wrapSize(SampleDump &dump, int index, std::uint32_t rva)
{
    patch32(dump.bytes, dump.entrySize(index), static_cast<std::uint32_t>(0 - rva + 8));
}

// 108 * 39768216 = 2^32 + 32: a module count whose list size wraps to 36 bytes in 32 bits.
constexpr std::uint32_t wrappingModuleCount = 39768216;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenDump,
    testing::Values(
        BrokenCase{{"whole"},                    [](SampleDump &) {},                                        "MSVETLCN", ""},
        BrokenCase{{"emptyFile"},                [](SampleDump &d) { d.bytes.clear(); },                     "",         "shorter than a minidump's header"},
        BrokenCase{{"truncatedHeader"},          [](SampleDump &d) { d.bytes.resize(31); },                  "",         "shorter than a minidump's header"},
        BrokenCase{{"notAMinidump"},             [](SampleDump &d) { d.bytes.replace(0, 4, "PK\3\4"); },     "",         "signature"},
        BrokenCase{{"cutInTheDirectory"},        [](SampleDump &d) { d.bytes.resize(d.bytes.size() - 20); }, "MSVE",     "stream directory (4 entries"},
        BrokenCase{{"directoryPastTheEnd"},      [](SampleDump &d) { patch32(d.bytes, 12, static_cast<std::uint32_t>(d.bytes.size() - 6)); }, "M", "stream directory (4 entries"},
        BrokenCase{{"directoryAtTheLastRva"},    [](SampleDump &d) { patch32(d.bytes, 12, 0xFFFFFFFF); },    "M",        "stream directory (4 entries"},
        BrokenCase{{"directoryInTheHeader"},     [](SampleDump &d) { patch32(d.bytes, 12, 4); },             "M",        "overlaps the header"},
        BrokenCase{{"hugeStreamCount"},          [](SampleDump &d) { patch32(d.bytes, 8, 0xFFFFFFFF); },     "MSVETLCN", "stream directory (4294967295 entries"},
        BrokenCase{{"streamRvaPastTheEnd"},      [](SampleDump &d) { patch32(d.bytes, d.entryRva(ExceptionEntry), 0xFFFFFFF0); },       "MSVTL", "exception stream ("},
        BrokenCase{{"streamSizePastTheEnd"},     [](SampleDump &d) { patch32(d.bytes, d.entrySize(ExceptionEntry), 0x10000); },         "MSVTL", "exception stream ("},
        BrokenCase{{"streamSizeWraps"},          [](SampleDump &d) { wrapSize(d, ExceptionEntry, d.exception); },                       "MSVTL", "exception stream ("},
        BrokenCase{{"streamTooShort"},           [](SampleDump &d) { patch32(d.bytes, d.entrySize(ExceptionEntry), 160); },             "MSVTL", "shorter than its 168 bytes"},
        BrokenCase{{"streamOverHeader"},         [](SampleDump &d) { patch32(d.bytes, d.entryRva(SystemInfoEntry), 0); },               "METLCN", "overlaps"},
        BrokenCase{{"streamOverDirectory"},      [](SampleDump &d) { patch32(d.bytes, d.entryRva(SystemInfoEntry), d.directory - 8); }, "METLCN", "overlaps"},
        BrokenCase{{"hugeThreadCount"},          [](SampleDump &d) { patch32(d.bytes, d.threadList, 0xFFFFFFFF); },                     "MSVELCN", "thread list counts"},
        BrokenCase{{"threadCountOneTooMany"},    [](SampleDump &d) { patch32(d.bytes, d.threadList, 4); },                              "MSVELCN", "thread list counts"},
        BrokenCase{{"moduleCountOverflow"},      [](SampleDump &d) { patch32(d.bytes, d.moduleList, wrappingModuleCount); },            "MSVET", "module list counts"},
        BrokenCase{{"moduleCountOneTooMany"},    [](SampleDump &d) { patch32(d.bytes, d.moduleList, 4); },                              "MSVET", "module list counts"},
        BrokenCase{{"nameOddLength"},            [](SampleDump &d) { patch32(d.bytes, d.moduleName, 7); },                              "MSVETLC", "odd length"},
        BrokenCase{{"nameHugeLength"},           [](SampleDump &d) { d.bytes.append(0x20000, 'A'); patch32(d.bytes, d.moduleName, 0x20000); }, "MSVETLC", "longer than any path"},
        BrokenCase{{"namePastTheEnd"},           [](SampleDump &d) { patch32(d.bytes, d.moduleName, 0x10000); },                        "MSVETLC", "runs past the end"},
        BrokenCase{{"nameRvaPastTheEnd"},        [](SampleDump &d) { patch32(d.bytes, d.moduleList + 4 + moduleBytes + 20, 0xFFFFFFFE); }, "MSVETLC", "runs past the end"},
        BrokenCase{{"servicePackOddLength"},     [](SampleDump &d) { patch32(d.bytes, d.csdVersion, 3); },                              "MSETLCN", "odd length"}),
    testTable::ByLabel());
// clang-format on

} // namespace

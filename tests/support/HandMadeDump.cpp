// SPDX-License-Identifier: MIT
#include "HandMadeDump.h"

#include <MinidumpWriter.h>

std::string handMadeCrashDump(const CrashDumpContents &contents)
{
    MinidumpWriter writer;
    const std::uint32_t servicePack = writer.appendString(u"Service Pack 2");
    writer.addStream(SystemInfoStream,
                     systemInfo(9, 8, 10, 0, 19045, contents.platformId, servicePack));
    writer.addStream(ExceptionStream,
                     exceptionStream(4242, contents.exceptionCode, 0x00007FF6A1B2C3D4ull));
    writer.addStream(ThreadListStream, threadList(3, 4240));
    const std::uint32_t program = writer.appendString(u"C:\\Program Files\\Orvane\\orvane.exe");
    const std::uint32_t library = writer.appendString(u"C:\\Windows\\System32\\ntdll.dll");
    // 4.2.1.7: dwFileVersionMS in the high half, dwFileVersionLS in the low.
    const std::uint64_t version =
        (std::uint64_t{4} << 48) | (std::uint64_t{2} << 32) | (std::uint64_t{1} << 16) | 7;
    writer.addStream(ModuleListStream,
                     moduleList({{0x00007FF6A1B00000ull, 0x100000, program, version},
                                 {0x00007FFB10000000ull, 0x200000, library, 0}}));
    return writer.finish(1767225600);
}

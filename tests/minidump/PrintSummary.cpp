// SPDX-License-Identifier: MIT
// Prints the reader's summary of a dump as NAME=VALUE lines, numbers in hexadecimal where a
// debugger shows them so, for the tests that check a real writer's dump against an independent
// reading. The dump's UTF-8 path comes on standard input, so that a path outside the ANSI code
// page reaches a Windows program unchanged.
#include "MinidumpSummary.h"

#include <cstdio>
#include <iostream>
#include <string>

int main()
{
    std::string path;
    if (!std::getline(std::cin, path))
        return 2;
    if (!path.empty() && path.back() == '\r')
        path.pop_back();
    const MinidumpSummary s = summarizeMinidump(path);
    std::printf("file-bytes=%llu\nis-minidump=%d\nproblem=%s\ntime-date-stamp=%u\nstreams=%u\n",
                static_cast<unsigned long long>(s.fileBytes), s.isMinidump, s.problem.c_str(),
                s.timeDateStamp, s.streamCount);
    if (s.hasSystemInfo)
        std::printf("platform-id=%#x\nplatform=%s\nversion=%u.%u.%u\nservice-pack=%s\n"
                    "processor=%s\nprocessors=%u\n",
                    s.platformId, s.platformName.c_str(), s.majorVersion, s.minorVersion,
                    s.buildNumber, s.servicePack.c_str(), s.processorName.c_str(),
                    s.processorCount);
    if (s.hasException)
        std::printf("exception-code=%#010x\nexception-name=%s\nexception-address=%#llx\n"
                    "crashing-thread=%#x\n",
                    s.exceptionCode, s.exceptionName.c_str(),
                    static_cast<unsigned long long>(s.exceptionAddress), s.crashingThreadId);
    if (s.hasCrashingModule)
        std::printf("crashing-module=%s\ncrashing-module-version=%s\n",
                    s.crashingModule.fileName.c_str(), s.crashingModule.version.c_str());
    if (s.hasThreadCount)
        std::printf("threads=%u\n", s.threadCount);
    if (s.hasModuleCount)
        std::printf("modules=%u\n", s.moduleCount);
    return 0;
}

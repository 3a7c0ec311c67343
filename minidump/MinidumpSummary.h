// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

/// One module of the dump's module list.
struct MinidumpModule
{
    std::string fileName; ///< the path as the dump records it, UTF-8
    std::string version;  ///< "a.b.c.d" from the module's VS_FIXEDFILEINFO, empty when none
};

/// What a minidump says about the crash, for showing to the user before it is sent. Each part
/// is read on its own: a part that cannot be read leaves its has* flag false and says why in
/// problem, while the parts before and after it are still filled in.
struct MinidumpSummary
{
    std::uint64_t fileBytes = 0;
    bool isMinidump = false; ///< false: not a minidump (no "MDMP" signature, too short)
    std::string problem;     ///< English, why part of it could not be read; empty when all read
    std::uint32_t timeDateStamp = 0; ///< header, seconds since 1970 UTC
    std::uint32_t streamCount = 0;

    bool hasSystemInfo = false;
    std::uint32_t platformId = 0; ///< 2 Windows NT, 0x8201 Linux, ...
    std::string platformName;     ///< "Windows", "Linux", ... empty when unknown
    std::uint32_t majorVersion = 0, minorVersion = 0, buildNumber = 0;
    std::string servicePack; ///< CSD version string when present
    std::uint16_t processorArchitecture = 0;
    std::string processorName; ///< "x86-64", "x86", "ARM64", "ARM"; empty when unknown
    std::uint32_t processorCount = 0;

    bool hasException = false;
    std::uint32_t exceptionCode = 0; ///< on Linux dumps the signal number
    /// "access violation", "stack overflow", ... or "SIGSEGV", "SIGABRT" on Linux dumps;
    /// empty when unknown
    std::string exceptionName;
    std::uint64_t exceptionAddress = 0;
    std::uint32_t crashingThreadId = 0;

    bool hasCrashingModule = false;
    MinidumpModule crashingModule; ///< the module whose range holds exceptionAddress

    bool hasThreadCount = false;
    std::uint32_t threadCount = 0;
    bool hasModuleCount = false;
    std::uint32_t moduleCount = 0;
};

/// Reads the summary of the file at utf8Path. Never throws and never reads the whole file: it
/// seeks to the header, the directory and the few streams it names. A file that cannot be opened
/// gives isMinidump false and the reason in problem; fileBytes is its size when known.
MinidumpSummary summarizeMinidump(const std::string &utf8Path);

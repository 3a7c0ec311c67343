// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

/// What a hand-made crash dump says that its tests vary.
struct CrashDumpContents
{
    std::uint32_t platformId = 2;             ///< Windows; 0x8201 for a dump written on Linux
    std::uint32_t exceptionCode = 0xC0000005; ///< an access violation
};

/// A dump as a Windows program's crash writes it, in Microsoft's documented layouts: written
/// 2026-01-01 00:00:00 UTC, Windows 10.0.19045 Service Pack 2 on eight x86-64 processors, the
/// exception in thread 4242 at 0x00007FF6A1B2C3D4, inside the first of two modules,
/// C:\Program Files\Orvane\orvane.exe version 4.2.1.7; three threads.
std::string handMadeCrashDump(const CrashDumpContents &contents = {});

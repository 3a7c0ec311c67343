// SPDX-License-Identifier: MIT
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

/// Whether this Windows program runs under Wine, whose ntdll alone exports wine_get_version.
/// Tests use it only where Wine's WinINet is known to differ from Windows' documentation.
inline bool runningUnderWine()
{
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

// SPDX-License-Identifier: MIT
#pragma once

// The English names the summary gives to the numbers a minidump holds. Each is empty for a
// number it does not know, which the caller then shows as a number.
#include <cstdint>
#include <string>

/// MINIDUMP_SYSTEM_INFO's PlatformId of dumps written on Linux.
constexpr std::uint32_t LinuxPlatformId = 0x8201;

/// "Windows", "Linux", ...
std::string platformName(std::uint32_t platformId);

/// "x86-64", "x86", "ARM64", "ARM", ...
std::string processorName(std::uint16_t processorArchitecture);

/// An exception code named for the system that wrote the dump: on Linux it is the signal
/// number ("SIGSEGV"), elsewhere Windows' exception code ("access violation").
std::string exceptionName(std::uint32_t platformId, std::uint32_t exceptionCode);

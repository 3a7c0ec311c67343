// SPDX-License-Identifier: MIT
// The names of platforms, processors and exceptions, in one table each, so that the summary and
// the window showing it never spell one differently.
#include "MinidumpNames.h"

namespace {

template <typename Number> struct Named
{
    Number number;
    const char *name;
};

template <typename Number, std::size_t Size>
std::string lookUp(const Named<Number> (&table)[Size], Number number)
{
    for (const Named<Number> &row : table) {
        if (row.number == number)
            return row.name;
    }
    return {};
}

// MINIDUMP_SYSTEM_INFO's PlatformId: OSVERSIONINFO's values, and the one Linux writers use.
// clang-format off
const Named<std::uint32_t> platforms[] = {
    {0, "Win32s"},
    {1, "Windows 9x"},
    {2, "Windows"},
    {LinuxPlatformId, "Linux"},
};

// PROCESSOR_ARCHITECTURE_* of SYSTEM_INFO.
const Named<std::uint16_t> processors[] = {
    {0, "x86"},
    {5, "ARM"},
    {6, "Itanium"},
    {9, "x86-64"},
    {12, "ARM64"},
};

enum class CodeKind
{
    WindowsException,
    LinuxSignal,
};

struct ExceptionRow
{
    CodeKind kind;
    std::uint32_t code;
    const char *name;
};

// Windows' exception codes (EXCEPTION_* and STATUS_* of winnt.h and ntstatus.h), and the Linux
// signals a crash ends with, numbered as on x86 and ARM.
const ExceptionRow exceptions[] = {
    {CodeKind::WindowsException, 0xC0000005, "access violation"},
    {CodeKind::WindowsException, 0xC0000006, "in-page error"},
    {CodeKind::WindowsException, 0xC0000008, "invalid handle"},
    {CodeKind::WindowsException, 0xC0000017, "out of memory"},
    {CodeKind::WindowsException, 0xC000001D, "illegal instruction"},
    {CodeKind::WindowsException, 0xC0000025, "noncontinuable exception"},
    {CodeKind::WindowsException, 0xC0000026, "invalid disposition"},
    {CodeKind::WindowsException, 0xC000008C, "array bounds exceeded"},
    {CodeKind::WindowsException, 0xC000008D, "floating-point denormal operand"},
    {CodeKind::WindowsException, 0xC000008E, "floating-point divide by zero"},
    {CodeKind::WindowsException, 0xC000008F, "floating-point inexact result"},
    {CodeKind::WindowsException, 0xC0000090, "floating-point invalid operation"},
    {CodeKind::WindowsException, 0xC0000091, "floating-point overflow"},
    {CodeKind::WindowsException, 0xC0000092, "floating-point stack check"},
    {CodeKind::WindowsException, 0xC0000093, "floating-point underflow"},
    {CodeKind::WindowsException, 0xC0000094, "integer divide by zero"},
    {CodeKind::WindowsException, 0xC0000095, "integer overflow"},
    {CodeKind::WindowsException, 0xC0000096, "privileged instruction"},
    {CodeKind::WindowsException, 0xC00000FD, "stack overflow"},
    {CodeKind::WindowsException, 0xC0000135, "DLL not found"},
    {CodeKind::WindowsException, 0xC0000142, "DLL initialization failed"},
    {CodeKind::WindowsException, 0xC000013A, "Ctrl+C exit"},
    {CodeKind::WindowsException, 0xC0000374, "heap corruption"},
    {CodeKind::WindowsException, 0xC0000409, "fast fail (stack buffer overrun)"},
    {CodeKind::WindowsException, 0xC0000420, "assertion failure"},
    {CodeKind::WindowsException, 0xC0000602, "fail-fast exception"},
    {CodeKind::WindowsException, 0x80000002, "datatype misalignment"},
    {CodeKind::WindowsException, 0x80000003, "breakpoint"},
    {CodeKind::WindowsException, 0x80000004, "single step"},
    {CodeKind::WindowsException, 0x40000015, "fatal application exit (abort)"},
    {CodeKind::WindowsException, 0xE06D7363, "C++ exception"},
    {CodeKind::LinuxSignal, 1, "SIGHUP"},
    {CodeKind::LinuxSignal, 2, "SIGINT"},
    {CodeKind::LinuxSignal, 3, "SIGQUIT"},
    {CodeKind::LinuxSignal, 4, "SIGILL"},
    {CodeKind::LinuxSignal, 5, "SIGTRAP"},
    {CodeKind::LinuxSignal, 6, "SIGABRT"},
    {CodeKind::LinuxSignal, 7, "SIGBUS"},
    {CodeKind::LinuxSignal, 8, "SIGFPE"},
    {CodeKind::LinuxSignal, 9, "SIGKILL"},
    {CodeKind::LinuxSignal, 11, "SIGSEGV"},
    {CodeKind::LinuxSignal, 13, "SIGPIPE"},
    {CodeKind::LinuxSignal, 15, "SIGTERM"},
    {CodeKind::LinuxSignal, 24, "SIGXCPU"},
    {CodeKind::LinuxSignal, 25, "SIGXFSZ"},
    {CodeKind::LinuxSignal, 31, "SIGSYS"},
};
// clang-format on

} // namespace

std::string platformName(std::uint32_t platformId)
{
    return lookUp(platforms, platformId);
}

std::string processorName(std::uint16_t processorArchitecture)
{
    return lookUp(processors, processorArchitecture);
}

std::string exceptionName(std::uint32_t platformId, std::uint32_t exceptionCode)
{
    const CodeKind kind =
        platformId == LinuxPlatformId ? CodeKind::LinuxSignal : CodeKind::WindowsException;
    for (const ExceptionRow &row : exceptions) {
        if (row.kind == kind && row.code == exceptionCode)
            return row.name;
    }
    return {};
}

// SPDX-License-Identifier: MIT
// Windows: prepare converts and quotes everything and builds the environment block; start
// hands them to CreateProcessW, so the crashed process does no text work of its own.
#include "CommandLine.h"
#include "LauncherCore.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include <windows.h>

namespace launcher {

struct Platform
{
    std::wstring reporter;
    std::wstring directory;
    std::wstring commandLine;
    std::wstring scratch;     // CreateProcessW may write into its command line: it gets this copy
    std::wstring environment; // "NAME=value" entries, each ended by a zero, then one more zero
    HANDLE process = nullptr;

    ~Platform()
    {
        if (process)
            ::CloseHandle(process);
    }
};

void PlatformFree::operator()(Platform *platform) const noexcept
{
    delete platform;
}

} // namespace launcher

using launcher::Platform;

namespace {

// The longest command line CreateProcessW takes, its terminating zero included.
constexpr size_t maximumCommandLine = 32767;

bool toWide(const char *text, std::wstring &wide)
{
    const int length = static_cast<int>(std::strlen(text));
    wide.clear();
    if (length == 0)
        return true;
    const int needed =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, length, nullptr, 0);
    if (needed <= 0)
        return false;
    wide.resize(static_cast<size_t>(needed));
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, length, wide.data(),
                                 needed) == needed;
}

bool fullPath(const std::wstring &path, std::wstring &full)
{
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return false;
    full.resize(needed);
    const DWORD written = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed)
        return false;
    full.resize(written);
    return true;
}

bool hasAttributes(const std::wstring &path, bool directory)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == directory;
}

std::wstring variableName(const std::wstring &entry)
{
    // Entries such as "=C:=C:\\work" start with their separator; the name runs past it.
    const size_t equals = entry.find(L'=', 1);
    return entry.substr(0, equals);
}

// Windows wants the block sorted by name, without regard to case or locale.
bool nameBefore(const std::wstring &a, const std::wstring &b)
{
    const std::wstring nameA = variableName(a);
    const std::wstring nameB = variableName(b);
    return ::CompareStringOrdinal(nameA.c_str(), static_cast<int>(nameA.size()), nameB.c_str(),
                                  static_cast<int>(nameB.size()), TRUE) == CSTR_LESS_THAN;
}

bool environmentBlock(const char *const *given, std::wstring &block)
{
    if (!given) {
        wchar_t *current = ::GetEnvironmentStringsW();
        if (!current)
            return false;
        const wchar_t *end = current;
        while (*end)
            end += std::wcslen(end) + 1;
        block.assign(current, static_cast<size_t>(end - current));
        ::FreeEnvironmentStringsW(current);
    } else {
        std::vector<std::wstring> entries;
        for (size_t i = 0; given[i]; ++i) {
            entries.emplace_back();
            if (!toWide(given[i], entries.back()))
                return false;
        }
        std::stable_sort(entries.begin(), entries.end(), nameBefore);
        for (const std::wstring &entry : entries) {
            block += entry;
            block += L'\0';
        }
    }
    // An empty block still needs its two zeros.
    if (block.empty())
        block += L'\0';
    block += L'\0';
    return true;
}

crashreporter_launch_status prepare(const crashreporter_launch_setup &setup, Platform &launcher)
{
    std::wstring path;
    if (!toWide(setup.reporter_path, path) || path.find(L'"') != std::wstring::npos)
        return CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT;
    if (!fullPath(path, launcher.reporter) || !hasAttributes(launcher.reporter, false))
        return CRASHREPORTER_LAUNCH_REPORTER_MISSING;
    if (!toWide(setup.working_directory, path))
        return CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT;
    if (!fullPath(path, launcher.directory) || !hasAttributes(launcher.directory, true))
        return CRASHREPORTER_LAUNCH_DIRECTORY_MISSING;

    std::vector<std::wstring> arguments(setup.argument_count);
    for (size_t i = 0; i < setup.argument_count; ++i) {
        if (!toWide(setup.arguments[i], arguments[i]))
            return CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT;
    }
    launcher.commandLine = launcher::commandLine(launcher.reporter, arguments);
    if (launcher.commandLine.size() >= maximumCommandLine)
        return CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT;
    launcher.scratch = launcher.commandLine;
    if (!environmentBlock(setup.environment, launcher.environment))
        return CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT;
    return CRASHREPORTER_LAUNCH_OK;
}

} // namespace

namespace launcher {

crashreporter_launch_status preparePlatform(const crashreporter_launch_setup &setup,
                                            PlatformPointer &platform)
{
    platform.reset(new Platform);
    return prepare(setup, *platform);
}

bool startProcess(Platform &platform, long &processId, int &osError) noexcept
{
    std::copy(platform.commandLine.begin(), platform.commandLine.end(), platform.scratch.begin());
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    // No handle of the host goes with it, and its own process group keeps a Ctrl+C meant for
    // the host's console away from it.
    if (!::CreateProcessW(platform.reporter.c_str(), platform.scratch.data(), nullptr, nullptr,
                          FALSE, CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP,
                          platform.environment.data(), platform.directory.c_str(), &startup,
                          &started)) {
        osError = static_cast<int>(::GetLastError());
        return false;
    }
    ::CloseHandle(started.hThread);
    platform.process = started.hProcess;
    processId = static_cast<long>(started.dwProcessId);
    return true;
}

bool waitProcess(Platform &platform, int &exitCode, int &osError) noexcept
{
    DWORD code = 0;
    if (::WaitForSingleObject(platform.process, INFINITE) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(platform.process, &code)) {
        osError = static_cast<int>(::GetLastError());
        return false;
    }
    exitCode = static_cast<int>(code);
    ::CloseHandle(platform.process);
    platform.process = nullptr;
    return true;
}

} // namespace launcher

// SPDX-License-Identifier: MIT
// Windows: prepare converts everything, builds the environment block and reserves the storage
// a start quotes the command line into; start converts only a dump directory and name given at
// crash time, into that storage, and hands the line to CreateProcessW.
#include "CommandLine.h"
#include "LauncherCore.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>

namespace launcher {

// The longest command line CreateProcessW takes, its terminating zero included.
constexpr size_t maximumCommandLine = 32767;

struct Platform
{
    std::wstring reporter;
    std::wstring directory;
    std::vector<std::wstring> arguments;
    // A UTF-8 text takes no more UTF-16 units than it has bytes.
    std::vector<wchar_t> dumpDirectory =
        std::vector<wchar_t>(CRASHREPORTER_LAUNCH_DUMP_TEXT_CAPACITY);
    std::vector<wchar_t> dumpName = std::vector<wchar_t>(CRASHREPORTER_LAUNCH_DUMP_TEXT_CAPACITY);
    std::vector<wchar_t> commandLine = std::vector<wchar_t>(maximumCommandLine);
    std::wstring environment; // "NAME=value" entries, each ended by a zero, then one more zero
    // Room for the sidecar's path, and for the dump texts given at crash time converted on
    // the way there.
    std::vector<wchar_t> sidecarPath;
    std::vector<wchar_t> sidecarDirectory =
        std::vector<wchar_t>(CRASHREPORTER_LAUNCH_DUMP_TEXT_CAPACITY + 1);
    std::vector<wchar_t> sidecarName =
        std::vector<wchar_t>(CRASHREPORTER_LAUNCH_DUMP_TEXT_CAPACITY + 1);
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

using launcher::maximumCommandLine;
using launcher::WideText;

// UTF-8 of length bytes into room for at least that many characters; false when it is not
// valid UTF-8. Allocates nothing, so a start may use it.
[[nodiscard]] bool convert(const char *text, size_t length, wchar_t *room,
                           size_t &converted) noexcept
{
    converted = 0;
    if (length == 0)
        return true;
    const int written =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, static_cast<int>(length), room,
                              static_cast<int>(length));
    converted = static_cast<size_t>(written);
    return written > 0;
}

[[nodiscard]] bool toWide(const char *text, std::wstring &wide)
{
    const size_t length = std::strlen(text);
    wide.resize(length);
    size_t converted = 0;
    const bool valid = convert(text, length, wide.data(), converted);
    wide.resize(converted);
    return valid;
}

WideText wideText(const std::wstring &text)
{
    return {text.data(), text.size()};
}

// The prepared arguments, with the dump texts given at crash time in their places, quoted
// into the reserved command line.
crashreporter_launch_status writeLine(Platform &launcher, const launcher::DumpTexts &dump) noexcept
{
    WideText arguments[8];
    const size_t count = launcher.arguments.size();
    for (size_t i = 0; i < count; ++i)
        arguments[i] = wideText(launcher.arguments[i]);
    const struct
    {
        const char *given;
        size_t argument;
        std::vector<wchar_t> &room;
    } replacements[] = {{dump.directory, launcher::dumpDirectoryArgument, launcher.dumpDirectory},
                        {dump.name, launcher::dumpNameArgument, launcher.dumpName}};
    for (const auto &replacement : replacements) {
        if (!replacement.given)
            continue;
        WideText &text = arguments[replacement.argument];
        if (!convert(replacement.given, std::strlen(replacement.given), replacement.room.data(),
                     text.length))
            return CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT;
        text.text = replacement.room.data();
    }
    return launcher::writeCommandLine(wideText(launcher.reporter), arguments, count,
                                      launcher.commandLine.data(), launcher.commandLine.size())
               ? CRASHREPORTER_LAUNCH_OK
               : CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT;
}

[[nodiscard]] bool fullPath(const std::wstring &path, std::wstring &full)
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

[[nodiscard]] bool environmentBlock(const char *const *given, std::wstring &block)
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

    launcher.arguments.resize(setup.argument_count);
    for (size_t i = 0; i < setup.argument_count; ++i) {
        if (!toWide(setup.arguments[i], launcher.arguments[i]))
            return CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT;
    }
    // The prepared line must fit; one with dump texts given at crash time is checked then.
    if (writeLine(launcher, {nullptr, nullptr}) != CRASHREPORTER_LAUNCH_OK)
        return CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT;
    if (!environmentBlock(setup.environment, launcher.environment))
        return CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT;
    launcher.sidecarPath.resize(launcher::sidecarPathRoom(
        launcher.directory.size(), launcher.arguments[launcher::dumpDirectoryArgument].size(),
        launcher.arguments[launcher::dumpNameArgument].size()));
    return CRASHREPORTER_LAUNCH_OK;
}

// Starts the prepared program with the command line; false with GetLastError's reason.
bool createReporter(const Platform &platform, wchar_t *commandLine,
                    PROCESS_INFORMATION &started) noexcept
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // No handle of the host goes with it, and its own process group keeps a Ctrl+C meant for
    // the host's console away from it.
    const DWORD flags = CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP;
    // CreateProcessW only reads the environment block.
    void *const environment = const_cast<wchar_t *>(platform.environment.data());
    const auto create = [&](DWORD extra) {
        return ::CreateProcessW(platform.reporter.c_str(), commandLine, nullptr, nullptr, FALSE,
                                flags | extra, environment, platform.directory.c_str(), &startup,
                                &started);
    };
    // Out of the host's job, so that a job that ends with the host does not take the dialog
    // with it; a job that forbids leaving refuses the flag, and then the reporter stays in it.
    return create(CREATE_BREAKAWAY_FROM_JOB) ||
           (::GetLastError() == ERROR_ACCESS_DENIED && create(0));
}

// The prepared text, or the given one converted into room with its terminating zero; null
// for one that is not UTF-8.
const wchar_t *dumpTextForSidecar(const char *given, const std::wstring &prepared,
                                  std::vector<wchar_t> &room) noexcept
{
    if (!given)
        return prepared.c_str();
    size_t converted = 0;
    if (!convert(given, std::strlen(given), room.data(), converted))
        return nullptr;
    room[converted] = L'\0';
    return room.data();
}

// A drive ("C:..."), a root ("\\server", "\\folder") or either with forward slashes; any
// other is taken from the reporter's working directory, as the reporter takes it.
bool isRelativeDirectory(const wchar_t *directory) noexcept
{
    return directory[0] != L'\\' && directory[0] != L'/' &&
           (directory[0] == L'\0' || directory[1] != L':');
}

} // namespace

namespace launcher {

crashreporter_launch_status preparePlatform(const crashreporter_launch_setup &setup,
                                            PlatformPointer &platform)
{
    platform.reset(new Platform);
    return prepare(setup, *platform);
}

crashreporter_launch_status startProcess(Platform &platform, const DumpTexts &dump, long &processId,
                                         int &osError) noexcept
{
    // Written afresh each time: CreateProcessW may also write into its command line.
    const crashreporter_launch_status written = writeLine(platform, dump);
    if (written != CRASHREPORTER_LAUNCH_OK)
        return written;
    PROCESS_INFORMATION started = {};
    if (!createReporter(platform, platform.commandLine.data(), started)) {
        osError = static_cast<int>(::GetLastError());
        return CRASHREPORTER_LAUNCH_START_FAILED;
    }
    ::CloseHandle(started.hThread);
    platform.process = started.hProcess;
    processId = static_cast<long>(started.dwProcessId);
    return CRASHREPORTER_LAUNCH_OK;
}

void writeSidecar(Platform &platform, const DumpTexts &dump, const std::string &text) noexcept
{
    const wchar_t *directory = dumpTextForSidecar(
        dump.directory, platform.arguments[dumpDirectoryArgument], platform.sidecarDirectory);
    const wchar_t *name =
        dumpTextForSidecar(dump.name, platform.arguments[dumpNameArgument], platform.sidecarName);
    if (!directory || !name)
        return;
    joinSidecarPath(platform.sidecarPath.data(), platform.directory.c_str(),
                    isRelativeDirectory(directory), directory, name, L'\\');
    const HANDLE file = ::CreateFileW(platform.sidecarPath.data(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    // At most CRASHREPORTER_LAUNCH_SIDECAR_CAPACITY bytes: one call writes them to a file.
    static_cast<void>(
        ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    ::CloseHandle(file);
}

crashreporter_launch_status waitProcess(Platform &platform, int &exitCode, int &osError) noexcept
{
    DWORD code = 0;
    if (::WaitForSingleObject(platform.process, INFINITE) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(platform.process, &code)) {
        osError = static_cast<int>(::GetLastError());
        return CRASHREPORTER_LAUNCH_WAIT_FAILED;
    }
    exitCode = static_cast<int>(code);
    ::CloseHandle(platform.process);
    platform.process = nullptr;
    return CRASHREPORTER_LAUNCH_OK;
}

} // namespace launcher

// --- Requests at the host's normal start. ---

namespace {

// A request's process, started with the option and the first arguments in a command line of
// its own, so that nothing a crash-time start uses changes; its handles close with it.
class RequestProcess
{
public:
    ~RequestProcess()
    {
        if (started_.hProcess)
            ::CloseHandle(started_.hProcess);
        if (started_.hThread)
            ::CloseHandle(started_.hThread);
    }

    crashreporter_launch_status start(const Platform &platform, const char *option)
    {
        std::wstring wideOption;
        if (!toWide(option, wideOption))
            return CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT;
        WideText arguments[1 + launcher::requestArgumentCount] = {wideText(wideOption)};
        for (size_t i = 0; i < launcher::requestArgumentCount; ++i)
            arguments[1 + i] = wideText(platform.arguments[i]);
        std::vector<wchar_t> line(maximumCommandLine);
        if (!launcher::writeCommandLine(wideText(platform.reporter), arguments,
                                        std::size(arguments), line.data(), line.size()))
            return CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT;
        return createReporter(platform, line.data(), started_) ? CRASHREPORTER_LAUNCH_OK
                                                               : CRASHREPORTER_LAUNCH_START_FAILED;
    }

    // OK for exit code 0; a process still running at the time-out is ended.
    crashreporter_launch_status waitAtMost(int timeoutMilliseconds)
    {
        const DWORD waited =
            ::WaitForSingleObject(started_.hProcess, static_cast<DWORD>(timeoutMilliseconds));
        if (waited == WAIT_TIMEOUT) {
            ::TerminateProcess(started_.hProcess, 1);
            ::WaitForSingleObject(started_.hProcess, INFINITE);
            return CRASHREPORTER_LAUNCH_WAIT_FAILED;
        }
        DWORD code = 1;
        return waited == WAIT_OBJECT_0 && ::GetExitCodeProcess(started_.hProcess, &code) &&
                       code == 0
                   ? CRASHREPORTER_LAUNCH_OK
                   : CRASHREPORTER_LAUNCH_WAIT_FAILED;
    }

private:
    PROCESS_INFORMATION started_ = {};
};

} // namespace

namespace launcher {

crashreporter_launch_status startDetached(const Platform &platform, const char *option)
{
    // Windows keeps no zombie: the process ends on its own once nobody holds its handle.
    RequestProcess process;
    return process.start(platform, option);
}

crashreporter_launch_status runToEnd(const Platform &platform, const char *option,
                                     int timeoutMilliseconds)
{
    RequestProcess process;
    const crashreporter_launch_status started = process.start(platform, option);
    return started == CRASHREPORTER_LAUNCH_OK ? process.waitAtMost(timeoutMilliseconds) : started;
}

} // namespace launcher

// SPDX-License-Identifier: MIT
// The platform layer on Windows: a UTF-16 path goes unchanged to the wide-character calls, so a
// name with any characters opens.
#include "Platform.h"

#include "TemporaryName.h"
#include "Utf8Conversion.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

struct HandleCloser
{
    void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};

/// A kernel handle, closed when the owner goes; empty for a failed open.
using Handle = std::unique_ptr<void, HandleCloser>;

Handle owned(HANDLE handle)
{
    return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

struct FindCloser
{
    void operator()(HANDLE search) const noexcept { FindClose(search); }
};

const wchar_t *wide(const std::u16string &text)
{
    return reinterpret_cast<const wchar_t *>(text.c_str());
}

/// The path up to its first NUL unit, where a wide-character call stops reading it too.
std::u16string upToNul(const std::u16string &path)
{
    return path.substr(0, path.find(u'\0'));
}

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

/// A file on a disk, not a directory, a pipe, a console or another device.
bool isRegularFile(HANDLE file, BY_HANDLE_FILE_INFORMATION &info)
{
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

/// The system's words for an error number, in UTF-8, without the line end.
std::string systemText(DWORD error)
{
    wchar_t text[512] = {};
    DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       0, text, static_cast<DWORD>(std::size(text)), nullptr);
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' ||
                          text[length - 1] == L' ' || text[length - 1] == L'.'))
        --length;
    if (length == 0)
        return "system error " + std::to_string(error);
    return utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t *>(text), length));
}

/// Text mode on Windows ends each line with CR LF.
std::string withCrLf(const std::string &text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

[[nodiscard]] bool writeAll(HANDLE file, const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD piece =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD wrote = 0;
        if (!WriteFile(file, bytes.data() + done, piece, &wrote, nullptr) || wrote == 0)
            return false;
        done += wrote;
    }
    return true;
}

/// Rewrites an open file from its start: the fallback where no temporary file can take its
/// place. Not atomic, but it is what a plain truncating open would do.
[[nodiscard]] bool rewriteInPlace(HANDLE file, const std::string &bytes)
{
    return SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN) && SetEndOfFile(file) &&
           writeAll(file, bytes) && FlushFileBuffers(file);
}

/// Opens the file, creating it when missing, and writes it directly.
[[nodiscard]] bool writeInPlace(const std::u16string &target, const std::string &bytes)
{
    const Handle file = owned(CreateFileW(wide(target), GENERIC_WRITE, shareAll, nullptr,
                                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    return file && isRegularFile(file.get(), info) && rewriteInPlace(file.get(), bytes);
}

std::size_t lastSeparator(const std::u16string &path)
{
    return path.find_last_of(u"/\\");
}

/// The folder of path with its separator, ready to take a name; empty for a bare name, which
/// lies in the working directory.
std::u16string folderOf(const std::u16string &path)
{
    const std::size_t at = lastSeparator(path);
    return at == std::u16string::npos ? u"" : path.substr(0, at + 1);
}

std::u16string leafOf(const std::u16string &path)
{
    const std::size_t at = lastSeparator(path);
    return at == std::u16string::npos ? path : path.substr(at + 1);
}

/// A temporary file whose process is gone was left by a crash or a kill between creating and
/// moving it, and nobody else will ever remove it.
void removeLeftoversOfGoneProcesses(const std::u16string &folder, const std::u16string &leaf)
{
    WIN32_FIND_DATAW found{};
    const HANDLE first = FindFirstFileExW(wide(folder + leaf + u".tmp*"), FindExInfoBasic, &found,
                                          FindExSearchNameMatch, nullptr, 0);
    if (first == INVALID_HANDLE_VALUE)
        return;
    const std::unique_ptr<void, FindCloser> search(first);
    const std::string leafBytes = utf16ToUtf8(leaf);
    do {
        const std::u16string name = reinterpret_cast<const char16_t *>(found.cFileName);
        const unsigned long pid = temporaryNameOwner(utf16ToUtf8(name), leafBytes);
        if (pid == 0 || pid > MAXDWORD || pid == platform::processId())
            continue;
        if (platform::processHasEnded(pid))
            DeleteFileW(wide(folder + name));
    } while (FindNextFileW(search.get(), &found));
}

enum class Replacement
{
    Done,
    /// No temporary file could be made beside the target, or the move was refused: nothing
    /// was at risk, so writing in place may still work.
    NotPossible,
    /// The content could not be written (a full disk, a quota); writing in place would only
    /// fail half-way and damage the old content.
    Failed,
};

/// The new content in a temporary file beside target, flushed, then put in target's place:
/// over an existing file with ReplaceFileW, which keeps the old file's attributes, owner,
/// permissions, creation time and streams, so only the content changes. No temporary file is
/// left behind.
Replacement replaceBeside(const std::u16string &target, bool exists, const std::string &bytes)
{
    static std::atomic<unsigned int> serial{0};
    removeLeftoversOfGoneProcesses(folderOf(target), leafOf(target));
    const std::u16string temporary =
        utf8ToUtf16(temporaryName(utf16ToUtf8(target), platform::processId(), serial++));
    Handle file = owned(CreateFileW(wide(temporary), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return Replacement::NotPossible;
    const bool written = writeAll(file.get(), bytes) && FlushFileBuffers(file.get());
    const bool closed = CloseHandle(file.release()) != 0;
    Replacement outcome = Replacement::Failed;
    if (written && closed) {
        const bool replaced =
            exists ? ReplaceFileW(wide(target), wide(temporary), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                   : MoveFileExW(wide(temporary), wide(target), MOVEFILE_WRITE_THROUGH) != 0;
        if (replaced)
            return Replacement::Done;
        outcome = Replacement::NotPossible;
    }
    DeleteFileW(wide(temporary));
    return outcome;
}

/// Where a symbolic link or junction leads, so the file it names is written instead of the
/// link being replaced; the path itself when it leads nowhere that can be opened.
std::u16string finalPath(const std::u16string &path)
{
    const Handle file = owned(CreateFileW(wide(path), 0, shareAll, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file)
        return path;
    std::u16string resolved(MAX_PATH, u'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(file.get(), reinterpret_cast<wchar_t *>(&resolved[0]),
                                      static_cast<DWORD>(resolved.size()), FILE_NAME_NORMALIZED);
        if (length == 0)
            return path;
        if (length < resolved.size()) {
            resolved.resize(length);
            return resolved;
        }
        resolved.resize(length);
    }
}

} // namespace

namespace platform {

FileHandle openRegularFile(const std::u16string &path, bool text, std::string *why)
{
    // CreateFileW never waits: a pipe without a free instance fails at once.
    Handle file = owned(CreateFileW(wide(upToNul(path)), GENERIC_READ, shareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        if (why)
            *why = systemText(GetLastError());
        return FileHandle();
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!isRegularFile(file.get(), info)) {
        if (why)
            *why = "not a regular file";
        return FileHandle();
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file.get()),
                                   _O_RDONLY | (text ? _O_TEXT : _O_BINARY));
    if (fd < 0)
        return FileHandle();
    (void)file.release(); // the descriptor owns it now
    FileHandle stream(_fdopen(fd, text ? "r" : "rb"));
    if (!stream)
        _close(fd);
    return stream;
}

bool fileSize(std::FILE *file, std::uint64_t &size)
{
    LARGE_INTEGER length{};
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle, &length) || length.QuadPart < 0)
        return false;
    size = static_cast<std::uint64_t>(length.QuadPart);
    return true;
}

bool fileStamp(std::FILE *file, FileStamp &stamp)
{
    BY_HANDLE_FILE_INFORMATION info{};
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info))
        return false;
    stamp.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    stamp.written =
        static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                  info.ftLastWriteTime.dwLowDateTime);
    return true;
}

bool writeTextFile(const std::u16string &path, const std::string &text)
{
    std::u16string target = upToNul(path);
    if (target.empty())
        return false;
    const std::string bytes = withCrLf(text);
    DWORD attributes = GetFileAttributesW(wide(target));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        target = finalPath(target);
        attributes = GetFileAttributesW(wide(target));
    }
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND)
            return false;
        const Replacement outcome = replaceBeside(target, false, bytes);
        if (outcome != Replacement::NotPossible)
            return outcome == Replacement::Done;
        return writeInPlace(target, bytes);
    }
    // A read-only file stays as it is, although MoveFileExW would replace it.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
        return false;
    // The open proves that this process may write the file.
    Handle file = owned(CreateFileW(wide(target), GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !isRegularFile(file.get(), info))
        return false;
    // A second hard link would keep the old content under its other name.
    if (info.nNumberOfLinks > 1)
        return rewriteInPlace(file.get(), bytes);
    file.reset(); // a handle still open on the target would stand in the move's way
    const Replacement outcome = replaceBeside(target, true, bytes);
    if (outcome != Replacement::NotPossible)
        return outcome == Replacement::Done;
    return writeInPlace(target, bytes);
}

std::size_t fileNameStart(const std::u16string &path)
{
    const std::size_t separator = path.find_last_of(u"/\\:");
    return separator == std::u16string::npos ? 0 : separator + 1;
}

unsigned long processId()
{
    return GetCurrentProcessId();
}

bool processHasEnded(unsigned long pid)
{
    if (pid > MAXDWORD)
        return true;
    const Handle process =
        owned(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
    if (!process)
        return GetLastError() == ERROR_INVALID_PARAMETER; // no process has that number
    DWORD code = 0;
    return GetExitCodeProcess(process.get(), &code) && code != STILL_ACTIVE;
}

int utcDayNumber()
{
    // Fixed by design: the UTC day, whatever the local zone (docs/design-choices.md).
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return now.wYear * 10000 + now.wMonth * 100 + now.wDay;
}

void *loadLibrary(const char *fileName)
{
    return LoadLibraryW(wide(utf8ToUtf16(fileName)));
}

void *librarySymbol(void *library, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

const char *name()
{
    return "Windows";
}

} // namespace platform

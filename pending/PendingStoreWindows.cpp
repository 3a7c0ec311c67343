// SPDX-License-Identifier: MIT
// The pending store's platform layer on Windows: UTF-8 paths become the UTF-16 names of the
// wide-character interface.
#include "StorePlatform.h"

#include "Utf8Conversion.h"

#include <windows.h>

#include <memory>

namespace storePlatform {

namespace {

std::wstring wide(const std::string &path)
{
    const std::u16string units = utf8ToUtf16(path);
    return std::wstring(units.begin(), units.end());
}

std::string narrow(const wchar_t *text)
{
    return utf16ToUtf8(reinterpret_cast<const char16_t *>(text));
}

bool failed(std::string &why)
{
    const DWORD error = GetLastError();
    wchar_t *message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t *>(&message), 0, nullptr);
    why = "error " + std::to_string(error);
    if (length > 0) {
        std::string text = narrow(message);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        why = text + " (" + why + ")";
    }
    LocalFree(message);
    return false;
}

struct HandleCloser
{
    void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

Handle openFile(const std::string &path, DWORD access, DWORD disposition)
{
    const HANDLE handle = CreateFileW(wide(path).c_str(), access,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

[[nodiscard]] bool writeAll(HANDLE file, const char *bytes, std::size_t size)
{
    while (size > 0) {
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD wrote = 0;
        if (!WriteFile(file, bytes, chunk, &wrote, nullptr) || wrote == 0)
            return false;
        bytes += wrote;
        size -= wrote;
    }
    return true;
}

/// Flushes and closes a new file; removes it when that or what went before failed.
bool finishNew(Handle &file, bool written, const std::string &path, std::string &why)
{
    const bool flushed = written && FlushFileBuffers(file.get());
    if (!flushed)
        failed(why);
    file.reset();
    if (!flushed)
        DeleteFileW(wide(path).c_str());
    return flushed;
}

std::string folderOf(const std::string &path)
{
    const std::size_t separator_ = path.find_last_of("\\/");
    return separator_ == std::string::npos ? std::string() : path.substr(0, separator_);
}

} // namespace

const char separator = '\\';

std::string defaultFolder(const std::string &programName)
{
    const wchar_t *local = _wgetenv(L"LOCALAPPDATA");
    if (!local || !*local)
        return {};
    return narrow(local) + "\\" + programName + "\\pending";
}

std::string parentFolder(const std::string &path)
{
    const std::string folder = folderOf(path);
    return folder.empty() ? std::string(".") : folder;
}

bool makeFolders(const std::string &path, std::string &why)
{
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return true;
        why = "not a folder";
        return false;
    }
    const std::string parent = folderOf(path);
    // A drive ("C:") or nothing above: the top is reached.
    if (!parent.empty() && parent.back() != ':' && !makeFolders(parent, why))
        return false;
    if (!CreateDirectoryW(wide(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return failed(why);
    return true;
}

bool writeNewFile(const std::string &path, const std::string &bytes, std::string &why)
{
    Handle file = openFile(path, GENERIC_WRITE, CREATE_NEW);
    if (!file)
        return failed(why);
    return finishNew(file, writeAll(file.get(), bytes.data(), bytes.size()), path, why);
}

bool copyToNewFile(const std::string &from, const std::string &to, std::string &why)
{
    const Handle source = openFile(from, GENERIC_READ, OPEN_EXISTING);
    if (!source)
        return failed(why);
    if (GetFileType(source.get()) != FILE_TYPE_DISK) {
        why = "not a regular file";
        return false;
    }
    Handle target = openFile(to, GENERIC_WRITE, CREATE_NEW);
    if (!target)
        return failed(why);
    char buffer[64 * 1024];
    bool written = true;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(source.get(), buffer, sizeof buffer, &got, nullptr)) {
            written = false;
            break;
        }
        if (got == 0)
            break;
        if (!writeAll(target.get(), buffer, got)) {
            written = false;
            break;
        }
    }
    return finishNew(target, written, to, why);
}

bool renameFile(const std::string &from, const std::string &to, std::string &why)
{
    // No MOVEFILE_COPY_ALLOWED: between volumes the caller copies and flushes itself.
    return MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
           failed(why);
}

bool removeFile(const std::string &path, std::string &why)
{
    if (DeleteFileW(wide(path).c_str()))
        return true;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || failed(why);
}

void flushFolder(const std::string &)
{
    // MOVEFILE_WRITE_THROUGH has made each rename last; Windows has no flush of a folder.
}

std::vector<std::string> folderFiles(const std::string &path)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(wide(path + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            names.push_back(narrow(entry.cFileName));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

bool regularFileSize(const std::string &path, std::uint64_t &size)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

std::int64_t utcSeconds()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // File times count 100 ns from 1601-01-01; 11644473600 s lie between that and 1970.
    return static_cast<std::int64_t>(ticks / 10000000) - 11644473600LL;
}

HeldLock takeLock(const std::string &path, bool &busy, std::string &why)
{
    // Shared with nobody: a second opening, by any process, fails while this handle lives.
    const HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        busy = GetLastError() == ERROR_SHARING_VIOLATION;
        failed(why);
        return noLock;
    }
    busy = false;
    return reinterpret_cast<HeldLock>(file);
}

void releaseLock(HeldLock lock)
{
    CloseHandle(reinterpret_cast<HANDLE>(lock));
}

} // namespace storePlatform

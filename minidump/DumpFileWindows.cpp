// SPDX-License-Identifier: MIT
// The dump file on Windows: the UTF-8 path as UTF-16 for CreateFileW, and ReadFile at an offset
// given in its OVERLAPPED, so no read moves a shared position.
#include "DumpFile.h"

#include "Utf8Conversion.h"

#include <windows.h>

#include <algorithm>

namespace {

HANDLE asHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

std::string errorText(DWORD error)
{
    return "Windows error " + std::to_string(error);
}

} // namespace

DumpFile::~DumpFile()
{
    if (asHandle(handle_) != INVALID_HANDLE_VALUE)
        CloseHandle(asHandle(handle_));
}

bool DumpFile::open(const std::string &utf8Path, std::string &why)
{
    const std::u16string path = utf8ToUtf16(utf8Path);
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open at all.
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t *>(path.c_str()), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        why = errorText(GetLastError());
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) || size.QuadPart < 0) {
        why = "not a regular file";
        return false;
    }
    size_ = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

bool DumpFile::readAt(std::uint64_t offset, unsigned char *buffer, std::size_t count)
{
    while (count > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 20));
        DWORD got = 0;
        if (!ReadFile(asHandle(handle_), buffer, wanted, &got, &at) || got == 0)
            return false;
        buffer += got;
        count -= got;
        offset += got;
    }
    return true;
}

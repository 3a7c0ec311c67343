// SPDX-License-Identifier: MIT
// Splits its own command line with CommandLineToArgvW, as the reporter's entry library does,
// and writes what it finds after the program's name to "received-arguments" in its working
// directory, and its environment to "received-environment": each argument or "NAME=value"
// entry in UTF-8, ended by a zero byte.
#include <cwchar>
#include <string>

#include <windows.h>

#include <shellapi.h>

namespace {

std::string toUtf8(const wchar_t *text)
{
    const int needed = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(needed), '\0'); // the zero ends the entry
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), needed, nullptr, nullptr);
    return utf8;
}

bool writeFile(const wchar_t *name, const std::string &content)
{
    const HANDLE file = ::CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL wrote =
        ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    ::CloseHandle(file);
    return wrote && written == content.size();
}

} // namespace

int main()
{
    int count = 0;
    wchar_t **arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments)
        return 2;
    std::string received;
    for (int i = 1; i < count; ++i)
        received += toUtf8(arguments[i]);
    ::LocalFree(arguments);

    wchar_t *block = ::GetEnvironmentStringsW();
    if (!block)
        return 3;
    std::string environment;
    for (const wchar_t *entry = block; *entry; entry += std::wcslen(entry) + 1)
        environment += toUtf8(entry);
    ::FreeEnvironmentStringsW(block);

    const bool wrote = writeFile(L"received-arguments", received) &&
                       writeFile(L"received-environment", environment);
    return wrote ? 0 : 4;
}

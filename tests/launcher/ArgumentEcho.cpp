// SPDX-License-Identifier: MIT
// Splits its own command line with CommandLineToArgvW, as the reporter's entry library does,
// and writes what it finds after the program's name to "received-arguments" in its working
// directory: each argument in UTF-8, ended by a zero byte.
#include <string>

#include <windows.h>

#include <shellapi.h>

namespace {

std::string toUtf8(const wchar_t *text)
{
    const int needed = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(needed), '\0'); // the zero ends the argument
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), needed, nullptr, nullptr);
    return utf8;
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

    const HANDLE file = ::CreateFileW(L"received-arguments", GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    DWORD written = 0;
    const BOOL wrote =
        ::WriteFile(file, received.data(), static_cast<DWORD>(received.size()), &written, nullptr);
    ::CloseHandle(file);
    return wrote && written == received.size() ? 0 : 4;
}

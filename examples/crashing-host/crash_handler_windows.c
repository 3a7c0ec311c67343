/* SPDX-License-Identifier: MIT */
/* Windows: an unhandled-exception filter. */
#include "crash_handler.h"

#include <stdio.h>
#include <string.h>

#include <windows.h>

static const struct crash_plan *crash_plan;
static wchar_t report_path[4096];

void say(const char *text)
{
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, (DWORD)strlen(text), &written, NULL);
}

int write_report_file(const struct crash_plan *plan)
{
    const HANDLE file = CreateFileW(report_path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    DWORD written = 0;
    const BOOL wrote = WriteFile(file, plan->report, (DWORD)plan->report_size, &written, NULL);
    CloseHandle(file);
    return wrote && written == plan->report_size;
}

static LONG WINAPI on_crash(EXCEPTION_POINTERS *exception)
{
    (void)exception;
    handle_crash(crash_plan);
    /* Ends the process with the exception's code, as the crash would have. */
    return EXCEPTION_EXECUTE_HANDLER;
}

int install_crash_handler(const struct crash_plan *plan)
{
    crash_plan = plan;
    /* The path is UTF-8, as the launcher takes it; the file functions want it wide. */
    if (!MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, plan->report_path, -1, report_path,
                             (int)(sizeof report_path / sizeof report_path[0])))
        return 0;
    SetUnhandledExceptionFilter(on_crash);
    return 1;
}

void describe_system(char *text, size_t size)
{
    /* GetVersionEx answers with the version the program's manifest declares; a plain name is
       honest enough for an example. */
    snprintf(text, size, "Windows");
}

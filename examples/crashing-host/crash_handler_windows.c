/* SPDX-License-Identifier: MIT */
/*
 * Windows: every way a crash arrives hands over to a helper thread, made at start-up, which
 * writes a real minidump with dbghelp and starts the reporter. The crashed thread only waits:
 * after a stack overflow it has no stack left to write a dump with, and a dump is best written
 * from outside the thread it describes.
 *
 *   - an unhandled exception (an access violation, in any thread): the unhandled-exception filter;
 *   - a stack overflow: a vectored handler, which runs before the filter would and still runs
 *     where the filter is not reached (under Wine);
 *   - abort(): a SIGABRT handler, since abort() raises no exception;
 *   - a C runtime function called with an invalid parameter: the invalid-parameter handler.
 */
#include "crash_handler.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <windows.h>

#include <dbghelp.h>
#include <rpc.h>
#include <shellapi.h>

/* The codes Windows' own error reporting gives these two crashes. */
static const DWORD abort_code = 0x40000015;             /* STATUS_FATAL_APP_EXIT */
static const DWORD invalid_parameter_code = 0xC0000417; /* STATUS_INVALID_CRUNTIME_PARAMETER */

/* Room on an overflowed stack for the vectored handler to hand over. */
static const ULONG handler_stack_guarantee = 32768;

static const struct crash_plan *crash_plan;
static wchar_t dump_directory[4096];

/* What the crashed thread hands to the helper thread. */
static EXCEPTION_POINTERS *crash_exception;
static DWORD crashed_thread;
static HANDLE crash_happened;
static HANDLE crash_handled;
static DWORD helper_thread;
static volatile LONG crashes;

void say(const char *text)
{
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, (DWORD)strlen(text), &written, NULL);
}

/* A fresh GUID, as minidump writers name their dumps. */
static int make_dump_name(char name[dump_name_capacity])
{
    UUID id;
    if (UuidCreate(&id) != RPC_S_OK)
        return 0;
    char *at = put_hex(name, id.Data1, 8);
    *at++ = '-';
    at = put_hex(at, id.Data2, 4);
    *at++ = '-';
    at = put_hex(at, id.Data3, 4);
    *at++ = '-';
    at = put_hex(at, (unsigned)id.Data4[0] << 8 | id.Data4[1], 4);
    *at++ = '-';
    for (int i = 2; i < 8; ++i)
        at = put_hex(at, id.Data4[i], 2);
    *at = '\0';
    return 1;
}

static int write_minidump(const char *dump_name)
{
    wchar_t path[sizeof dump_directory / sizeof dump_directory[0] + dump_name_capacity + 8];
    size_t at = wcslen(dump_directory);
    memcpy(path, dump_directory, at * sizeof path[0]);
    path[at++] = L'\\';
    for (const char *letter = dump_name; *letter != '\0'; ++letter)
        path[at++] = (wchar_t)*letter; /* the name is ASCII */
    memcpy(path + at, L".dmp", sizeof L".dmp");

    const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    MINIDUMP_EXCEPTION_INFORMATION exception = {0};
    exception.ThreadId = crashed_thread;
    exception.ExceptionPointers = crash_exception;
    exception.ClientPointers = FALSE; /* the pointers are this process's own */
    const BOOL written = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file,
                                           MiniDumpNormal, &exception, NULL, NULL);
    CloseHandle(file);
    return written;
}

static DWORD WINAPI handle_crash(void *unused)
{
    (void)unused;
    WaitForSingleObject(crash_happened, INFINITE);
    char thread[9];
    *put_hex(thread, crashed_thread, 8) = '\0';
    say("crashing-host: thread ");
    say(thread);
    say(" crashed; writing the minidump\n");
    char dump_name[dump_name_capacity];
    if (make_dump_name(dump_name) && write_minidump(dump_name))
        report_crash(crash_plan, dump_name);
    else
        say("crashing-host: the dump could not be written\n");
    SetEvent(crash_handled);
    return 0;
}

/* On the crashed thread: hands the crash to the helper thread and waits until it is reported. */
static void hand_over(EXCEPTION_POINTERS *exception)
{
    /* A crash of the helper itself cannot be reported by it. */
    if (GetCurrentThreadId() == helper_thread)
        return;
    /* The first crash is reported; a thread that crashes after it waits for the end. */
    if (InterlockedIncrement(&crashes) != 1)
        Sleep(INFINITE);
    crash_exception = exception;
    crashed_thread = GetCurrentThreadId();
    SetEvent(crash_happened);
    WaitForSingleObject(crash_handled, INFINITE);
}

/* For the crashes that raise no exception: one made here, at the handler's own place. */
static void hand_over_without_exception(DWORD code)
{
    CONTEXT context;
    RtlCaptureContext(&context);
    EXCEPTION_RECORD record = {0};
    record.ExceptionCode = code;
    record.ExceptionAddress = (void *)context.Rip;
    EXCEPTION_POINTERS pointers = {&record, &context};
    hand_over(&pointers);
}

static LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS *exception)
{
    hand_over(exception);
    /* Ends the process with the exception's code, as the crash would have. */
    return EXCEPTION_EXECUTE_HANDLER;
}

static LONG WINAPI on_any_exception(EXCEPTION_POINTERS *exception)
{
    /* Every other exception may still be handled by the program; only this one is final. */
    if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW)
        return EXCEPTION_CONTINUE_SEARCH;
    hand_over(exception);
    TerminateProcess(GetCurrentProcess(), EXCEPTION_STACK_OVERFLOW);
    return EXCEPTION_CONTINUE_SEARCH;
}

static void on_abort(int signal_number)
{
    (void)signal_number;
    hand_over_without_exception(abort_code);
    _exit(3); /* abort()'s own exit code */
}

static void on_invalid_parameter(const wchar_t *expression, const wchar_t *function,
                                 const wchar_t *file, unsigned line, uintptr_t reserved)
{
    (void)expression, (void)function, (void)file, (void)line, (void)reserved;
    hand_over_without_exception(invalid_parameter_code);
    TerminateProcess(GetCurrentProcess(), invalid_parameter_code);
}

int crash_handler_thread_started(void)
{
    ULONG guarantee = handler_stack_guarantee;
    return SetThreadStackGuarantee(&guarantee) != 0;
}

int install_crash_handler(const struct crash_plan *plan)
{
    crash_plan = plan;
    /* The directory is UTF-8, as the launcher takes it; the file functions want it wide. */
    if (!MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, plan->dump_directory, -1,
                             dump_directory,
                             (int)(sizeof dump_directory / sizeof dump_directory[0])))
        return 0;
    crash_happened = CreateEventW(NULL, FALSE, FALSE, NULL);
    crash_handled = CreateEventW(NULL, FALSE, FALSE, NULL);
    if (crash_happened == NULL || crash_handled == NULL ||
        CreateThread(NULL, 0, handle_crash, NULL, 0, &helper_thread) == NULL)
        return 0;
    if (!crash_handler_thread_started() || AddVectoredExceptionHandler(1, on_any_exception) == NULL ||
        signal(SIGABRT, on_abort) == SIG_ERR)
        return 0;
    _set_invalid_parameter_handler(on_invalid_parameter);
    SetUnhandledExceptionFilter(on_unhandled_exception);
    return 1;
}

void describe_system(char *text, size_t size)
{
    /* GetVersionEx answers with the version the program's manifest declares; a plain name is
       honest enough for an example. */
    snprintf(text, size, "Windows");
}

char **utf8_arguments(int argc, char **argv, int *count)
{
    /* argv is in the ANSI code page, which cannot hold every folder's name; the wide command
       line can. The texts live as long as the process. */
    (void)argc, (void)argv;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), count);
    if (wide == NULL)
        return NULL;
    char **arguments = calloc((size_t)*count + 1, sizeof *arguments);
    for (int i = 0; arguments != NULL && i < *count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, NULL, 0, NULL, NULL);
        arguments[i] = size > 0 ? malloc((size_t)size) : NULL;
        if (arguments[i] == NULL ||
            !WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arguments[i], size, NULL, NULL))
            return NULL;
    }
    LocalFree(wide);
    return arguments;
}

/* SPDX-License-Identifier: MIT */
/* Windows: one crash for each of the handler's ways in, and an access violation in a second
   thread. */
#include "crash_kinds.h"

#include <stdio.h>
#include <stdlib.h>

#include <windows.h>

const char crash_kind_names[] = "access-violation|abort|stack-overflow|invalid-parameter|thread";

/* The C runtime checks its arguments and calls the invalid-parameter handler. */
static void close_no_file(void)
{
    FILE *volatile none = NULL;
    fclose(none);
}

const struct crash_kind crash_kinds[] = {
    {"access-violation", store_through_null, 0},
    {"abort", abort, 0},
    {"stack-overflow", overflow_stack, 0},
    {"invalid-parameter", close_no_file, 0},
    {"thread", store_through_null, 1},
};
const size_t crash_kind_count = sizeof crash_kinds / sizeof crash_kinds[0];

static DWORD WINAPI second_thread(void *kind)
{
    crash_on_this_thread(kind);
    return 0;
}

void crash_on_second_thread(const struct crash_kind *kind)
{
    const HANDLE thread = CreateThread(NULL, 0, second_thread, (void *)kind, 0, NULL);
    if (thread != NULL)
        WaitForSingleObject(thread, INFINITE);
}

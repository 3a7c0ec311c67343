/* SPDX-License-Identifier: MIT */
#include "crash_kinds.h"

#include "crash_handler.h"

#include <string.h>

int crash_as(const char *name)
{
    for (size_t i = 0; i < crash_kind_count; ++i) {
        const struct crash_kind *kind = &crash_kinds[i];
        if (strcmp(name, kind->name) != 0)
            continue;
        if (kind->on_second_thread)
            crash_on_second_thread(kind);
        else
            kind->crash();
        return 1;
    }
    return 0;
}

void crash_on_this_thread(const struct crash_kind *kind)
{
    /* The first thing each of the host's threads does. */
    if (!crash_handler_thread_started())
        say("crashing-host: the thread is not ready for the crash handler\n");
    kind->crash();
}

void store_through_null(void)
{
    /* volatile keeps the compiler from dropping the store. */
    volatile int *volatile nowhere = 0;
    *nowhere = 42;
}

/* Each call keeps a page of its own alive and uses it after the next call, so that the
   compiler can turn it neither into a loop nor into a tail call. The depth never comes back
   to zero; the compiler cannot know that. */
static int recurse(volatile int depth)
{
    if (depth == 0)
        return 0;
    volatile char page[4096];
    page[0] = (char)depth;
    return recurse(depth + 1) + page[0];
}

void overflow_stack(void)
{
    recurse(1);
}

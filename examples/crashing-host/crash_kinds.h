/* SPDX-License-Identifier: MIT */
/* The ways the example host can crash, chosen by name on its command line; the table is the
   system's, since each system has crashes of its own. */
#ifndef CRASHING_HOST_CRASH_KINDS_H
#define CRASHING_HOST_CRASH_KINDS_H

#include <stddef.h>

struct crash_kind
{
    const char *name;
    void (*crash)(void);
    int on_second_thread;
};

/* The system's part: the table, its names separated by "|" for the usage line, and a thread
   that runs a kind's crash through crash_on_this_thread. */
extern const struct crash_kind crash_kinds[];
extern const size_t crash_kind_count;
extern const char crash_kind_names[];
void crash_on_second_thread(const struct crash_kind *kind);

/* Crashes the way KIND names. Returns 0 when there is no such kind, 1 when
   the crash did not happen (a system that lets it pass). */
int crash_as(const char *kind);
/* A thread's body: makes the thread ready for the crash handler, then crashes. */
void crash_on_this_thread(const struct crash_kind *kind);

/* What every system has: a store through a null pointer, and recursion without end. */
void store_through_null(void);
void overflow_stack(void);

#endif

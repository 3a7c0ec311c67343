/* SPDX-License-Identifier: MIT */
/* POSIX: one crash for each signal the handler takes, and crashes in a second thread. */
#include "crash_kinds.h"

#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

const char crash_kind_names[] =
    "segv|bus|fpe|ill|trap|abort|stack-overflow|thread|thread-stack-overflow";

/* A page of a file mapped beyond the file's end. */
static void read_past_mapped_file(void)
{
    FILE *empty = tmpfile();
    if (empty == NULL)
        return;
    const volatile char *page = mmap(NULL, (size_t)sysconf(_SC_PAGESIZE), PROT_READ, MAP_SHARED,
                                     fileno(empty), 0);
    if (page != MAP_FAILED)
        (void)page[0];
}

static void divide_by_zero(void)
{
    /* Both volatile: a known dividend lets the compiler answer without dividing. */
    volatile int dividend = 1, divisor = 0;
    volatile int quotient = dividend / divisor;
    (void)quotient;
}

/* An undefined instruction on x86 (ud2); other processors may raise SIGTRAP instead. */
static void execute_undefined_instruction(void)
{
    __builtin_trap();
}

/* What a debug-break macro does when no debugger is attached. */
static void break_without_debugger(void)
{
    raise(SIGTRAP);
}

const struct crash_kind crash_kinds[] = {
    {"segv", store_through_null, 0},
    {"bus", read_past_mapped_file, 0},
    {"fpe", divide_by_zero, 0},
    {"ill", execute_undefined_instruction, 0},
    {"trap", break_without_debugger, 0},
    {"abort", abort, 0},
    {"stack-overflow", overflow_stack, 0},
    {"thread", store_through_null, 1},
    {"thread-stack-overflow", overflow_stack, 1},
};
const size_t crash_kind_count = sizeof crash_kinds / sizeof crash_kinds[0];

static void *second_thread(void *kind)
{
    crash_on_this_thread(kind);
    return NULL;
}

void crash_on_second_thread(const struct crash_kind *kind)
{
    pthread_t thread;
    if (pthread_create(&thread, NULL, second_thread, (void *)kind) == 0)
        pthread_join(thread, NULL);
}

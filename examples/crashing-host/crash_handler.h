/* SPDX-License-Identifier: MIT */
/* The example host's crash handling: what happens after a crash (crashing_host.c), and the
   system's part of it, one source per system. */
#ifndef CRASHING_HOST_CRASH_HANDLER_H
#define CRASHING_HOST_CRASH_HANDLER_H

#include "crashreporter_launcher.h"

#include <stddef.h>

/* Everything the handler needs, made before the crash. */
struct crash_plan
{
    crashreporter_launcher *launcher;
    /* UTF-8, as the reporter's fifth argument: the dump goes in here. */
    const char *dump_directory;
    int wait_for_reporter;
};

/* A dump's name is made at crash time, as real minidump writers make theirs: a fresh one for
   each crash never overwrites a dump kept from an earlier one. Room for the name and its end. */
enum
{
    dump_name_capacity = 48
};

/* Called by the system's handler once the dump is written: starts the reporter on it. */
void report_crash(const struct crash_plan *plan, const char *dump_name);

/* Writes VALUE as DIGITS hexadecimal digits, without allocating; returns the end. */
char *put_hex(char *at, unsigned long long value, int digits);

/* The system's part. install_crash_handler keeps the plan, which must live until the process
   ends, and returns 0 when the system refused. */
int install_crash_handler(const struct crash_plan *plan);
/* Every thread the host starts calls this first, so that a crash on it, a stack overflow
   included, still reaches the handler. Returns 0 when the system refused. */
int crash_handler_thread_started(void);
/* Safe inside the handler. */
void say(const char *text);

/* The operating system's name and release, for the reporter's third argument. */
void describe_system(char *text, size_t size);
/* The command line's arguments as UTF-8, however the system hands them over. */
char **utf8_arguments(int argc, char **argv, int *count);

#endif

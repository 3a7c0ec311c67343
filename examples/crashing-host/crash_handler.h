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
    /* The dump directory, "/", the dump name and ".dmp", as the reporter forms it. */
    const char *report_path;
    const unsigned char *report;
    size_t report_size;
    int wait_for_reporter;
};

/* Called by the system's handler: writes the report file and starts the reporter. */
void handle_crash(const struct crash_plan *plan);

/* The system's part. install_crash_handler keeps the plan, which must live until the process
   ends, and returns 0 when the system refused. The others run inside the handler. */
int install_crash_handler(const struct crash_plan *plan);
int write_report_file(const struct crash_plan *plan);
void say(const char *text);

/* The operating system's name and release, for the reporter's third argument. */
void describe_system(char *text, size_t size);

#endif

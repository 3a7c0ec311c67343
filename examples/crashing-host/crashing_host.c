/* SPDX-License-Identifier: MIT */
/*
 * A host application that crashes on purpose, to show how a program starts the crash reporter:
 * at start-up it prepares the launcher and installs its crash handler; after the crash the
 * handler writes the report file and starts the reporter through the launcher.
 *
 *   crashing-host [--wait] REPORTER WORKING_DIRECTORY DUMP_DIRECTORY
 *
 * With --wait the handler waits for the reporter and prints its exit code before the host
 * ends; without it the reporter runs on alone.
 */
#include "crash_handler.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

/* Stands in for a minidump: its signature and version, then what a real one would carry. */
static unsigned char report[65536] = {'M', 'D', 'M', 'P', 0x93, 0xa7, 0x00, 0x00};
enum
{
    report_header_size = 8
};

static void say_number(long number)
{
    char digits[24];
    size_t at = sizeof digits - 1;
    digits[at] = '\0';
    unsigned long value = number < 0 ? 0ul - (unsigned long)number : (unsigned long)number;
    do {
        digits[--at] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0 && at > 1);
    if (number < 0)
        digits[--at] = '-';
    say(digits + at);
}

/* Inside the crash handler: no allocation, no formatting, no locks. */
void handle_crash(const struct crash_plan *plan)
{
    say("crashing-host: crashed; writing the report file\n");
    if (!write_report_file(plan))
        say("crashing-host: the report file could not be written\n");
    const crashreporter_launch_status started = crashreporter_launcher_start(plan->launcher);
    if (started != CRASHREPORTER_LAUNCH_OK) {
        say("crashing-host: the reporter did not start: ");
        say(crashreporter_launch_status_text(started));
        say("\n");
        return;
    }
    say("crashing-host: started the reporter, process ");
    say_number(crashreporter_launcher_process_id(plan->launcher));
    say("\n");
    int exit_code = 0;
    if (plan->wait_for_reporter &&
        crashreporter_launcher_wait(plan->launcher, &exit_code) == CRASHREPORTER_LAUNCH_OK) {
        say("crashing-host: the reporter exited with code ");
        say_number(exit_code);
        say("\n");
    }
}

static int usage(const char *program)
{
    fprintf(stderr, "usage: %s [--wait] REPORTER WORKING_DIRECTORY DUMP_DIRECTORY\n", program);
    return 2;
}

int main(int argc, char *argv[])
{
    int first = 1;
    int wait_for_reporter = 0;
    if (argc > 1 && strcmp(argv[1], "--wait") == 0) {
        wait_for_reporter = 1;
        first = 2;
    }
    if (argc - first != 3)
        return usage(argv[0]);
    const char *reporter = argv[first];
    const char *working_directory = argv[first + 1];
    const char *dump_directory = argv[first + 2];

    /* Every path and text the handler needs is made now: after the crash there is no
       formatting, no allocation and no locale. */
    static char dump_name[64];
    snprintf(dump_name, sizeof dump_name, "crash-%ld", (long)time(NULL));
    static char report_path[4096];
    if (snprintf(report_path, sizeof report_path, "%s/%s.dmp", dump_directory, dump_name) >=
        (int)sizeof report_path)
        return usage(argv[0]);
    static char system_name[128];
    describe_system(system_name, sizeof system_name);
    for (size_t i = report_header_size; i < sizeof report; ++i)
        report[i] = (unsigned char)((i * 2654435761u) >> 24);

    const char *const arguments[] = {"Orvane Studio", "2.4.1",   system_name, "en",
                                     dump_directory,  dump_name, "",          "1"};
    crashreporter_launch_setup setup = {0};
    setup.reporter_path = reporter;
    setup.working_directory = working_directory;
    setup.arguments = arguments;
    setup.argument_count = sizeof arguments / sizeof arguments[0];
    setup.environment = NULL; /* the host's environment as it is now */

    static struct crash_plan plan;
    const crashreporter_launch_status prepared =
        crashreporter_launcher_prepare(&setup, &plan.launcher);
    if (prepared != CRASHREPORTER_LAUNCH_OK) {
        fprintf(stderr, "crashing-host: cannot prepare the reporter's start: %s\n",
                crashreporter_launch_status_text(prepared));
        return 1;
    }
    plan.report_path = report_path;
    plan.report = report;
    plan.report_size = sizeof report;
    plan.wait_for_reporter = wait_for_reporter;
    if (!install_crash_handler(&plan)) {
        fprintf(stderr, "crashing-host: cannot install the crash handler\n");
        return 1;
    }

    printf("crashing-host: the report file will be %s\n", report_path);
    fflush(stdout);
    /* A store through a null pointer; volatile keeps the compiler from dropping it. */
    volatile int *volatile nowhere = NULL;
    *nowhere = 42;
    return 0; /* not reached */
}

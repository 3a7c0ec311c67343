/* SPDX-License-Identifier: MIT */
/*
 * A host application that crashes on purpose, to show how a program starts the crash reporter:
 * at start-up it prepares the launcher and installs its crash handler; after the crash the
 * handler writes the dump under a name made there and then, and starts the reporter on it
 * through the launcher.
 *
 *   crashing-host [--wait] [--crash=KIND] [--annotation=KEY=VALUE]... [--attachment=PATH]...
 *                 REPORTER WORKING_DIRECTORY DUMP_DIRECTORY
 *
 * With --wait the handler waits for the reporter and prints its exit code before the host
 * ends; without it the reporter runs on alone. KIND is one of crash_kind_names, by default
 * the first. Annotations and attachments (up to eight each) go with the report, through the
 * sidecar that the launcher writes beside the dump.
 */
#include "crash_handler.h"
#include "crash_kinds.h"

#include <stdio.h>
#include <string.h>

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

char *put_hex(char *at, unsigned long long value, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        at[i] = "0123456789abcdef"[value & 0xf];
        value >>= 4;
    }
    return at + digits;
}

/* Inside the crash handler: no allocation, no formatting, no locks. */
void report_crash(const struct crash_plan *plan, const char *dump_name)
{
    /* The directory was given at start-up; only the name is new. */
    const crashreporter_launch_status started =
        crashreporter_launcher_start_dump(plan->launcher, NULL, dump_name);
    if (started != CRASHREPORTER_LAUNCH_OK) {
        say("crashing-host: the reporter did not start: ");
        say(crashreporter_launch_status_text(started));
        say("\n");
        return;
    }
    say("crashing-host: started the reporter on ");
    say(dump_name);
    say(", process ");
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
    fprintf(stderr,
            "usage: %s [--wait] [--crash=%s] [--annotation=KEY=VALUE]... [--attachment=PATH]...\n"
            "       REPORTER WORKING_DIRECTORY DUMP_DIRECTORY\n",
            program, crash_kind_names);
    return 2;
}

enum
{
    most_annotations = 8,
    most_attachments = 8
};

int main(int argc, char *argv[])
{
    int count = 0;
    char **arguments = utf8_arguments(argc, argv, &count);
    if (arguments == NULL) {
        fprintf(stderr, "crashing-host: cannot read the command line\n");
        return 1;
    }
    static const char crash_option[] = "--crash=";
    static const char annotation_option[] = "--annotation=";
    static const char attachment_option[] = "--attachment=";
    static crashreporter_annotation annotations[most_annotations];
    static const char *attachments[most_attachments];
    size_t annotation_count = 0;
    size_t attachment_count = 0;
    const char *kind = crash_kinds[0].name;
    int wait_for_reporter = 0;
    int first = 1;
    for (; first < count && strncmp(arguments[first], "--", 2) == 0; ++first) {
        char *const option = arguments[first];
        const int is_annotation =
            strncmp(option, annotation_option, sizeof annotation_option - 1) == 0;
        char *const equals =
            is_annotation ? strchr(option + sizeof annotation_option - 1, '=') : NULL;
        if (strcmp(option, "--wait") == 0) {
            wait_for_reporter = 1;
        } else if (strncmp(option, crash_option, sizeof crash_option - 1) == 0) {
            kind = option + sizeof crash_option - 1;
        } else if (equals && annotation_count < most_annotations) {
            *equals = '\0';
            annotations[annotation_count].key = option + sizeof annotation_option - 1;
            annotations[annotation_count++].value = equals + 1;
        } else if (strncmp(option, attachment_option, sizeof attachment_option - 1) == 0 &&
                   attachment_count < most_attachments) {
            attachments[attachment_count++] = option + sizeof attachment_option - 1;
        } else {
            return usage(arguments[0]);
        }
    }
    if (count - first != 3)
        return usage(arguments[0]);
    const char *reporter = arguments[first];
    const char *working_directory = arguments[first + 1];
    const char *dump_directory = arguments[first + 2];

    /* Every text the handler needs but the dump's name is made now: after the crash there is
       no formatting, no allocation and no locale. The name given here is only a placeholder
       for the one made at crash time. */
    static char system_name[128];
    describe_system(system_name, sizeof system_name);
    const char *const reporter_arguments[] = {"Orvane Studio", "2.4.1",           system_name, "en",
                                              dump_directory,  "not-crashed-yet", "",          "1"};
    crashreporter_launch_setup setup = {0};
    setup.reporter_path = reporter;
    setup.working_directory = working_directory;
    setup.arguments = reporter_arguments;
    setup.argument_count = sizeof reporter_arguments / sizeof reporter_arguments[0];
    setup.environment = NULL; /* the host's environment as it is now */
    setup.annotations = annotations;
    setup.annotation_count = annotation_count;
    setup.attachment_paths = attachments;
    setup.attachment_count = attachment_count;

    static struct crash_plan plan;
    const crashreporter_launch_status prepared =
        crashreporter_launcher_prepare(&setup, &plan.launcher);
    if (prepared != CRASHREPORTER_LAUNCH_OK) {
        fprintf(stderr, "crashing-host: cannot prepare the reporter's start: %s\n",
                crashreporter_launch_status_text(prepared));
        return 1;
    }
    plan.dump_directory = dump_directory;
    plan.wait_for_reporter = wait_for_reporter;
    if (!install_crash_handler(&plan)) {
        fprintf(stderr, "crashing-host: cannot install the crash handler\n");
        return 1;
    }

    printf("crashing-host: dumps go to %s\n", dump_directory);
    fflush(stdout);
    if (crash_as(kind)) {
        fprintf(stderr, "crashing-host: the crash \"%s\" did not happen\n", kind);
        return 1;
    }
    fprintf(stderr, "crashing-host: no crash is called \"%s\"\n", kind);
    return usage(arguments[0]);
}

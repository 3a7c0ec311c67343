/* SPDX-License-Identifier: MIT */
/* POSIX: a signal handler that uses nothing but async-signal-safe calls. */
#include "crash_handler.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/utsname.h>
#include <unistd.h>

static const struct crash_plan *crash_plan;

void say(const char *text)
{
    ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
    (void)ignored;
}

int write_report_file(const struct crash_plan *plan)
{
    const int file = open(plan->report_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0)
        return 0;
    size_t done = 0;
    while (done < plan->report_size) {
        const ssize_t written = write(file, plan->report + done, plan->report_size - done);
        if (written <= 0)
            break;
        done += (size_t)written;
    }
    close(file);
    return done == plan->report_size;
}

static void on_crash(int signal_number)
{
    handle_crash(crash_plan);
    /* End as the crash would have ended the process, so that the shell and the system see it. */
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

int install_crash_handler(const struct crash_plan *plan)
{
    crash_plan = plan;
    /* A crash on a broken stack needs a stack of its own to run the handler on. */
    static char handler_stack[65536];
    stack_t stack = {0};
    stack.ss_sp = handler_stack;
    stack.ss_size = sizeof handler_stack;
    if (sigaltstack(&stack, NULL) != 0)
        return 0;

    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_crash;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    const int crashes[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
    for (size_t i = 0; i < sizeof crashes / sizeof crashes[0]; ++i) {
        if (sigaction(crashes[i], &action, NULL) != 0)
            return 0;
    }
    return 1;
}

void describe_system(char *text, size_t size)
{
    struct utsname name;
    if (uname(&name) != 0)
        snprintf(text, size, "unknown");
    else
        snprintf(text, size, "%s %s", name.sysname, name.release);
}

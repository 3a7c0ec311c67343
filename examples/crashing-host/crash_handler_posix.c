/* SPDX-License-Identifier: MIT */
/* POSIX: a signal handler that uses nothing but async-signal-safe calls, on a stack of its own
   in every thread. Debian ships no minidump writer, so the handler writes a small minidump of
   its own (minidump_posix.c). */
#define _GNU_SOURCE
#include "crash_handler.h"
#include "minidump_posix.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

static const struct crash_plan *crash_plan;

/* A signal is handled on the stack of the thread that caused it, and a stack overflow leaves
   none: so each thread gets a stack of its own for the handler, freed when the thread ends. */
enum
{
    handler_stack_size = 65536
};
static pthread_key_t handler_stack;

void say(const char *text)
{
    ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
    (void)ignored;
}

static char *put_text(char *at, const char *end, const char *text)
{
    while (*text != '\0' && at < end)
        *at++ = *text++;
    return at;
}

/* The clock to the nanosecond and the process id: no two crashes share a name. */
static void make_dump_name(char name[dump_name_capacity])
{
    struct timespec now = {0};
    clock_gettime(CLOCK_REALTIME, &now);
    char *at = put_hex(name, (unsigned long long)now.tv_sec, 12);
    *at++ = '-';
    at = put_hex(at, (unsigned long long)now.tv_nsec, 8);
    *at++ = '-';
    at = put_hex(at, (unsigned long long)getpid(), 8);
    *at = '\0';
}

static int write_dump(const char *dump_name, int signal_number, unsigned int thread_id,
                      const void *context)
{
    char path[4096];
    const char *end = path + sizeof path - 1;
    char *at = put_text(path, end, crash_plan->dump_directory);
    at = put_text(at, end, "/");
    at = put_text(at, end, dump_name);
    at = put_text(at, end, ".dmp");
    if (at == end)
        return 0;
    *at = '\0';
    say("crashing-host: crashed; writing ");
    say(path);
    say("\n");
    const int file = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0)
        return 0;
    const int written = write_minidump(file, signal_number, thread_id, context);
    close(file);
    return written;
}

static void on_crash(int signal_number, siginfo_t *info, void *context)
{
    (void)info;
    const unsigned int thread_id = (unsigned int)syscall(SYS_gettid);
    char thread_text[9];
    put_hex(thread_text, thread_id, 8)[0] = '\0';
    say("crashing-host: thread ");
    say(thread_text);
    say(" crashed\n");
    char dump_name[dump_name_capacity];
    make_dump_name(dump_name);
    if (write_dump(dump_name, signal_number, thread_id, context))
        report_crash(crash_plan, dump_name);
    else
        say("crashing-host: the dump could not be written\n");
    /* End as the crash would have ended the process, so that the shell and the system see it.
       The signal stays blocked until the handler returns. */
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

static void thread_ended(void *stack)
{
    stack_t off = {0};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, NULL);
    free(stack);
}

int crash_handler_thread_started(void)
{
    void *memory = malloc(handler_stack_size);
    if (memory == NULL)
        return 0;
    stack_t stack = {0};
    stack.ss_sp = memory;
    stack.ss_size = handler_stack_size;
    if (pthread_setspecific(handler_stack, memory) != 0) {
        free(memory);
        return 0;
    }
    if (sigaltstack(&stack, NULL) != 0) {
        pthread_setspecific(handler_stack, NULL);
        free(memory);
        return 0;
    }
    return 1;
}

int install_crash_handler(const struct crash_plan *plan)
{
    crash_plan = plan;
    if (!prepare_minidump() || pthread_key_create(&handler_stack, thread_ended) != 0 ||
        !crash_handler_thread_started())
        return 0;

    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = on_crash;
    action.sa_flags = SA_ONSTACK | SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    const int crashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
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

char **utf8_arguments(int argc, char **argv, int *count)
{
    /* The arguments are the locale's bytes, which are UTF-8 in a UTF-8 locale. */
    *count = argc;
    return argv;
}

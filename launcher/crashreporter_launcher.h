/* SPDX-License-Identifier: MIT */
/*
 * Starting the crash reporter from a crash handler.
 *
 * A host calls crashreporter_launcher_prepare once at start-up, while the process is sound: it
 * checks the setup and copies everything the start needs (the reporter's path, its eight
 * arguments, the working directory, the environment) into storage the launcher owns. The crash
 * handler then calls crashreporter_launcher_start, which allocates nothing and takes no lock:
 * on POSIX it uses only async-signal-safe calls, on Windows it hands the command line built at
 * prepare time to CreateProcessW. Usable from C and C++.
 */
#ifndef CRASHREPORTER_LAUNCHER_H
#define CRASHREPORTER_LAUNCHER_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The outcome of each call. Every failure leaves the launcher as it was. */
typedef enum crashreporter_launch_status
{
    CRASHREPORTER_LAUNCH_OK = 0,
    /* prepare: the setup, its path, directory or an argument is a null pointer */
    CRASHREPORTER_LAUNCH_INVALID_SETUP,
    /* prepare: fewer than six or more than eight reporter arguments; the reporter would exit
       with code 1 on fewer and ignore the rest */
    CRASHREPORTER_LAUNCH_ARGUMENT_COUNT,
    /* prepare: the reporter's path names no regular file that this user may run */
    CRASHREPORTER_LAUNCH_REPORTER_MISSING,
    /* prepare: the working directory does not exist or is no directory */
    CRASHREPORTER_LAUNCH_DIRECTORY_MISSING,
    /* prepare (Windows): text that is not valid UTF-8, a reporter path with a quote, or a
       command line longer than the 32,767 characters Windows takes */
    CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT,
    /* prepare: not enough memory for the copies */
    CRASHREPORTER_LAUNCH_NO_MEMORY,
    /* start: this launcher's reporter was started and not waited for yet, or another thread is
       starting it right now */
    CRASHREPORTER_LAUNCH_ALREADY_STARTED,
    /* start: the system could not make the process, enter the working directory or run the
       program; crashreporter_launcher_os_error says why */
    CRASHREPORTER_LAUNCH_START_FAILED,
    /* wait: no reporter was started, or it was waited for already */
    CRASHREPORTER_LAUNCH_NOT_STARTED,
    /* wait: the system could not wait (on POSIX, for instance, when SIGCHLD is ignored and the
       system reaped the reporter itself); crashreporter_launcher_os_error says why */
    CRASHREPORTER_LAUNCH_WAIT_FAILED
} crashreporter_launch_status;

/* Everything the reporter is started with. The launcher copies it all; the caller keeps
   ownership of these strings and arrays and may free them once prepare has returned.
   Text is passed to the reporter unchanged on POSIX (the reporter reads it in the locale's
   encoding) and is UTF-8 on Windows. */
typedef struct crashreporter_launch_setup
{
    /* The reporter program. A relative path is taken from the host's working directory at
       prepare time, not from the reporter's. */
    const char *reporter_path;
    /* The reporter's working directory: it keeps its checkpoint file (the day's upload tally)
       there, so it should stay the same from run to run and be writable. Relative paths are
       taken from the host's working directory at prepare time. */
    const char *working_directory;
    /* Product name, product version, operating system, language, dump directory, dump name,
       description, upload flag ("1" allows uploads). The report file is the dump directory,
       "/", the dump name and ".dmp"; a relative dump directory is taken from the reporter's
       working directory. An argument that Qt takes as its own option (such as "-style")
       is removed by the reporter before it counts. */
    const char *const *arguments;
    size_t argument_count; /* six to eight */
    /* "NAME=value" entries ending with a null pointer, or a null pointer for a copy of the
       host's environment as it is when prepare runs. */
    const char *const *environment;
} crashreporter_launch_setup;

typedef struct crashreporter_launcher crashreporter_launcher;

/* Checks the setup and copies it. On success stores a new launcher in *launcher, which the
   caller owns and frees with crashreporter_launcher_free; on failure stores a null pointer
   there and returns the reason (INVALID_SETUP also when launcher itself is null). Call it
   before any crash can happen; it allocates and is not async-signal-safe. */
crashreporter_launch_status crashreporter_launcher_prepare(const crashreporter_launch_setup *setup,
                                                           crashreporter_launcher **launcher);

/* Starts the reporter, from a signal handler, an unhandled-exception filter or normal code.
   Returns OK once the reporter program is running (on POSIX: after execve succeeded, in a
   session of its own, with the standard descriptors and no other descriptor of the host),
   otherwise the reason, with the system's error number kept for
   crashreporter_launcher_os_error. POSIX: async-signal-safe, no allocation, no lock.
   Windows: CreateProcessW on the prepared command line, inheriting no handles. The
   reporter is not stopped when the host ends. A null launcher gives INVALID_SETUP. */
crashreporter_launch_status crashreporter_launcher_start(crashreporter_launcher *launcher);

/* Waits until the started reporter has ended and stores its exit code in *exit_code (if that
   is not null); on POSIX a reporter ended by a signal gives 128 plus the signal's number.
   Returns NOT_STARTED when no reporter runs that was not yet waited for, WAIT_FAILED when the
   system cannot wait. Async-signal-safe on POSIX. A host that does not wait lets the
   reporter run on after the host has ended. */
crashreporter_launch_status crashreporter_launcher_wait(crashreporter_launcher *launcher,
                                                        int *exit_code);

/* The process id of the started reporter, or 0 when none runs that was not waited for. */
long crashreporter_launcher_process_id(const crashreporter_launcher *launcher);

/* The system's error number (errno on POSIX, GetLastError on Windows) behind the last
   START_FAILED or WAIT_FAILED, 0 before any. */
int crashreporter_launcher_os_error(const crashreporter_launcher *launcher);

/* A short English name of the status, for logs ("reporter missing"). Never null; the text
   is static. */
const char *crashreporter_launch_status_text(crashreporter_launch_status status);

/* Frees the launcher and its copies; a null pointer is allowed. It neither waits for nor
   stops a started reporter. Never from the crash handler. */
void crashreporter_launcher_free(crashreporter_launcher *launcher);

#ifdef __cplusplus
}
#endif

#endif

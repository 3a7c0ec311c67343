/* SPDX-License-Identifier: MIT */
/*
 * Starting the crash reporter from a crash handler.
 *
 * A host calls crashreporter_launcher_prepare once at start-up, while the process is sound: it
 * checks the setup and copies everything the start needs (the reporter's path, its eight
 * arguments, the working directory, the environment) into storage the launcher owns. The crash
 * handler then calls crashreporter_launcher_start, or crashreporter_launcher_start_dump when
 * the dump is named at crash time; both allocate nothing and take no lock: on Linux they use
 * only async-signal-safe calls, on Windows they hand a command line in storage reserved at
 * prepare time to CreateProcessW. Usable from C and C++.
 */
#ifndef CRASHREPORTER_LAUNCHER_H
#define CRASHREPORTER_LAUNCHER_H

#include <stddef.h>

/* The longest dump directory or dump name, in bytes without the terminating zero, that
   crashreporter_launcher_start_dump takes: prepare reserves room for this much. */
#define CRASHREPORTER_LAUNCH_DUMP_TEXT_CAPACITY 4096

/* The most bytes of the sidecar file that start and start_dump write beside the dump, which
   the reporter reads no larger. */
#define CRASHREPORTER_LAUNCH_SIDECAR_CAPACITY 65536

#ifdef __cplusplus
extern "C" {
#endif

/* The outcome of each call. Every failure leaves the launcher as it was. */
typedef enum crashreporter_launch_status
{
    CRASHREPORTER_LAUNCH_OK = 0,
    /* prepare: the setup, its path, directory or an argument is a null pointer; any call: a
       null launcher */
    CRASHREPORTER_LAUNCH_INVALID_SETUP,
    /* prepare: fewer than six or more than eight reporter arguments; the reporter would exit
       with code 1 on fewer and ignore the rest */
    CRASHREPORTER_LAUNCH_ARGUMENT_COUNT,
    /* prepare: the reporter's path names no regular file that this user may run */
    CRASHREPORTER_LAUNCH_REPORTER_MISSING,
    /* prepare: the working directory does not exist or is no directory */
    CRASHREPORTER_LAUNCH_DIRECTORY_MISSING,
    /* prepare, start_dump, send_pending, forget_consent (Windows): text that is not valid
       UTF-8, a reporter path with a quote, or a command line longer than the 32,767
       characters Windows takes; prepare (both): an annotation value or attachment path that is
       not valid UTF-8, an annotation key that is no field name (printable ASCII without '"')
       or is "attachments", an attachment path that is empty or holds a line end */
    CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT,
    /* prepare, send_pending, forget_consent: not enough memory for the copies */
    CRASHREPORTER_LAUNCH_NO_MEMORY,
    /* start: this launcher's reporter was started and not waited for yet, or another thread is
       starting it right now */
    CRASHREPORTER_LAUNCH_ALREADY_STARTED,
    /* start, send_pending, forget_consent: the system could not make the process, enter the
       working directory or run the program; after start crashreporter_launcher_os_error
       says why */
    CRASHREPORTER_LAUNCH_START_FAILED,
    /* wait: no reporter was started, or it was waited for already */
    CRASHREPORTER_LAUNCH_NOT_STARTED,
    /* wait: the system could not wait; crashreporter_launcher_os_error says why.
       forget_consent: the program did not end with code 0 within its time-out */
    CRASHREPORTER_LAUNCH_WAIT_FAILED,
    /* start_dump: the dump directory or name is longer than
       CRASHREPORTER_LAUNCH_DUMP_TEXT_CAPACITY bytes; nothing was started */
    CRASHREPORTER_LAUNCH_DUMP_TEXT_TOO_LONG,
    /* No start returns this any more (Linux learns of a failed step with the descriptor table
       full too; Windows never returned it). Kept so that this value and the ones after it stay
       what hosts were built with. */
    CRASHREPORTER_LAUNCH_STARTED_UNCONFIRMED,
    /* wait, forget_consent: the reporter has ended, but the system reaped it itself (the host
       ignores SIGCHLD), so its exit code is unknown; the launcher may start again */
    CRASHREPORTER_LAUNCH_EXIT_CODE_UNKNOWN,
    /* prepare (Linux): the arguments and the environment together, or one of them, are larger
       than the system lets a program start with (counting the dump directory and name at
       their capacity); prepare (both): the annotations and attachments take more than
       CRASHREPORTER_LAUNCH_SIDECAR_CAPACITY bytes as the sidecar's JSON */
    CRASHREPORTER_LAUNCH_TOO_LARGE
} crashreporter_launch_status;

/* One key-value annotation of the report: the reporter sends it as a text field named key. */
typedef struct crashreporter_annotation
{
    const char *key;   /* printable ASCII without '"'; not "attachments", and none of the
                          collector's own field names, or the reporter ignores them all */
    const char *value; /* UTF-8 */
} crashreporter_annotation;

/* Everything the reporter is started with. The launcher copies it all; the caller keeps
   ownership of these strings and arrays and may free them once prepare has returned.
   Text is passed to the reporter unchanged on Linux (the reporter reads it in the locale's
   encoding) and is UTF-8 on Windows. */
typedef struct crashreporter_launch_setup
{
    /* The reporter program: on Linux installed as libexec/PACKAGE/PROGRAM under its prefix
       (/usr/libexec/crashreporter/crashreporter from the Debian package), on Windows as
       bin/PROGRAM.exe. A relative path is taken from the host's working directory at prepare
       time, not from the reporter's. */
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
    /* Annotations and files that go with the report. Before the reporter starts, start and
       start_dump write them as the report's sidecar, DUMP_DIRECTORY/DUMP_NAME.extra (the dump
       directory taken from the working directory when it is relative), as a host without the
       launcher writes it itself (README.md, "Annotations and attachments"); with neither, no
       sidecar is written. A sidecar that cannot be written is left out and the start goes on.
       A setup zeroed before it is filled (= {0}) has none: these fields came last, so older
       hosts' setups keep their meaning. */
    const crashreporter_annotation *annotations;
    size_t annotation_count;
    /* UTF-8 paths of files the reporter sends as further parts; a relative one is taken from
       the dump directory. They are read when the report is sent, not at prepare. */
    const char *const *attachment_paths;
    size_t attachment_count;
} crashreporter_launch_setup;

typedef struct crashreporter_launcher crashreporter_launcher;

/* Checks the setup and copies it. On success stores a new launcher in *launcher, which the
   caller owns and frees with crashreporter_launcher_free; on failure stores a null pointer
   there and returns the reason (INVALID_SETUP also when launcher itself is null). It refuses
   what could never start: on Linux arguments and environment beyond the system's limits
   (sysconf's ARG_MAX, and 128 KiB for a single text). Call it before any crash can happen; it
   allocates and is not async-signal-safe. */
crashreporter_launch_status crashreporter_launcher_prepare(const crashreporter_launch_setup *setup,
                                                           crashreporter_launcher **launcher);

/* Starts the reporter, from a signal handler, an unhandled-exception filter or normal code,
   after writing the setup's sidecar where it has one (open, write and close on Linux;
   CreateFileW, WriteFile and CloseHandle on Windows, into storage reserved at prepare).
   Returns OK once the reporter program is running (on Linux: after execve succeeded, in a
   session of its own, with the standard descriptors and no other descriptor of the host),
   otherwise the reason, with the system's error number kept for
   crashreporter_launcher_os_error. Linux: async-signal-safe, no allocation, no lock, no
   descriptor; the new process shares the host's memory until execve and leaves the error of
   a failed step there, so the start costs the same in a host of any size, works with the
   descriptor table full, and waits for nothing another thread of the host starts or forks
   meanwhile. Windows: CreateProcessW, inheriting no handles, out of the host's job where the
   job allows it. The reporter is not stopped when the host ends. A null launcher gives
   INVALID_SETUP. */
crashreporter_launch_status crashreporter_launcher_start(crashreporter_launcher *launcher);

/* As crashreporter_launcher_start, for a dump named at crash time: the reporter gets
   dump_directory and dump_name (UTF-8, the name without ".dmp") in place of the prepared
   dump directory and dump name arguments. Either may be null to keep the prepared one; the
   next start uses the prepared ones again unless given new ones. A text longer than
   CRASHREPORTER_LAUNCH_DUMP_TEXT_CAPACITY bytes gives DUMP_TEXT_TOO_LONG and starts nothing.
   The texts are copied into storage reserved at prepare time: async-signal-safe on Linux,
   no allocation on either system. */
crashreporter_launch_status crashreporter_launcher_start_dump(crashreporter_launcher *launcher,
                                                              const char *dump_directory,
                                                              const char *dump_name);

/* Waits until the started reporter has ended and stores its exit code in *exit_code (if that
   is not null); on Linux a reporter ended by a signal gives 128 plus the signal's number.
   Returns NOT_STARTED when no reporter runs that was not yet waited for, EXIT_CODE_UNKNOWN
   when the system reaped the reporter itself (*exit_code is then left as it is), WAIT_FAILED
   when the system cannot wait. Async-signal-safe on Linux. A host that does not wait lets the
   reporter run on after the host has ended. */
crashreporter_launch_status crashreporter_launcher_wait(crashreporter_launcher *launcher,
                                                        int *exit_code);

/* For a host's normal start, never from a crash handler: starts the prepared reporter program
   as "reporter --send-pending PRODUCT VERSION OS LANGUAGE" (the setup's first four arguments),
   in the setup's working directory and environment, so that it sends the reports that wait in
   the user's pending store (with nothing pending it ends at once, without a window). Returns
   once the program runs, without waiting for it: OK, or START_FAILED when the system could not
   make the process or run the program, INVALID_SETUP for a null launcher, UNSUPPORTED_TEXT
   (Windows) when the line does not fit. The host need not reap anything: on Linux the program
   runs as a grandchild whose parent has already ended, without a SIGCHLD to the host, so it
   is never the host's child (in a host that made itself a child subreaper it comes back to
   the host, which then reaps it).
   Independent of start and wait, and of a reporter they started: it changes nothing in the
   launcher, and crashreporter_launcher_os_error stays as it was. Allocates. */
crashreporter_launch_status
crashreporter_launcher_send_pending(const crashreporter_launcher *launcher);

/* The longest crashreporter_launcher_forget_consent waits for the program, in milliseconds. */
#define CRASHREPORTER_LAUNCH_FORGET_CONSENT_TIMEOUT_MS 15000

/* For a maker's settings page: runs the prepared reporter program as "reporter --forget-consent
   PRODUCT VERSION OS LANGUAGE", in the setup's working directory and environment, so that
   pending reports are no longer sent without asking, and waits until it has ended, at most
   CRASHREPORTER_LAUNCH_FORGET_CONSENT_TIMEOUT_MS. OK once the program has ended with exit code
   0: the choice is gone. START_FAILED when it could not be started; WAIT_FAILED when it ended
   with another code or by a signal, when it did not end in time (it is then stopped and the
   choice may remain) or when the system could not wait; EXIT_CODE_UNKNOWN (Linux) when the
   host ignores SIGCHLD, so that the system reaped it unseen; INVALID_SETUP for a null launcher;
   UNSUPPORTED_TEXT (Windows) when the line does not fit. Like send_pending it changes nothing
   in the launcher and allocates. */
crashreporter_launch_status
crashreporter_launcher_forget_consent(const crashreporter_launcher *launcher);

/* The process id of the started reporter, or 0 when none runs that was not waited for. */
long crashreporter_launcher_process_id(const crashreporter_launcher *launcher);

/* The system's error number (errno on Linux, GetLastError on Windows) behind the last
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

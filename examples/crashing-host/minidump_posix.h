/* SPDX-License-Identifier: MIT */
/* POSIX: a small minidump in Microsoft's documented layout, written from the signal handler.
   What a crash does not change (the system, the loaded modules) is laid out at start-up; the
   handler adds the signal, the thread and the crash address, and writes. */
#ifndef CRASHING_HOST_MINIDUMP_POSIX_H
#define CRASHING_HOST_MINIDUMP_POSIX_H

/* Lays out the system information and the modules loaded now. Returns 0 when the system
   refused to describe itself. */
int prepare_minidump(void);

/* Safe inside the handler: writes the dump of the crash by SIGNAL_NUMBER on thread THREAD_ID,
   at the instruction the handler's CONTEXT (its third argument) names, to FILE. Returns 0 when
   a write failed. */
int write_minidump(int file, int signal_number, unsigned int thread_id, const void *context);

#endif

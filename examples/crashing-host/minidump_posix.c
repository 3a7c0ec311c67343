/* SPDX-License-Identifier: MIT */
/* The layout: the header, a directory of four streams, the system information, the exception,
   a thread list of the crashed thread, the module list, then the strings they name. All little
   endian; an RVA is an offset from the file's start. */
#define _GNU_SOURCE
#include "minidump_posix.h"

#include <link.h>
#include <stdint.h>
#include <string.h>
#include <sys/utsname.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

enum
{
    header_at = 0,
    directory_at = 32,
    stream_count = 4,
    system_info_at = directory_at + 12 * stream_count,
    system_info_size = 56,
    exception_at = system_info_at + system_info_size,
    exception_size = 168,
    thread_list_at = exception_at + exception_size,
    thread_list_size = 4 + 48,
    module_list_at = thread_list_at + thread_list_size,
    module_size = 108,
    dump_capacity = 65536
};

/* The stream types and the platform number of Linux dumps. */
enum
{
    thread_list_stream = 3,
    module_list_stream = 4,
    exception_stream = 6,
    system_info_stream = 7,
    linux_platform = 0x8201
};

static unsigned char dump[dump_capacity];
static size_t dump_size;
static uint32_t module_count;

static void put16(size_t at, uint32_t value)
{
    dump[at] = (unsigned char)value;
    dump[at + 1] = (unsigned char)(value >> 8);
}

static void put32(size_t at, uint32_t value)
{
    put16(at, value & 0xffff);
    put16(at + 2, value >> 16);
}

static void put64(size_t at, uint64_t value)
{
    put32(at, (uint32_t)value);
    put32(at + 4, (uint32_t)(value >> 32));
}

/* Appends a MINIDUMP_STRING of the UTF-8 text, each ill-formed byte as U+FFFD; returns its
   RVA, or 0 when the dump has no room left. */
static uint32_t append_string(const char *text)
{
    const size_t start = (dump_size + 3) & ~(size_t)3;
    size_t at = start + 4;
    const unsigned char *byte = (const unsigned char *)text;
    while (*byte != '\0') {
        uint32_t code = 0xfffd;
        int extra = 0;
        if (*byte < 0x80)
            code = *byte, extra = 0;
        else if ((*byte & 0xe0) == 0xc0)
            code = *byte & 0x1f, extra = 1;
        else if ((*byte & 0xf0) == 0xe0)
            code = *byte & 0x0f, extra = 2;
        else if ((*byte & 0xf8) == 0xf0)
            code = *byte & 0x07, extra = 3;
        ++byte;
        for (int i = 0; i < extra; ++i, ++byte) {
            if ((*byte & 0xc0) != 0x80) {
                code = 0xfffd;
                break;
            }
            code = code << 6 | (*byte & 0x3f);
        }
        if (at + 6 > dump_capacity)
            return 0;
        if (code >= 0x10000) {
            put16(at, 0xd800 + ((code - 0x10000) >> 10));
            put16(at + 2, 0xdc00 + ((code - 0x10000) & 0x3ff));
            at += 4;
        } else {
            put16(at, code);
            at += 2;
        }
    }
    put32(start, (uint32_t)(at - start - 4));
    put16(at, 0); /* the terminating NUL, which the length leaves out */
    dump_size = at + 2;
    return (uint32_t)start;
}

static uint16_t processor_architecture(void)
{
#if defined(__x86_64__)
    return 9;
#elif defined(__aarch64__)
    return 12;
#elif defined(__i386__)
    return 0;
#elif defined(__arm__)
    return 5;
#else
    return 0xffff;
#endif
}

/* The leading number of text, and where it ends. */
static uint32_t leading_number(const char **text)
{
    uint32_t value = 0;
    while (**text >= '0' && **text <= '9')
        value = value * 10 + (uint32_t)(*(*text)++ - '0');
    return value;
}

static int prepare_system_info(void)
{
    struct utsname name;
    if (uname(&name) != 0)
        return 0;
    /* The release's first three numbers ("6.1.0-18-amd64") as the version. */
    const char *release = name.release;
    uint32_t version[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        version[i] = leading_number(&release);
        if (*release != '.')
            break;
        ++release;
    }
    char description[sizeof name.sysname + sizeof name.release + sizeof name.version +
                     sizeof name.machine];
    description[0] = '\0';
    const char *parts[] = {name.sysname, name.release, name.version, name.machine};
    for (size_t i = 0; i < sizeof parts / sizeof parts[0]; ++i) {
        if (i > 0)
            strcat(description, " ");
        strcat(description, parts[i]);
    }
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    put16(system_info_at, processor_architecture());
    dump[system_info_at + 6] = (unsigned char)(processors < 1     ? 1
                                               : processors > 255 ? 255
                                                                  : processors);
    put32(system_info_at + 8, version[0]);
    put32(system_info_at + 12, version[1]);
    put32(system_info_at + 16, version[2]);
    put32(system_info_at + 20, linux_platform);
    put32(system_info_at + 24, append_string(description)); /* CSDVersionRva */
    return 1;
}

/* One MINIDUMP_MODULE for each loaded object: its range from its lowest to its highest
   loaded segment, and its path (the program's own from /proc/self/exe). */
static int add_module(struct dl_phdr_info *info, size_t size, void *data)
{
    (void)size;
    (void)data;
    uint64_t low = UINT64_MAX, high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) *segment = &info->dlpi_phdr[i];
        if (segment->p_type != PT_LOAD)
            continue;
        if (segment->p_vaddr < low)
            low = segment->p_vaddr;
        if (segment->p_vaddr + segment->p_memsz > high)
            high = segment->p_vaddr + segment->p_memsz;
    }
    const size_t entry = module_list_at + 4 + module_size * (size_t)module_count;
    if (low >= high || entry + module_size > module_list_at + 4 + module_size * 64)
        return 0;
    char program[4096];
    const char *path = info->dlpi_name;
    if (path[0] == '\0') {
        const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
        program[length > 0 ? length : 0] = '\0';
        path = program;
    }
    const uint32_t name = append_string(path);
    if (name == 0)
        return 1;
    put64(entry, info->dlpi_addr + low);      /* BaseOfImage */
    put32(entry + 8, (uint32_t)(high - low)); /* SizeOfImage */
    put32(entry + 20, name);                  /* ModuleNameRva; no VS_FIXEDFILEINFO */
    ++module_count;
    return 0;
}

static void put_directory_entry(int index, uint32_t type, uint32_t size, uint32_t rva)
{
    const size_t at = directory_at + 12 * (size_t)index;
    put32(at, type);
    put32(at + 4, size);
    put32(at + 8, rva);
}

int prepare_minidump(void)
{
    /* The strings follow the module list, whose room is kept for up to 64 modules. */
    dump_size = module_list_at + 4 + module_size * 64;
    if (!prepare_system_info())
        return 0;
    dl_iterate_phdr(add_module, NULL);
    put32(module_list_at, module_count);
    memcpy(dump + header_at, "MDMP", 4);
    put32(header_at + 4, 0xa793); /* MINIDUMP_VERSION */
    put32(header_at + 8, stream_count);
    put32(header_at + 12, directory_at);
    put_directory_entry(0, system_info_stream, system_info_size, system_info_at);
    put_directory_entry(1, exception_stream, exception_size, exception_at);
    put_directory_entry(2, thread_list_stream, thread_list_size, thread_list_at);
    put_directory_entry(3, module_list_stream, 4 + module_size * module_count, module_list_at);
    put32(thread_list_at, 1);
    return 1;
}

/* The instruction that crashed, from the handler's machine context. */
static uint64_t crash_address(const void *context)
{
    const ucontext_t *machine = context;
#if defined(__x86_64__)
    return (uint64_t)machine->uc_mcontext.gregs[REG_RIP];
#elif defined(__aarch64__)
    return machine->uc_mcontext.pc;
#elif defined(__i386__)
    return (uint32_t)machine->uc_mcontext.gregs[REG_EIP];
#elif defined(__arm__)
    return machine->uc_mcontext.arm_pc;
#else
    (void)machine;
    return 0;
#endif
}

int write_minidump(int file, int signal_number, unsigned int thread_id, const void *context)
{
    struct timespec now = {0};
    clock_gettime(CLOCK_REALTIME, &now);
    put32(header_at + 20, (uint32_t)now.tv_sec); /* TimeDateStamp */
    /* MINIDUMP_EXCEPTION_STREAM: ThreadId, then ExceptionCode (the signal on Linux) and
       ExceptionAddress of its MINIDUMP_EXCEPTION. */
    put32(exception_at, thread_id);
    put32(exception_at + 8, (uint32_t)signal_number);
    put64(exception_at + 24, crash_address(context));
    put32(thread_list_at + 4, thread_id); /* the one MINIDUMP_THREAD's ThreadId */
    const unsigned char *bytes = dump;
    size_t left = dump_size;
    while (left > 0) {
        const ssize_t written = write(file, bytes, left);
        if (written <= 0)
            return 0;
        bytes += written;
        left -= (size_t)written;
    }
    return 1;
}

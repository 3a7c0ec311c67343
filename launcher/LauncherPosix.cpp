// SPDX-License-Identifier: MIT
// Linux: prepare copies everything into the launcher and reserves what a start needs; start
// uses only async-signal-safe calls on that storage, since it runs in a signal handler of a
// crashed process whose heap and locks may be broken.
//
// The reporter's process is made with clone(CLONE_VM | CLONE_VFORK): it shares the host's
// memory until execve, on a stack reserved at prepare time, and the host's thread sleeps until
// then. Copying the page tables as fork does costs as much as the host is large (hundreds of
// milliseconds for a host of some GiB) and may fail in a crashed process short of memory;
// this costs the same for any host. posix_spawn would share memory too, but glibc's takes
// locks and allocates on some paths (its file actions, its search of PATH), which a crashed
// process cannot afford, so the child's steps are our own. glibc's clone is only the system
// call and the few instructions that move the new process onto its stack and into
// becomeReporter; it takes no lock and runs no atfork handler. Everything the child does
// goes through syscall(): no libc function that keeps state, takes a lock or is wrapped by a
// sanitizer runs in memory the host shares.
//
// A failed step is learnt from that shared memory, not from a pipe: the child leaves its errno
// in one word the host reserved, and since the host's thread resumes only after the child's
// execve or exit, the word is final when clone returns. A pipe, even close-on-exec, would also
// go to any process another thread forks meanwhile without exec, and the host would wait until
// that one ended; and a full descriptor table would leave no pipe to learn from. The child
// changes nothing of the host but that word and errno of the sleeping thread, which the host
// puts back.
//
// Only symbols of glibc 2.28 and older are used, so a host built on a newer system still
// runs on the older ones that makers support; close_range goes through its system call
// number.
#include "LauncherCore.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// The child's code is not instrumented by AddressSanitizer: it runs on a stack the sanitizer
// does not know, and the shadow memory it would write is the host's.
#if defined(__SANITIZE_ADDRESS__)
#define CHILD_CODE __attribute__((no_sanitize_address, noinline))
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CHILD_CODE __attribute__((no_sanitize_address, noinline))
#endif
#endif
#ifndef CHILD_CODE
#define CHILD_CODE
#endif

// The child needs a few hundred bytes; the rest is margin for what a compiler may add.
constexpr size_t childStackSize = 64 * 1024;

// The stack the new process runs on until execve, with an inaccessible page below it so that
// an overflow faults instead of writing into the host's memory.
class ChildStack
{
public:
    ChildStack()
    {
        pageSize_ = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        mapped_ = ::mmap(nullptr, pageSize_ + childStackSize, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (mapped_ == MAP_FAILED) {
            mapped_ = nullptr;
            return;
        }
        ::mprotect(mapped_, pageSize_, PROT_NONE);
        // Touched now, so that the crash does not need fresh pages.
        char *const stack = static_cast<char *>(mapped_) + pageSize_;
        for (size_t at = 0; at < childStackSize; at += pageSize_)
            stack[at] = 0;
    }
    ~ChildStack()
    {
        if (mapped_)
            ::munmap(mapped_, pageSize_ + childStackSize);
    }
    ChildStack(const ChildStack &) = delete;
    ChildStack &operator=(const ChildStack &) = delete;

    bool isValid() const noexcept { return mapped_ != nullptr; }
    /// Stacks grow down on every processor Linux runs this on: the new process starts at the top.
    void *top() const noexcept { return static_cast<char *>(mapped_) + pageSize_ + childStackSize; }

private:
    size_t pageSize_ = 0;
    void *mapped_ = nullptr;
};

} // namespace

namespace launcher {

struct Platform
{
    std::string reporter;
    std::string directory;
    std::vector<std::string> texts; // the arguments, then the environment
    std::vector<char *> argv;
    std::vector<char *> envp;
    // Room for the dump directory and name given at crash time, so that a start copies them
    // without allocating.
    std::array<char, CRASHREPORTER_LAUNCH_DUMP_TEXT_CAPACITY + 1> dumpDirectory;
    std::array<char, CRASHREPORTER_LAUNCH_DUMP_TEXT_CAPACITY + 1> dumpName;
    // Room for the sidecar's path, joined at crash time.
    std::vector<char> sidecarPath;
    ChildStack stack;
    int descriptorLimit = 0; // where closing descriptors one by one stops
    pid_t pid = 0;
    // The errno of the step that failed in the reporter's process, 0 while none did. Written
    // there, read by the host once clone has returned; volatile, so that the compiler neither
    // drops the child's store before its exit nor keeps an older value for the host's read.
    volatile int failedStepError = 0;
};

void PlatformFree::operator()(Platform *platform) const noexcept
{
    delete platform;
}

} // namespace launcher

using launcher::Platform;

namespace {

struct FreeCString
{
    void operator()(char *text) const noexcept { std::free(text); }
};

// The absolute path, so that the reporter's own working directory does not change it.
[[nodiscard]] bool resolve(const char *path, std::string &resolved)
{
    const std::unique_ptr<char, FreeCString> full(::realpath(path, nullptr));
    if (!full)
        return false;
    resolved = full.get();
    return true;
}

// statx, not stat: glibc 2.33 made stat a symbol of its own, which older systems lack.
bool hasType(const std::string &path, mode_t type)
{
    struct statx status;
    return ::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE, &status) == 0 &&
           (status.stx_mode & S_IFMT) == type;
}

bool isRunnableFile(const std::string &path)
{
    return hasType(path, S_IFREG) && ::access(path.c_str(), X_OK) == 0;
}

bool isDirectory(const std::string &path)
{
    return hasType(path, S_IFDIR);
}

// Pointers into texts, taken once texts no longer grows.
std::vector<char *> pointers(std::vector<std::string> &texts, size_t first, size_t count,
                             const std::string *programName)
{
    std::vector<char *> list;
    if (programName)
        list.push_back(const_cast<char *>(programName->c_str()));
    for (size_t i = first; i < first + count; ++i)
        list.push_back(texts[i].data());
    list.push_back(nullptr);
    return list;
}

int descriptorLimit()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > INT_MAX)
        return 65536;
    return static_cast<int>(limit.rlim_cur);
}

// Whether execve can take these arguments and this environment, as Linux counts them: each
// text with its zero and a pointer to it, and the program's path, within sysconf's ARG_MAX
// (which Linux caps at 6 MiB however large the stack limit is), and no text longer than
// MAX_ARG_STRLEN, 32 pages. The dump directory and name count at their capacity, so that no
// start_dump can go beyond.
bool withinExecLimits(const Platform &launcher)
{
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const size_t longestText = 32 * static_cast<size_t>(pageSize);
    const long argMax = ::sysconf(_SC_ARG_MAX);
    const size_t linuxCap = 6 * 1024 * 1024;
    const size_t limit = argMax > 0 ? std::min(static_cast<size_t>(argMax), linuxCap) : linuxCap;

    size_t total = launcher.reporter.size() + 1 + 2 * sizeof(char *);
    const auto add = [&](size_t length) {
        total += length + 1 + sizeof(char *);
        return length + 1 <= longestText;
    };
    bool fits = add(launcher.reporter.size());
    for (size_t i = 0; i < launcher.texts.size(); ++i) {
        size_t length = launcher.texts[i].size();
        if (i == launcher::dumpDirectoryArgument || i == launcher::dumpNameArgument)
            length = std::max<size_t>(length, CRASHREPORTER_LAUNCH_DUMP_TEXT_CAPACITY);
        fits = add(length) && fits;
    }
    return fits && total <= limit;
}

crashreporter_launch_status prepare(const crashreporter_launch_setup &setup, Platform &launcher)
{
    if (!launcher.stack.isValid())
        return CRASHREPORTER_LAUNCH_NO_MEMORY;
    if (!resolve(setup.reporter_path, launcher.reporter) || !isRunnableFile(launcher.reporter))
        return CRASHREPORTER_LAUNCH_REPORTER_MISSING;
    if (!resolve(setup.working_directory, launcher.directory) || !isDirectory(launcher.directory))
        return CRASHREPORTER_LAUNCH_DIRECTORY_MISSING;

    for (size_t i = 0; i < setup.argument_count; ++i)
        launcher.texts.emplace_back(setup.arguments[i]);
    const char *const *environment = setup.environment ? setup.environment : environ;
    size_t variables = 0;
    for (; environment && environment[variables]; ++variables)
        launcher.texts.emplace_back(environment[variables]);
    if (!withinExecLimits(launcher))
        return CRASHREPORTER_LAUNCH_TOO_LARGE;

    launcher.argv = pointers(launcher.texts, 0, setup.argument_count, &launcher.reporter);
    launcher.envp = pointers(launcher.texts, setup.argument_count, variables, nullptr);
    launcher.descriptorLimit = descriptorLimit();
    launcher.sidecarPath.resize(launcher::sidecarPathRoom(
        launcher.directory.size(), launcher.texts[launcher::dumpDirectoryArgument].size(),
        launcher.texts[launcher::dumpNameArgument].size()));
    return CRASHREPORTER_LAUNCH_OK;
}

// --- From here on everything runs after the crash: async-signal-safe calls only. ---

// Points the reporter's argument at the prepared text, or at a copy of the given one.
void placeDumpText(Platform &launcher, size_t argument, const char *given,
                   std::array<char, CRASHREPORTER_LAUNCH_DUMP_TEXT_CAPACITY + 1> &reserved)
{
    char *&slot = launcher.argv[argument + 1]; // after the program's name
    if (!given) {
        slot = launcher.texts[argument].data();
        return;
    }
    size_t i = 0;
    for (; given[i] != '\0'; ++i)
        reserved[i] = given[i];
    reserved[i] = '\0';
    slot = reserved.data();
}

// The kernel's signal set: 64 signals on every processor but MIPS, whose 128 Linux builds
// this launcher for no one.
using KernelSignalSet = unsigned long long;
static_assert(sizeof(KernelSignalSet) == 8, "the kernel's signal set is 64 bits");
constexpr KernelSignalSet allSignals = ~KernelSignalSet{0};
constexpr KernelSignalSet noSignals = 0;

// The kernel's struct sigaction (handler, flags, restorer, mask on the processors that have
// a restorer, handler, flags, mask on the others): all zero is SIG_DFL with no flags and an
// empty mask on either.
struct KernelSignalAction
{
    unsigned long words[4];
};

CHILD_CODE long setSignalMask(const KernelSignalSet &set, KernelSignalSet *old) noexcept
{
    return ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &set, old, sizeof set);
}

[[noreturn]] CHILD_CODE void failChild(Platform &launcher) noexcept
{
    launcher.failedStepError = errno;
    ::syscall(SYS_exit_group, 127);
    __builtin_unreachable();
}

CHILD_CODE bool isClosed(int fd) noexcept
{
    return ::syscall(SYS_fcntl, fd, F_GETFD) < 0 && errno == EBADF;
}

CHILD_CODE void closeDescriptors(int first, int last, int limit) noexcept
{
    if (first > last)
        return;
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, static_cast<unsigned>(first), static_cast<unsigned>(last), 0u) ==
        0)
        return;
#endif
    // Kernels before 5.9 have no close_range; close one by one up to the limit noted at prepare.
    for (int fd = first; fd <= last && fd < limit; ++fd)
        ::syscall(SYS_close, fd);
}

// In the new process, which shares the host's memory until execve. The host's signals were
// all blocked before the clone, so no handler of the host runs here; the handlers go back to
// their defaults first, then the mask is emptied, which execve would otherwise keep.
CHILD_CODE int becomeReporter(void *argument) noexcept
{
    Platform &launcher = *static_cast<Platform *>(argument);
    const KernelSignalAction defaults = {};
    for (int signal = 1; signal < NSIG; ++signal)
        ::syscall(SYS_rt_sigaction, signal, &defaults, nullptr, sizeof(KernelSignalSet));
    setSignalMask(noSignals, nullptr);

    // Its own session: a hang-up or Ctrl+C meant for the host's terminal does not end it.
    ::syscall(SYS_setsid);

    // A standard descriptor the host had closed reads from and writes to /dev/null, so that
    // the first file the reporter opens does not take its place.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (isClosed(fd) && ::syscall(SYS_openat, AT_FDCWD, "/dev/null", O_RDWR) < 0)
            failChild(launcher);
    }
    closeDescriptors(STDERR_FILENO + 1, INT_MAX, launcher.descriptorLimit);

    if (::syscall(SYS_chdir, launcher.directory.c_str()) != 0)
        failChild(launcher);
    ::syscall(SYS_execve, launcher.reporter.c_str(), launcher.argv.data(), launcher.envp.data());
    failChild(launcher);
}

// Makes the reporter's process (or, with another entry, the process that makes it), which sends
// exitSignal to the host when it ends, and returns once it runs the program or has failed (then
// failedStepError says why), or -1 with errno. The child's system calls set errno in this
// thread's storage, which it shares; the host's own comes back.
pid_t cloneReporter(Platform &launcher, int (*entry)(void *) = becomeReporter,
                    int exitSignal = SIGCHLD) noexcept
{
    const int hostError = errno;
    KernelSignalSet hostMask = 0;
    setSignalMask(allSignals, &hostMask);
    launcher.failedStepError = 0;
    const pid_t pid =
        ::clone(entry, launcher.stack.top(), CLONE_VM | CLONE_VFORK | exitSignal, &launcher);
    const int cloneError = errno;
    setSignalMask(hostMask, nullptr);
    errno = pid < 0 ? cloneError : hostError;
    return pid;
}

} // namespace

namespace launcher {

crashreporter_launch_status preparePlatform(const crashreporter_launch_setup &setup,
                                            PlatformPointer &platform)
{
    platform.reset(new Platform);
    return prepare(setup, *platform);
}

crashreporter_launch_status startProcess(Platform &platform, const DumpTexts &dump, long &processId,
                                         int &osError) noexcept
{
    placeDumpText(platform, dumpDirectoryArgument, dump.directory, platform.dumpDirectory);
    placeDumpText(platform, dumpNameArgument, dump.name, platform.dumpName);

    const pid_t pid = cloneReporter(platform);
    if (pid < 0) {
        osError = errno;
        return CRASHREPORTER_LAUNCH_START_FAILED;
    }
    const int failedStepError = platform.failedStepError;
    if (failedStepError == 0) {
        platform.pid = pid;
        processId = pid;
        return CRASHREPORTER_LAUNCH_OK;
    }
    // The child has exited; reaped here, so that no wait sees a reporter that never ran.
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    osError = failedStepError;
    return CRASHREPORTER_LAUNCH_START_FAILED;
}

void writeSidecar(Platform &platform, const DumpTexts &dump, const std::string &text) noexcept
{
    const char *directory =
        dump.directory ? dump.directory : platform.texts[dumpDirectoryArgument].c_str();
    const char *name = dump.name ? dump.name : platform.texts[dumpNameArgument].c_str();
    joinSidecarPath(platform.sidecarPath.data(), platform.directory.c_str(), directory[0] != '/',
                    directory, name, '/');
    // The host's errno is its own once the handler returns.
    const int hostError = errno;
    const int fd = ::open(platform.sidecarPath.data(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        for (size_t written = 0; written < text.size();) {
            const ssize_t step = ::write(fd, text.data() + written, text.size() - written);
            if (step < 0 && errno == EINTR)
                continue;
            if (step <= 0)
                break;
            written += static_cast<size_t>(step);
        }
        ::close(fd);
    }
    errno = hostError;
}

crashreporter_launch_status waitProcess(Platform &platform, int &exitCode, int &osError) noexcept
{
    int status = 0;
    pid_t ended;
    do {
        ended = ::waitpid(platform.pid, &status, 0);
    } while (ended < 0 && errno == EINTR);
    if (ended < 0 && errno == ECHILD) {
        // With SIGCHLD ignored the system reaps the reporter itself; waitpid returns once it
        // has ended, without its exit code.
        platform.pid = 0;
        return CRASHREPORTER_LAUNCH_EXIT_CODE_UNKNOWN;
    }
    if (ended < 0) {
        osError = errno;
        return CRASHREPORTER_LAUNCH_WAIT_FAILED;
    }
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    platform.pid = 0;
    return CRASHREPORTER_LAUNCH_OK;
}

} // namespace launcher

// --- Requests at the host's normal start: the host may allocate, and waits for no crash. ---

namespace {

// The first process of a detached start. It makes the reporter's process as its own child, on
// the lower half of the stack it runs on the top of, and ends as soon as that runs the program
// (CLONE_VFORK), so that the host reaps only this one at once and the reporter, an orphan from
// then on, is reaped by init. The double fork is the usual way to start a program nobody waits
// for: the alternatives would have the host reap it (a zombie until then) or ignore SIGCHLD,
// which is the host's choice, not the launcher's. This first process ends without a signal,
// so a SIGCHLD handler of the host's, or its wait for any child, never meets it: only a wait
// with __WCLONE for its very id reaps it.
CHILD_CODE int startOrphan(void *argument) noexcept
{
    Platform &launcher = *static_cast<Platform *>(argument);
    void *const lowerHalf = static_cast<char *>(launcher.stack.top()) - childStackSize / 2;
    if (::clone(becomeReporter, lowerHalf, CLONE_VM | CLONE_VFORK | SIGCHLD, argument) < 0)
        failChild(launcher);
    ::syscall(SYS_exit_group, 0);
    __builtin_unreachable();
}

// A start of its own for a request: the prepared program, working directory and environment,
// with the option and the first arguments. Nothing of the prepared one changes, so a crash in
// another thread meanwhile starts the reporter as prepared.
std::unique_ptr<Platform> requestStart(const Platform &prepared, const char *option)
{
    auto request = std::make_unique<Platform>();
    if (!request->stack.isValid())
        throw std::bad_alloc();
    request->reporter = prepared.reporter;
    request->directory = prepared.directory;
    request->texts.emplace_back(option);
    const auto first = prepared.texts.begin();
    request->texts.insert(request->texts.end(), first,
                          first + static_cast<std::ptrdiff_t>(launcher::requestArgumentCount));
    request->argv = pointers(request->texts, 0, request->texts.size(), &request->reporter);
    request->envp = prepared.envp; // into the prepared texts, which outlive the request
    request->descriptorLimit = prepared.descriptorLimit;
    return request;
}

void reap(pid_t pid, int options = 0) noexcept
{
    int status;
    while (::waitpid(pid, &status, options) < 0 && errno == EINTR) {
    }
}

// Linux has no wait with a time-out for one child but through a pidfd (5.3), which older
// systems that makers support lack; a poll every few milliseconds costs nothing next to the
// program's start.
crashreporter_launch_status waitAtMost(pid_t pid, int timeoutMilliseconds)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? CRASHREPORTER_LAUNCH_OK
                                                                 : CRASHREPORTER_LAUNCH_WAIT_FAILED;
        if (ended < 0 && errno == ECHILD)
            return CRASHREPORTER_LAUNCH_EXIT_CODE_UNKNOWN;
        if ((ended < 0 && errno != EINTR) || Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    reap(pid);
    return CRASHREPORTER_LAUNCH_WAIT_FAILED;
}

} // namespace

namespace launcher {

crashreporter_launch_status startDetached(const Platform &platform, const char *option)
{
    const std::unique_ptr<Platform> request = requestStart(platform, option);
    const pid_t first = cloneReporter(*request, startOrphan, 0);
    if (first < 0)
        return CRASHREPORTER_LAUNCH_START_FAILED;
    // Ended already.
    reap(first, __WCLONE);
    return request->failedStepError == 0 ? CRASHREPORTER_LAUNCH_OK
                                         : CRASHREPORTER_LAUNCH_START_FAILED;
}

crashreporter_launch_status runToEnd(const Platform &platform, const char *option,
                                     int timeoutMilliseconds)
{
    const std::unique_ptr<Platform> request = requestStart(platform, option);
    const pid_t pid = cloneReporter(*request);
    if (pid < 0)
        return CRASHREPORTER_LAUNCH_START_FAILED;
    if (request->failedStepError != 0) {
        reap(pid);
        return CRASHREPORTER_LAUNCH_START_FAILED;
    }
    return waitAtMost(pid, timeoutMilliseconds);
}

} // namespace launcher

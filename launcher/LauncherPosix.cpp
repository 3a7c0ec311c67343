// SPDX-License-Identifier: MIT
// POSIX: prepare copies everything into the launcher; start uses only async-signal-safe calls
// on that storage, since it runs in a signal handler of a crashed process whose heap and
// locks may be broken.
#include "LauncherCore.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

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
    int descriptorLimit = 0; // where closing descriptors one by one stops
    pid_t pid = 0;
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
bool resolve(const char *path, std::string &resolved)
{
    const std::unique_ptr<char, FreeCString> full(::realpath(path, nullptr));
    if (!full)
        return false;
    resolved = full.get();
    return true;
}

bool isRunnableFile(const std::string &path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

bool isDirectory(const std::string &path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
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

crashreporter_launch_status prepare(const crashreporter_launch_setup &setup, Platform &launcher)
{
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

    launcher.argv = pointers(launcher.texts, 0, setup.argument_count, &launcher.reporter);
    launcher.envp = pointers(launcher.texts, setup.argument_count, variables, nullptr);
    launcher.descriptorLimit = descriptorLimit();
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

int forkProcess()
{
#ifdef CRASHREPORTER_HAVE__FORK
    // Unlike fork, _Fork runs no atfork handlers (which may take the locks of a crashed
    // heap), and is async-signal-safe.
    return ::_Fork();
#else
    return ::fork();
#endif
}

void closeDescriptors(int first, int last, int limit)
{
    if (first > last)
        return;
#ifdef CRASHREPORTER_HAVE_CLOSE_RANGE
    if (::close_range(static_cast<unsigned>(first), static_cast<unsigned>(last), 0) == 0)
        return;
#endif
    // Kernels before 5.9 have no close_range; close one by one up to the limit noted at prepare.
    for (int fd = first; fd <= last && fd < limit; ++fd)
        ::close(fd);
}

[[noreturn]] void failChild(int report)
{
    const int error = errno;
    ssize_t written;
    do {
        written = ::write(report, &error, sizeof error);
    } while (written < 0 && errno == EINTR);
    ::_exit(127);
}

// In the new process. The host's handlers go first, so that no signal runs host code here;
// then the signal mask of the crash handler is lifted, which execve would otherwise keep.
[[noreturn]] void becomeReporter(const Platform &launcher, int report)
{
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &defaults, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    // Its own session: a hang-up or Ctrl+C meant for the host's terminal does not end it.
    ::setsid();

    // With a standard descriptor closed, the pipe may sit in its place; move it above them.
    if (report <= STDERR_FILENO) {
        const int moved = ::fcntl(report, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (moved < 0)
            failChild(report);
        ::close(report);
        report = moved;
    }
    // A standard descriptor the host had closed reads from and writes to /dev/null, so that
    // the first file the reporter opens does not take its place.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF && ::open("/dev/null", O_RDWR) < 0)
            failChild(report);
    }
    closeDescriptors(STDERR_FILENO + 1, report - 1, launcher.descriptorLimit);
    closeDescriptors(report + 1, INT_MAX, launcher.descriptorLimit);

    if (::chdir(launcher.directory.c_str()) != 0)
        failChild(report);
    ::execve(launcher.reporter.c_str(), launcher.argv.data(), launcher.envp.data());
    failChild(report);
}

crashreporter_launch_status closeBoth(const int pipe[2], int error, int &osError) noexcept
{
    ::close(pipe[0]);
    ::close(pipe[1]);
    osError = error;
    return CRASHREPORTER_LAUNCH_START_FAILED;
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
    // The child reports a failed step through this pipe; close-on-exec ends it without a word
    // once the reporter runs, so the host knows which of the two happened.
    int report[2];
    if (::pipe(report) != 0) {
        osError = errno;
        return CRASHREPORTER_LAUNCH_START_FAILED;
    }
    if (::fcntl(report[0], F_SETFD, FD_CLOEXEC) != 0 ||
        ::fcntl(report[1], F_SETFD, FD_CLOEXEC) != 0)
        return closeBoth(report, errno, osError);
    const pid_t pid = forkProcess();
    if (pid < 0)
        return closeBoth(report, errno, osError);
    if (pid == 0) {
        ::close(report[0]);
        becomeReporter(platform, report[1]);
    }
    ::close(report[1]);
    int childError = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got > 0) {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        osError = childError;
        return CRASHREPORTER_LAUNCH_START_FAILED;
    }
    platform.pid = pid;
    processId = pid;
    return CRASHREPORTER_LAUNCH_OK;
}

crashreporter_launch_status waitProcess(Platform &platform, int &exitCode, int &osError) noexcept
{
    int status = 0;
    pid_t ended;
    do {
        ended = ::waitpid(platform.pid, &status, 0);
    } while (ended < 0 && errno == EINTR);
    if (ended < 0) {
        osError = errno;
        return CRASHREPORTER_LAUNCH_WAIT_FAILED;
    }
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    platform.pid = 0;
    return CRASHREPORTER_LAUNCH_OK;
}

} // namespace launcher

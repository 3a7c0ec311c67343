// SPDX-License-Identifier: MIT
// What the launcher does between the host and the reporter on Linux, each duty seen from the
// stand-in reporter's own records: the host's signal handlers, mask and descriptors stay
// behind, closed standard descriptors are opened on /dev/null, the environment arrives whole,
// start returns once the program runs (not once what another thread forked meanwhile ends),
// and the odd states of a crashed host (a full descriptor table, SIGCHLD ignored) still start
// it.
#include "StandInLauncher.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What the stand-in found in its own process.
struct ReceivedProcess
{
    unsigned long long ignored = 0;
    unsigned long long blocked = 0;
    std::map<int, std::string> descriptors; // descriptor: the target it names
};

ReceivedProcess receivedProcess(const fs::path &work)
{
    ReceivedProcess process;
    std::ifstream in(work / "received-process");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "ignored")
            fields >> std::hex >> process.ignored;
        else if (kind == "blocked")
            fields >> std::hex >> process.blocked;
        else if (kind == "fd") {
            int fd = -1;
            fields >> fd >> std::ws;
            std::getline(fields, process.descriptors[fd]);
        }
    }
    return process;
}

unsigned long long signalBit(int signal)
{
    return 1ull << (signal - 1);
}

std::vector<const char *> withEnding(const char *ending)
{
    std::vector<const char *> arguments = eightArguments;
    arguments[6] = ending;
    return arguments;
}

// The files the host's standard descriptors name, in the test's folder.
const std::array<const char *, 3> hostStandard = {"host-stdin", "host-stdout", "host-stderr"};

// The host's standard descriptors name files of the test's folder, so that the reporter's can
// be told from /dev/null; they and the host's signal state come back after each test.
class HostStateTest : public LauncherTest
{
protected:
    void SetUp() override
    {
        LauncherTest::SetUp();
        for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
            saved[fd] = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
            const int file = ::open((work / hostStandard[static_cast<size_t>(fd)]).c_str(),
                                    O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(file, 0);
            ::dup2(file, fd);
            ::close(file);
        }
        ::sigprocmask(SIG_SETMASK, nullptr, &savedMask);
    }
    void TearDown() override
    {
        restoreHost();
        LauncherTest::TearDown();
    }

    // Before anything is printed, or GoogleTest's report goes into the test's files.
    void restoreHost()
    {
        if (restored)
            return;
        restored = true;
        for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
            ::dup2(saved[fd], fd);
            ::close(saved[fd]);
        }
        ::sigprocmask(SIG_SETMASK, &savedMask, nullptr);
        ::signal(SIGTERM, SIG_DFL);
    }

    int saved[3] = {-1, -1, -1};
    sigset_t savedMask;
    bool restored = false;
};

// A file the host holds without close-on-exec, as most programs hold theirs.
int openHostOnly(const fs::path &work)
{
    return ::open((work / "host-only-descriptor").c_str(), O_WRONLY | O_CREAT, 0600);
}

struct HostState
{
    const char *name;
    void (*arrange)(const fs::path &work);
    std::array<const char *, 3> standard; // what the reporter's 0, 1 and 2 name, at their end
};

std::ostream &operator<<(std::ostream &out, const HostState &row)
{
    return out << row.name;
}

void closeStandard(std::initializer_list<int> descriptors)
{
    for (const int fd : descriptors)
        ::close(fd);
}

void blockSigterm(const fs::path &)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

void holdHighDescriptors(const fs::path &work)
{
    const int fd = openHostOnly(work);
    ::dup2(fd, 200);
    ::dup2(fd, 1000);
    ::close(fd);
}

// clang-format off
const HostState hostStates[] = {
    {"sigtermIgnored",          [](const fs::path &) { ::signal(SIGTERM, SIG_IGN); }, hostStandard},
    {"sigtermBlocked",          blockSigterm,                                         hostStandard},
    {"lowDescriptor",           [](const fs::path &work) { openHostOnly(work); },     hostStandard},
    {"highDescriptors",         holdHighDescriptors,                                  hostStandard},
    {"inputAndOutputClosed",    [](const fs::path &) { closeStandard({0, 1}); },      {"/dev/null", "/dev/null", "host-stderr"}},
    {"outputAndErrorClosed",    [](const fs::path &) { closeStandard({1, 2}); },      {"host-stdin", "/dev/null", "/dev/null"}},
    {"allStandardClosed",       [](const fs::path &) { closeStandard({0, 1, 2}); },   {"/dev/null", "/dev/null", "/dev/null"}},
};
// clang-format on

class HostStateRow : public HostStateTest, public testing::WithParamInterface<HostState>
{
};

TEST_P(HostStateRow, StaysBehindWithTheHost)
{
    Launcher launcher = prepared();
    ASSERT_TRUE(launcher);
    GetParam().arrange(work);
    const crashreporter_launch_status started = crashreporter_launcher_start(launcher.get());
    int exitCode = -1;
    const crashreporter_launch_status waited =
        crashreporter_launcher_wait(launcher.get(), &exitCode);
    restoreHost();
    ASSERT_EQ(started, CRASHREPORTER_LAUNCH_OK) << crashreporter_launch_status_text(started);
    ASSERT_EQ(waited, CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(exitCode, 7);

    const ReceivedProcess process = receivedProcess(work);
    EXPECT_EQ(process.ignored & signalBit(SIGTERM), 0u) << "the host's ignored SIGTERM went along";
    EXPECT_EQ(process.blocked & signalBit(SIGTERM), 0u) << "the host's blocked SIGTERM went along";
    for (const auto &[fd, target] : process.descriptors)
        EXPECT_EQ(target.find("host-only"), std::string::npos) << "descriptor " << fd << " leaked";
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        const std::string expected = GetParam().standard[static_cast<size_t>(fd)];
        ASSERT_EQ(process.descriptors.count(fd), 1u) << "descriptor " << fd << " closed";
        const std::string &target = process.descriptors.at(fd);
        EXPECT_TRUE(target.size() >= expected.size() &&
                    target.compare(target.size() - expected.size(), expected.size(), expected) == 0)
            << "descriptor " << fd << " names " << target << ", not " << expected;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HostStateRow, testing::ValuesIn(hostStates),
                         [](const auto &row) { return std::string(row.param.name); });

// True while the process has not ended; it stays unwaited for.
bool isRunning(long pid)
{
    siginfo_t info = {};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

// Start waits for the program to run, not to end: the host's thread resumes at execve.
TEST_F(LauncherTest, ReturnsWhileTheReporterRuns)
{
    const std::vector<const char *> sleeping = withEnding("sleep");
    setup.arguments = sleeping.data();
    Launcher launcher = prepared();
    ASSERT_TRUE(launcher);
    ASSERT_EQ(crashreporter_launcher_start(launcher.get()), CRASHREPORTER_LAUNCH_OK);
    const long pid = crashreporter_launcher_process_id(launcher.get());
    EXPECT_TRUE(isRunning(pid)) << "start returned only once the reporter had ended";
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    int exitCode = -1;
    EXPECT_EQ(crashreporter_launcher_wait(launcher.get(), &exitCode), CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(exitCode, 128 + SIGKILL);
}

// Children another thread of the host forks, without exec, while a start runs; each sleeps
// three seconds with whatever descriptors the host held at its fork, as a host's helper
// process may. At most 64, so that a start that waits for them does not fill the system.
class ForkingThread
{
public:
    ForkingThread()
    {
        children_.reserve(maxChildren);
        thread_ = std::thread([this] { forkUntilStopped(); });
        while (forked_ == 0)
            std::this_thread::yield();
    }
    ~ForkingThread()
    {
        stop();
        for (const pid_t child : children_) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    ForkingThread(const ForkingThread &) = delete;
    ForkingThread &operator=(const ForkingThread &) = delete;

    /// The children forked until now, once no more are forked.
    const std::vector<pid_t> &stop()
    {
        stopped_ = true;
        if (thread_.joinable())
            thread_.join();
        return children_;
    }

private:
    static constexpr size_t maxChildren = 64;

    void forkUntilStopped()
    {
        while (!stopped_ && children_.size() < maxChildren) {
            const pid_t child = ::fork();
            if (child == 0) {
                const timespec threeSeconds = {3, 0};
                ::nanosleep(&threeSeconds, nullptr);
                ::_exit(0);
            }
            if (child < 0)
                break;
            children_.push_back(child);
            ++forked_;
        }
        ++forked_; // also when the first fork failed, so that the test does not wait for ever
    }

    std::vector<pid_t> children_;
    std::atomic<size_t> forked_{0};
    std::atomic<bool> stopped_{false};
    std::thread thread_;
};

// Whatever another thread forks while the reporter starts, start returns once the reporter
// runs, not once the other thread's children end: each is still running when it returns. A
// fork falls into a start's few hundred microseconds most of the time, not always; three
// starts make a miss of all of them rare.
TEST_F(LauncherTest, DoesNotWaitForWhatAnotherThreadForks)
{
    Launcher launcher = prepared();
    ASSERT_TRUE(launcher);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(testing::Message() << "start " << round);
        ForkingThread forking;
        const crashreporter_launch_status started = crashreporter_launcher_start(launcher.get());
        const std::vector<pid_t> &children = forking.stop();
        std::vector<pid_t> ended;
        for (const pid_t child : children) {
            if (!isRunning(child))
                ended.push_back(child);
        }
        ASSERT_EQ(started, CRASHREPORTER_LAUNCH_OK) << crashreporter_launch_status_text(started);
        ASSERT_FALSE(children.empty()) << "the other thread could not fork";
        EXPECT_TRUE(ended.empty())
            << ended.size() << " of " << children.size()
            << " children of the other thread had ended: start waited for them";
        int exitCode = -1;
        ASSERT_EQ(crashreporter_launcher_wait(launcher.get(), &exitCode), CRASHREPORTER_LAUNCH_OK);
        EXPECT_EQ(exitCode, 7);
    }
}

struct Ending
{
    const char *name;
    const char *description; // the stand-in's seventh argument
    int exitCode;
};

std::ostream &operator<<(std::ostream &out, const Ending &row)
{
    return out << row.name;
}

// clang-format off
const Ending endings[] = {
    {"exitCode",   "",          7},
    {"terminated", "signal 15", 128 + SIGTERM},
    {"aborted",    "signal 6",  128 + SIGABRT},
    {"segfault",   "signal 11", 128 + SIGSEGV},
};
// clang-format on

class EndingTest : public LauncherTest, public testing::WithParamInterface<Ending>
{
};

TEST_P(EndingTest, WaitGivesTheExitCodeOr128PlusTheSignal)
{
    const std::vector<const char *> arguments = withEnding(GetParam().description);
    setup.arguments = arguments.data();
    Launcher launcher = prepared();
    ASSERT_TRUE(launcher);
    ASSERT_EQ(crashreporter_launcher_start(launcher.get()), CRASHREPORTER_LAUNCH_OK);
    int exitCode = -1;
    ASSERT_EQ(crashreporter_launcher_wait(launcher.get(), &exitCode), CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(exitCode, GetParam().exitCode);
}

INSTANTIATE_TEST_SUITE_P(Table, EndingTest, testing::ValuesIn(endings),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(LauncherTest, GivesAnExplicitEnvironmentWhole)
{
    const char *const environment[] = {"FIRST=1", "MIDDLE=two words", "LAST=the end", nullptr};
    setup.environment = environment;
    Launcher launcher = prepared();
    ASSERT_TRUE(launcher);
    ASSERT_EQ(crashreporter_launcher_start(launcher.get()), CRASHREPORTER_LAUNCH_OK);
    ASSERT_EQ(crashreporter_launcher_wait(launcher.get(), nullptr), CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(readReceived(work / "received-environment"),
              std::vector<std::string>(environment, environment + 3));
}

// A host that crashed with every descriptor in use gets its reporter all the same, and learns
// that it runs as from any other start.
TEST_F(LauncherTest, StartsWithTheDescriptorTableFull)
{
    Launcher launcher = prepared();
    ASSERT_TRUE(launcher);
    rlimit limit;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit saved = limit;
    limit.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
        fillers.push_back(fd);
    const int full = errno;
    const crashreporter_launch_status started = crashreporter_launcher_start(launcher.get());
    for (const int fd : fillers)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_EQ(full, EMFILE);

    EXPECT_EQ(started, CRASHREPORTER_LAUNCH_OK) << crashreporter_launch_status_text(started);
    EXPECT_GT(crashreporter_launcher_process_id(launcher.get()), 0);
    int exitCode = -1;
    ASSERT_EQ(crashreporter_launcher_wait(launcher.get(), &exitCode), CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(exitCode, 7);
    // It ran the program, with none of the fillers.
    const ReceivedProcess process = receivedProcess(work);
    for (const auto &[fd, target] : process.descriptors)
        EXPECT_FALSE(fd > STDERR_FILENO && target == "/dev/null")
            << "descriptor " << fd << " leaked";
    EXPECT_EQ(crashreporter_launcher_start(launcher.get()), CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(crashreporter_launcher_wait(launcher.get(), nullptr), CRASHREPORTER_LAUNCH_OK);
}

// A crash handler starts the reporter with its own signal blocked, and maybe others: the
// calling thread's mask is the same after the start, neither emptied nor left full.
TEST_F(LauncherTest, LeavesTheCallersSignalMaskAsItWas)
{
    Launcher launcher = prepared();
    ASSERT_TRUE(launcher);
    sigset_t host, before, after;
    sigemptyset(&host);
    sigaddset(&host, SIGSEGV);
    sigaddset(&host, SIGUSR1);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &host, &before), 0);
    const crashreporter_launch_status started = crashreporter_launcher_start(launcher.get());
    ::pthread_sigmask(SIG_SETMASK, &before, &after);
    ASSERT_EQ(started, CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(crashreporter_launcher_wait(launcher.get(), nullptr), CRASHREPORTER_LAUNCH_OK);
    for (const int blocked : {SIGSEGV, SIGUSR1})
        EXPECT_EQ(sigismember(&after, blocked), 1) << strsignal(blocked) << " was unblocked";
    for (const int open : {SIGUSR2, SIGTERM, SIGCHLD})
        EXPECT_EQ(sigismember(&after, open), sigismember(&before, open))
            << strsignal(open) << " changed";
}

// With SIGCHLD ignored the system reaps the reporter: wait says the code is unknown, and the
// launcher is free to start again.
TEST_F(LauncherTest, WaitsWithSigchldIgnored)
{
    Launcher launcher = prepared();
    ASSERT_TRUE(launcher);
    ::signal(SIGCHLD, SIG_IGN);
    int exitCode = -1;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(crashreporter_launcher_start(launcher.get()), CRASHREPORTER_LAUNCH_OK);
        EXPECT_EQ(crashreporter_launcher_wait(launcher.get(), &exitCode),
                  CRASHREPORTER_LAUNCH_EXIT_CODE_UNKNOWN);
    }
    ::signal(SIGCHLD, SIG_DFL);
    EXPECT_EQ(exitCode, -1);
    EXPECT_EQ(crashreporter_launcher_process_id(launcher.get()), 0);
    ASSERT_EQ(crashreporter_launcher_start(launcher.get()), CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(crashreporter_launcher_wait(launcher.get(), &exitCode), CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(exitCode, 7);
}

// The longest text Linux passes to a program is accepted and arrives whole.
TEST_F(LauncherTest, StartsWithTheLongestArgument)
{
    const std::string longest(32 * static_cast<size_t>(::sysconf(_SC_PAGESIZE)) - 1, 'x');
    std::vector<const char *> arguments = withEnding(longest.c_str());
    setup.arguments = arguments.data();
    Launcher launcher = prepared();
    ASSERT_TRUE(launcher);
    ASSERT_EQ(crashreporter_launcher_start(launcher.get()), CRASHREPORTER_LAUNCH_OK);
    ASSERT_EQ(crashreporter_launcher_wait(launcher.get(), nullptr), CRASHREPORTER_LAUNCH_OK);
    const std::vector<std::string> received = receivedArguments();
    ASSERT_EQ(received.size(), 8u);
    EXPECT_EQ(received[6], longest);
}

} // namespace

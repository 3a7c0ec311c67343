// SPDX-License-Identifier: MIT
// The requests of a host's normal start: send_pending starts the program with --send-pending
// and the first four arguments and returns while it runs, leaving the host no child to reap;
// forget_consent runs it with --forget-consent until it has ended, at most its time-out. The
// program is the stand-in on Linux and the echo program under Windows, both recording what they
// received in their working directory.
#include "StandInLauncher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

const char *const environment[] = {"REQUEST_CHECK=caf\xc3\xa9", nullptr};

class ProgramRequest : public LauncherTest
{
protected:
    void SetUp() override
    {
        LauncherTest::SetUp();
#ifdef _WIN32
        // The stand-in records nothing on Windows; the echo program does, and exits with 0.
        setup.reporter_path = ARGUMENT_ECHO;
#endif
        setup.environment = environment;
    }

    std::vector<std::string> expectedArguments(const char *option) const
    {
        std::vector<std::string> expected{option};
        expected.insert(expected.end(), setup.arguments, setup.arguments + 4);
        return expected;
    }

    // Whether the recorder has written its records whole: the stand-in opens its process
    // record once the others are closed, the echo program writes the environment last.
    bool recorded() const
    {
#ifdef _WIN32
        return environmentReached();
#else
        return fs::exists(work / "received-process");
#endif
    }

    // A detached program is nobody's child here, so its end cannot be waited for, only seen.
    bool recordAppears() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!recorded()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    bool environmentReached() const
    {
        const std::vector<std::string> received = readReceived(work / "received-environment");
        return std::find(received.begin(), received.end(), environment[0]) != received.end();
    }
};

#ifndef _WIN32
// True when this process has no child at all, ended or running.
bool hasNoChild()
{
    int status;
    return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

// The process running the program at path, and its parent; 0 when none runs.
pid_t runningProgram(const std::string &path, pid_t &parent)
{
    for (const fs::directory_entry &entry : fs::directory_iterator("/proc")) {
        std::error_code unreadable;
        if (fs::read_symlink(entry.path() / "exe", unreadable) != path)
            continue;
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("PPid:", 0) == 0)
                parent = static_cast<pid_t>(std::stol(line.substr(5)));
        }
        return static_cast<pid_t>(std::stol(entry.path().filename().string()));
    }
    return 0;
}
#endif

TEST_F(ProgramRequest, NullLauncherIsRefused)
{
    EXPECT_EQ(crashreporter_launcher_send_pending(nullptr), CRASHREPORTER_LAUNCH_INVALID_SETUP);
    EXPECT_EQ(crashreporter_launcher_forget_consent(nullptr), CRASHREPORTER_LAUNCH_INVALID_SETUP);
}

TEST_F(ProgramRequest, SendPendingStartsTheProgramWithTheProductsIdentity)
{
    const Launcher launcher = prepared();
    ASSERT_EQ(crashreporter_launcher_send_pending(launcher.get()), CRASHREPORTER_LAUNCH_OK);
#ifndef _WIN32
    // Returned with nothing for the host to reap, not even a zombie once the program has ended.
    EXPECT_TRUE(hasNoChild());
#endif
    ASSERT_TRUE(recordAppears());
    EXPECT_EQ(receivedArguments(), expectedArguments("--send-pending"));
    EXPECT_TRUE(environmentReached());
#ifndef _WIN32
    EXPECT_TRUE(hasNoChild());
#endif
    // The launcher is as prepared: a crash now starts the reporter with its eight arguments.
    fs::remove(work / "received-arguments");
    ASSERT_EQ(crashreporter_launcher_start(launcher.get()), CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(crashreporter_launcher_wait(launcher.get(), nullptr), CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(receivedArguments(),
              std::vector<std::string>(eightArguments.begin(), eightArguments.end()));
}

TEST_F(ProgramRequest, ForgetConsentWaitsForTheProgramsEnd)
{
    const Launcher launcher = prepared();
    ASSERT_EQ(crashreporter_launcher_forget_consent(launcher.get()), CRASHREPORTER_LAUNCH_OK);
    // Nothing polled for: the program has written its records and ended before the return.
    EXPECT_TRUE(recorded());
    EXPECT_EQ(receivedArguments(), expectedArguments("--forget-consent"));
    EXPECT_TRUE(environmentReached());
#ifndef _WIN32
    EXPECT_TRUE(hasNoChild());
#endif
}

#ifndef _WIN32
// Still running when send_pending has returned, and no child of the host's.
TEST_F(ProgramRequest, SendPendingDoesNotWaitForTheProgram)
{
    const std::vector<const char *> sleeping{"sleep", "2.4.1", "Linux", "en", "dumps", "crash-1"};
    setup.arguments = sleeping.data();
    setup.argument_count = sleeping.size();
    const Launcher launcher = prepared();
    ASSERT_EQ(crashreporter_launcher_send_pending(launcher.get()), CRASHREPORTER_LAUNCH_OK);
    ASSERT_TRUE(recordAppears());
    pid_t parent = 0;
    const pid_t running = runningProgram(reporter, parent);
    ASSERT_NE(running, 0) << "the program no longer runs";
    EXPECT_NE(parent, ::getpid());
    EXPECT_TRUE(hasNoChild());
    ::kill(running, SIGKILL);
}

volatile std::sig_atomic_t childSignals = 0;

void countChildSignal(int)
{
    childSignals = childSignals + 1;
}

// A host's SIGCHLD handler, which reaps its own children, never learns of the start: neither
// the program nor the process that started it ended as a child of the host's.
TEST_F(ProgramRequest, SendPendingSignalsNothingToTheHost)
{
    const Launcher launcher = prepared();
    struct sigaction counting = {};
    counting.sa_handler = countChildSignal;
    struct sigaction before = {};
    ASSERT_EQ(::sigaction(SIGCHLD, &counting, &before), 0);
    const crashreporter_launch_status status = crashreporter_launcher_send_pending(launcher.get());
    const bool appeared = recordAppears();
    ::sigaction(SIGCHLD, &before, nullptr);
    EXPECT_EQ(status, CRASHREPORTER_LAUNCH_OK);
    EXPECT_TRUE(appeared);
    EXPECT_EQ(childSignals, 0);
}

struct EndingCase
{
    const char *name;
    const char *ending; // the product argument, which tells the stand-in how to end
    crashreporter_launch_status status;
};

std::ostream &operator<<(std::ostream &out, const EndingCase &row)
{
    return out << row.name;
}

class ForgetConsentEnding : public ProgramRequest, public testing::WithParamInterface<EndingCase>
{
};

// Only an end with code 0 says that the choice is gone; a program still running at the
// time-out is stopped, so that the host's settings page does not hang and no child is left.
TEST_P(ForgetConsentEnding, SaysWhetherTheProgramEndedWell)
{
    const std::vector<const char *> arguments{GetParam().ending, "2.4.1",  "Linux", "en",
                                              "dumps",           "crash-1"};
    setup.arguments = arguments.data();
    setup.argument_count = arguments.size();
    const Launcher launcher = prepared();
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(crashreporter_launcher_forget_consent(launcher.get()), GetParam().status);
    const auto took = std::chrono::steady_clock::now() - began;
    pid_t parent = 0;
    EXPECT_EQ(runningProgram(reporter, parent), 0) << "the program still runs";
    EXPECT_TRUE(hasNoChild());
    // The stand-in sleeps 20 seconds: the time-out, not its end, ended the wait.
    if (std::string(GetParam().ending) == "sleep") {
        EXPECT_GE(took, std::chrono::milliseconds(CRASHREPORTER_LAUNCH_FORGET_CONSENT_TIMEOUT_MS));
        EXPECT_LT(took, std::chrono::seconds(20));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ForgetConsentEnding,
                         testing::Values(
                             // clang-format off
        EndingCase{"endsWell",     "Orvane",    CRASHREPORTER_LAUNCH_OK},
        EndingCase{"killed",       "signal 9",  CRASHREPORTER_LAUNCH_WAIT_FAILED},
        EndingCase{"crashed",      "signal 11", CRASHREPORTER_LAUNCH_WAIT_FAILED},
        EndingCase{"overTimeOut",  "sleep",     CRASHREPORTER_LAUNCH_WAIT_FAILED}),
                         // clang-format on
                         [](const auto &row) { return std::string(row.param.name); });

// A program gone since prepare is a failed start for either request, and no child is left.
TEST_F(ProgramRequest, MissingProgramIsAFailedStart)
{
    const Launcher launcher = prepared();
    fs::remove(reporter);
    EXPECT_EQ(crashreporter_launcher_send_pending(launcher.get()),
              CRASHREPORTER_LAUNCH_START_FAILED);
    EXPECT_EQ(crashreporter_launcher_forget_consent(launcher.get()),
              CRASHREPORTER_LAUNCH_START_FAILED);
    EXPECT_TRUE(hasNoChild());
}

// With SIGCHLD ignored the system reaps the program: send_pending still starts it, and
// forget_consent can only say that it ended with a code nobody saw.
TEST_F(ProgramRequest, IgnoredChildSignal)
{
    const Launcher launcher = prepared();
    ::signal(SIGCHLD, SIG_IGN);
    const crashreporter_launch_status sent = crashreporter_launcher_send_pending(launcher.get());
    const crashreporter_launch_status forgotten =
        crashreporter_launcher_forget_consent(launcher.get());
    ::signal(SIGCHLD, SIG_DFL);
    EXPECT_EQ(sent, CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(forgotten, CRASHREPORTER_LAUNCH_EXIT_CODE_UNKNOWN);
    EXPECT_TRUE(recorded());
}
#endif

} // namespace

// SPDX-License-Identifier: MIT
// A host in a job object (as service managers and test runners set up, often one that kills
// its processes when it closes): the reporter leaves the job where the job allows it, so the
// job's end does not take the dialog with it; where the job forbids leaving, the reporter
// starts in it. Each test puts its own test process into a job for good, so it runs in a
// process of its own.
#include "StandInLauncher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <windows.h>

namespace {

struct HandleClose
{
    void operator()(HANDLE handle) const noexcept { ::CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleClose>;

// A job with the test process in it, which lets its processes leave it or not.
Handle joinJob(bool breakawayAllowed)
{
    Handle job(::CreateJobObjectW(nullptr, nullptr));
    EXPECT_TRUE(job);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = breakawayAllowed ? JOB_OBJECT_LIMIT_BREAKAWAY_OK : 0;
    EXPECT_TRUE(::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                          sizeof limits));
    EXPECT_TRUE(::AssignProcessToJobObject(job.get(), ::GetCurrentProcess()));
    return job;
}

struct JobCase
{
    const char *name;
    bool breakawayAllowed;
};

std::ostream &operator<<(std::ostream &out, const JobCase &row)
{
    return out << row.name;
}

// clang-format off
const JobCase jobCases[] = {
    {"leavingAllowed",   true},
    {"leavingForbidden", false},
};
// clang-format on

class WindowsJobTest : public LauncherTest, public testing::WithParamInterface<JobCase>
{
};

TEST_P(WindowsJobTest, ReporterLeavesTheHostsJobWhereAllowed)
{
    Launcher launcher = prepared();
    ASSERT_TRUE(launcher);
    const Handle job = joinJob(GetParam().breakawayAllowed);
    ASSERT_EQ(crashreporter_launcher_start(launcher.get()), CRASHREPORTER_LAUNCH_OK)
        << "error " << crashreporter_launcher_os_error(launcher.get());
    const Handle started(
        ::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE,
                      static_cast<DWORD>(crashreporter_launcher_process_id(launcher.get()))));
    BOOL inJob = FALSE;
    const bool queried = started && ::IsProcessInJob(started.get(), job.get(), &inJob);
    int exitCode = -1;
    EXPECT_EQ(crashreporter_launcher_wait(launcher.get(), &exitCode), CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(exitCode, 7);
    ASSERT_TRUE(queried) << "error " << ::GetLastError();
    EXPECT_EQ(inJob != FALSE, !GetParam().breakawayAllowed);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowsJobTest, testing::ValuesIn(jobCases),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace

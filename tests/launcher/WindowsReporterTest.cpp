// SPDX-License-Identifier: MIT
// The real Windows crashreporter, started by the launcher. When the dialog closes it removes
// the report file that its dump directory and name arguments form, so the file's going shows
// that paths with spaces, backslashes at the end and letters outside ASCII arrived intact.
// The dialog is closed from outside, as its close control would be, by a poller that gives
// up after 30 seconds and then ends the program.
#include "LauncherHandle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

namespace fs = std::filesystem;

namespace {

struct ReportPath
{
    const char *name;
    const char *directory; // UTF-8, below the test's folder
    const char *dumpName;
};

std::ostream &operator<<(std::ostream &out, const ReportPath &row)
{
    return out << row.name;
}

// clang-format off
const ReportPath reportPaths[] = {
    {"spaces",                 "Jane Doe dumps",    "crash 1"},
    {"trailingBackslash",      "dumps\\",           "crash-1"},
    {"twoTrailingBackslashes", "dumps\\\\",         "crash-1"},
    // Letters that the ANSI code page of a western Windows holds.
    {"latinLetters",           "\xc3\x89t\xc3\xa9", "cr\xc3\xa2sh"},
};
// clang-format on

BOOL CALLBACK closeWindowOf(HWND window, LPARAM processId)
{
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(processId) && ::IsWindowVisible(window))
        ::PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

// Posts WM_CLOSE to the reporter's windows until done is set; after the deadline ends the
// reporter and says so.
void closeUntilDone(long processId, const std::atomic<bool> &done, std::atomic<bool> &gaveUp)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done) {
        if (std::chrono::steady_clock::now() > deadline) {
            gaveUp = true;
            if (HANDLE process =
                    ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(processId))) {
                ::TerminateProcess(process, 99);
                ::CloseHandle(process);
            }
            return;
        }
        ::EnumWindows(closeWindowOf, static_cast<LPARAM>(processId));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

class WindowsReporter : public testing::TestWithParam<ReportPath>
{
};

TEST_P(WindowsReporter, RemovesTheReportFileItsArgumentsName)
{
    const fs::path work = fs::temp_directory_path() / (std::string("reporter-") + GetParam().name);
    fs::remove_all(work);
    const std::string directory = (work / fs::u8path(GetParam().directory)).u8string();
    // Every narrow name through u8path: a plain std::string would be read in the ANSI code page.
    const fs::path reportFile =
        fs::u8path(directory) / fs::u8path(std::string(GetParam().dumpName) + ".dmp");
    fs::create_directories(reportFile.parent_path());
    std::ofstream(reportFile) << "MDMP";
    ASSERT_TRUE(fs::exists(reportFile));

    const std::string workDirectory = work.u8string();
    const char *const arguments[] = {
        "Orvane Studio", "2.4.1", "Windows", "en", directory.c_str(), GetParam().dumpName, "", "0"};
    crashreporter_launch_setup setup = {};
    setup.reporter_path = CRASHREPORTER_PROGRAM;
    setup.working_directory = workDirectory.c_str();
    setup.arguments = arguments;
    setup.argument_count = 8;
    crashreporter_launcher *made = nullptr;
    ASSERT_EQ(crashreporter_launcher_prepare(&setup, &made), CRASHREPORTER_LAUNCH_OK);
    Launcher launcher(made);
    ASSERT_EQ(crashreporter_launcher_start(launcher.get()), CRASHREPORTER_LAUNCH_OK)
        << "error " << crashreporter_launcher_os_error(launcher.get());

    std::atomic<bool> done{false};
    std::atomic<bool> gaveUp{false};
    std::thread closer(closeUntilDone, crashreporter_launcher_process_id(launcher.get()),
                       std::cref(done), std::ref(gaveUp));
    int exitCode = -1;
    const crashreporter_launch_status waited =
        crashreporter_launcher_wait(launcher.get(), &exitCode);
    done = true;
    closer.join();

    ASSERT_FALSE(gaveUp) << "the dialog did not close within 30 seconds";
    ASSERT_EQ(waited, CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(fs::exists(reportFile)) << "the dialog removed another file, or none";
    std::error_code ignored;
    fs::remove_all(work, ignored);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowsReporter, testing::ValuesIn(reportPaths),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace

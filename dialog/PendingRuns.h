// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <memory>
#include <optional>

class WindowLock;

/// The program's runs of a build with CRASHREPORTER_PENDING_REPORTS besides the crash dialog.

/// The exit code of the run the command line asks for when it is exactly one of those below
/// and the build has it; nothing for any other command line, which is the crash dialog's.
std::optional<int> pendingRun(int &argc, char **argv);

/// `--send-pending PRODUCT VERSION OS LANGUAGE`: ends at once with 0 when nothing is pending,
/// before any window system is reached; with reports pending and a window of the program open
/// already, says so and leaves them; with the user's choice to send without asking
/// (CRASHREPORTER_OFFER_AUTO_SEND), sends those due without a window; otherwise shows the
/// pending window in LANGUAGE. argc and argv are main's, for QApplication.
int sendPendingRun(int &argc, char **argv);

/// `--forget-consent`: removes the choice to send pending reports without asking; 0 when it is
/// gone, 1 with a line on standard error when it cannot be removed.
int forgetConsentRun();

/// The crash run's lock of the pending store's window: taken for as long as the crash dialog
/// is open, or found held by another window of the program, which then is the one the user
/// answers.
class CrashWindowTurn
{
public:
    CrashWindowTurn();
    ~CrashWindowTurn();
    CrashWindowTurn(const CrashWindowTurn &) = delete;
    CrashWindowTurn &operator=(const CrashWindowTurn &) = delete;

    /// False when another window of the program is open.
    bool mayShowWindow() const;

private:
    std::unique_ptr<WindowLock> lock; // none without a pending store
};

/// Keeps the report at reportPath, with its sidecar at sidecarPath, in the pending store
/// untried, with the form as the command line gave it (no address, the given description),
/// since no window may ask the user now; one whose uploads argument refused sending is removed
/// with its sidecar, as the dialog would at close. Says on standard error what became of it.
void keepWithoutWindow(const QString &productName, const QString &productVersion,
                       const QString &operatingSystem, const QString &reportPath,
                       const QString &sidecarPath, const QString &description, bool uploadsAllowed);

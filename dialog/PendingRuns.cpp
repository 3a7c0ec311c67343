// SPDX-License-Identifier: MIT
#include "PendingRuns.h"

#include "BuildSettings.h"
#include "CollectorForm.h"
#include "DialogLanguage.h"
#include "PendingHandOver.h"
#include "PendingReportsWindow.h"
#include "PendingSend.h"
#include "ProgramStore.h"

#include <AutoSendConsent.h>
#include <PendingStore.h>
#include <WindowLock.h>

#include <QApplication>
#include <QFile>

#include <optional>
#include <string_view>

std::optional<int> pendingRun(int &argc, char **argv)
{
    if (!CRASHREPORTER_PENDING_REPORTS || argc < 2)
        return std::nullopt;
    const std::string_view first = argv[1];
    if (first == "--send-pending" && argc == 6)
        return sendPendingRun(argc, argv);
    if (CRASHREPORTER_OFFER_AUTO_SEND && first == "--forget-consent" && argc == 2)
        return forgetConsentRun();
    return std::nullopt;
}

int sendPendingRun(int &argc, char **argv)
{
    const std::string folder = programPendingFolder();
    if (folder.empty())
        return 0;
    PendingStore store(folder, programStoreOptions());
    std::vector<PendingReport> reports = store.list();
    if (reports.empty())
        return 0;
    std::optional<WindowLock> lock(std::in_place, folder);
    if (lock->state() == WindowLock::State::Busy) {
        sayOnStandardError("a window of " CRASHREPORTER_PROGRAM_NAME
                           " is open already; the pending reports wait for a later run");
        return 0;
    }
    if (CRASHREPORTER_OFFER_AUTO_SEND && AutoSendConsent(folder).given()) {
        // No window: a crash meanwhile shows its dialog.
        lock.reset();
        sendDueReports(store, std::move(reports), UploadTarget::builtIn());
        return 0;
    }
    QApplication application(argc, argv);
    const QString language = QCoreApplication::arguments().value(4);
    const DialogLanguage dialogLanguage(language);
    PendingReportsWindow window(store, std::move(reports), language);
    window.show();
    return application.exec();
}

int forgetConsentRun()
{
    const std::string folder = programPendingFolder();
    if (folder.empty())
        return 0;
    std::string why;
    if (AutoSendConsent(folder).forget(why))
        return 0;
    sayOnStandardError("the choice to send pending reports without asking cannot be removed (" +
                       why + ")");
    return 1;
}

CrashWindowTurn::CrashWindowTurn()
{
    // A build without the store looks for no folder at start-up.
    if (!CRASHREPORTER_PENDING_REPORTS)
        return;
    const std::string folder = programPendingFolder();
    if (!folder.empty())
        lock = std::make_unique<WindowLock>(folder);
}

CrashWindowTurn::~CrashWindowTurn() = default;

bool CrashWindowTurn::mayShowWindow() const
{
    return !lock || lock->state() != WindowLock::State::Busy;
}

void keepWithoutWindow(const QString &productName, const QString &productVersion,
                       const QString &operatingSystem, const QString &reportPath,
                       const QString &sidecarPath, const QString &description, bool uploadsAllowed)
{
    sayOnStandardError("a window of " CRASHREPORTER_PROGRAM_NAME
                       " is open already; no second window opens for this report");
    if (!QFile::exists(reportPath))
        return;
    const auto removeReport = [&] {
        QFile::remove(reportPath);
        QFile::remove(sidecarPath);
    };
    if (!uploadsAllowed) {
        removeReport();
        return;
    }
    const ReportForm form =
        reportForm(builtInCollectorForm(), {productName, productVersion, operatingSystem, QString(),
                                            description, reportPath});
    PendingHandOver handOver;
    handOver.noteForm(form.textFields, form.fileFields);
    handOver.noteNoAttempt();
    if (!handOver.handOver(reportPath, sidecarPath))
        removeReport();
}

// SPDX-License-Identifier: MIT
#include "BuildSettings.h"
#include "DialogLanguage.h"
#include "PendingRuns.h"
#include "ReportPath.h"
#include "ReportSidecar.h"
#include "ZCrashReporter.h"

#include <QApplication>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// The one clue a maker gets when their crash handler starts the program wrongly.
int usage(int argc, char *argv[])
{
    std::fprintf(stderr,
                 "usage: %s PRODUCT VERSION OS LANGUAGE DUMP_DIRECTORY DUMP_NAME "
                 "[DESCRIPTION [UPLOAD_FLAG]]\n",
                 argc > 0 ? argv[0] : "crashreporter");
    return 1;
}

} // namespace

/// `--version` alone prints the program's name and the reporter's version, exit code 0.
/// Exit code 1 with the usage line on standard error when fewer than six arguments remain
/// after Qt has taken its own options (--help among them); otherwise the event loop's value,
/// 0 once the dialog has been closed. A build with CRASHREPORTER_PENDING_REPORTS also takes
/// `--send-pending PRODUCT VERSION OS LANGUAGE` and, with CRASHREPORTER_OFFER_AUTO_SEND,
/// `--forget-consent` (PendingRuns.h).
int main(int argc, char *argv[])
{
    // What an installer or a support script asks of the installed program: the reporter's own
    // version, whatever the maker's package is called or numbered.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", CRASHREPORTER_PROGRAM_NAME, CRASHREPORTER_VERSION);
        return 0;
    }
    // Before QApplication: with nothing to show these need no display at all.
    if (const std::optional<int> status = pendingRun(argc, argv))
        return *status;
    // Qt only ever takes arguments away, so a command line already too short gets its usage
    // line before QApplication, which ends the program when it finds no display to connect to.
    if (argc < 7)
        return usage(argc, argv);
    // One window of the program at a time: a program crashing again while the user answers
    // does not bury them in windows. The report is then kept without a window, and without a
    // display.
    const CrashWindowTurn turn;
    const std::unique_ptr<QCoreApplication> application =
        turn.mayShowWindow() ? std::make_unique<QApplication>(argc, argv)
                             : std::make_unique<QCoreApplication>(argc, argv);
    // The arguments as Qt read them: on Windows from the wide command line, so a dump folder or
    // product name outside the ANSI code page keeps its letters; elsewhere in the locale's
    // encoding. Absent ones are empty.
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 7)
        return usage(argc, argv);

    const QString productName = arguments.value(1);
    const QString productVersion = arguments.value(2);
    const QString operatingSystem = arguments.value(3);
    const QString language = arguments.value(4);
    const QString dumpDirectory = arguments.value(5);
    const QString dumpName = arguments.value(6);
    const QString description = arguments.value(7);
    const bool uploadsAllowed = arguments.value(8).toInt(nullptr, 10) != 0;

    if (!turn.mayShowWindow()) {
        keepWithoutWindow(productName, productVersion, operatingSystem,
                          reportFilePath(dumpDirectory, dumpName),
                          reportSidecarPath(dumpDirectory, dumpName), description, uploadsAllowed);
        return 0;
    }
    const DialogLanguage dialogLanguage(language); // before the form looks its texts up
    ZCrashReporter dialog(productName, productVersion, operatingSystem, language, dumpDirectory,
                          dumpName, description, uploadsAllowed);
    dialog.show();
    return application->exec();
}

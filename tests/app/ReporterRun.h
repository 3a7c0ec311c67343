// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

/// One run of the real crashreporter binary with the probe preloaded, as the probe saw it.
struct ReporterRun
{
    bool finished = false;
    int exitCode = -1; // -1 also when the program crashed
    bool probeLoaded = false;
    QJsonObject state;     // empty when the program never showed the dialog
    QStringList boxes;     // the text of each message box the probe answered
    QStringList boxTitles; // and its title
    QString errors;
};

struct RunOptions
{
    QString closeHow =
        QStringLiteral("button"); ///< CRASHREPORTER_PROBE_CLOSE: "button" or "upload"
    QString workingDirectory;     ///< empty: the test's own
    /// Run as the unprivileged user "nobody", where file modes bind. Needs canRunUnprivileged.
    bool unprivileged = false;
    /// No platform to show a window on: QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY unset.
    bool withoutDisplay = false;
};

/// True when runs with RunOptions::unprivileged really lose root's power over file modes: the
/// test is not root, or it is and setpriv can drop to uid 65534.
bool canRunUnprivileged();

/// The crashreporter binary of this build.
QString reporterBinary();
/// LD_PRELOAD's value that loads the probe into it.
QString probePreload();

/// Takes the probe's lines out of what the program wrote (its standard error, or the file that
/// CRASHREPORTER_PROBE_REPORT named) into run.
void readProbeLines(const QString &output, ReporterRun &run);

/// Starts the binary with the arguments (handed over in the locale's encoding), waits up to a
/// minute for it to end (then kills it) and collects the probe's report from standard error.
ReporterRun runReporter(const QStringList &arguments, const RunOptions &options = {});

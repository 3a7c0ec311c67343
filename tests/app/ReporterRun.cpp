// SPDX-License-Identifier: MIT
#include "ReporterRun.h"

#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// Runs the reporter binary as a child process and turns its standard error into a ReporterRun.
// runReporter prepares the environment, optionally wraps the command in setpriv, waits for the
// end, then hands the collected text to readProbeLines, which picks out the prefixed JSON lines.
const QString setpriv = QStringLiteral("setpriv");

} // namespace

QString reporterBinary()
{
    return QStringLiteral(CRASHREPORTER_BINARY);
}

QString probePreload()
{
    return QStringLiteral(CRASHREPORTER_PROBE_PRELOAD);
}

void readProbeLines(const QString &output, ReporterRun &run)
{
    const QString prefix = QStringLiteral("crashreporter-probe: ");
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        if (!line.startsWith(prefix))
            continue;
        // Text after the prefix that is not a JSON object parses to an empty object, which falls
        // through to the last branch.
        const QJsonObject object =
            QJsonDocument::fromJson(line.mid(prefix.size()).toUtf8()).object();
        if (object.value(QLatin1String("loaded")).toBool()) {
            run.probeLoaded = true;
        } else if (object.contains(QLatin1String("box"))) {
            run.boxes.append(object.value(QLatin1String("box")).toString());
            run.boxTitles.append(object.value(QLatin1String("boxTitle")).toString());
        } else {
            // Each such line replaces the one before, so the last state reported wins.
            run.state = object;
        }
    }
}

bool canRunUnprivileged()
{
    return ::geteuid() != 0 || !QStandardPaths::findExecutable(setpriv).isEmpty();
}

ReporterRun runReporter(const QStringList &arguments, const RunOptions &options)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (options.withoutDisplay) {
        for (const char *variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QLatin1String(variable));
    } else {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    environment.insert(QStringLiteral("LD_PRELOAD"), probePreload());
    environment.insert(QStringLiteral("CRASHREPORTER_PROBE_CLOSE"), options.closeHow);
    QString program = reporterBinary();
    QStringList programArguments = arguments;
    if (options.unprivileged && ::geteuid() == 0) {
        // Qt refuses a runtime directory that another user owns.
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        // Clearing the supplementary groups matters because root's groups could still grant file
        // access. The "--" ends setpriv's own options, so reporter arguments such as "--x" pass
        // through untouched.
        programArguments =
            QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                        QStringLiteral("--clear-groups"), QStringLiteral("--"), program} +
            arguments;
        // Must follow the list above, which still needs the reporter's path in program.
        program = setpriv;
    }
    process.setProcessEnvironment(environment);
    if (!options.workingDirectory.isEmpty())
        process.setWorkingDirectory(options.workingDirectory);
    process.start(program, programArguments);

    ReporterRun run;
    run.finished = process.waitForFinished(60000);
    if (!run.finished) {
        process.kill();
        // Waits for the killed child to be gone, so its exit status is settled before it is read.
        process.waitForFinished();
    }
    // A crashed or killed child reports CrashExit, leaving exitCode at -1.
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.errors = QString::fromUtf8(process.readAllStandardError());
    readProbeLines(run.errors, run);
    return run;
}

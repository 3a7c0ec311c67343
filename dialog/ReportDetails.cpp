// SPDX-License-Identifier: MIT
#include "ReportDetails.h"

#include <FormUpload.h>
#include <MinidumpSummary.h>

#include <QDateTime>
#include <QStringList>

#include <array>

namespace {

// The names the minidump reader gives in English (minidump/MinidumpNames.cpp): Windows'
// exceptions, translated, and the signals that end a Linux program, which are names of their
// own in every language.
constexpr std::array<const char *, 46> knownExceptions{{
    QT_TRANSLATE_NOOP("ReportDetails", "access violation"),
    QT_TRANSLATE_NOOP("ReportDetails", "in-page error"),
    QT_TRANSLATE_NOOP("ReportDetails", "invalid handle"),
    QT_TRANSLATE_NOOP("ReportDetails", "out of memory"),
    QT_TRANSLATE_NOOP("ReportDetails", "illegal instruction"),
    QT_TRANSLATE_NOOP("ReportDetails", "noncontinuable exception"),
    QT_TRANSLATE_NOOP("ReportDetails", "invalid disposition"),
    QT_TRANSLATE_NOOP("ReportDetails", "array bounds exceeded"),
    QT_TRANSLATE_NOOP("ReportDetails", "floating-point denormal operand"),
    QT_TRANSLATE_NOOP("ReportDetails", "floating-point divide by zero"),
    QT_TRANSLATE_NOOP("ReportDetails", "floating-point inexact result"),
    QT_TRANSLATE_NOOP("ReportDetails", "floating-point invalid operation"),
    QT_TRANSLATE_NOOP("ReportDetails", "floating-point overflow"),
    QT_TRANSLATE_NOOP("ReportDetails", "floating-point stack check"),
    QT_TRANSLATE_NOOP("ReportDetails", "floating-point underflow"),
    QT_TRANSLATE_NOOP("ReportDetails", "integer divide by zero"),
    QT_TRANSLATE_NOOP("ReportDetails", "integer overflow"),
    QT_TRANSLATE_NOOP("ReportDetails", "privileged instruction"),
    QT_TRANSLATE_NOOP("ReportDetails", "stack overflow"),
    QT_TRANSLATE_NOOP("ReportDetails", "DLL not found"),
    QT_TRANSLATE_NOOP("ReportDetails", "DLL initialization failed"),
    QT_TRANSLATE_NOOP("ReportDetails", "Ctrl+C exit"),
    QT_TRANSLATE_NOOP("ReportDetails", "heap corruption"),
    QT_TRANSLATE_NOOP("ReportDetails", "fast fail (stack buffer overrun)"),
    QT_TRANSLATE_NOOP("ReportDetails", "assertion failure"),
    QT_TRANSLATE_NOOP("ReportDetails", "fail-fast exception"),
    QT_TRANSLATE_NOOP("ReportDetails", "datatype misalignment"),
    QT_TRANSLATE_NOOP("ReportDetails", "breakpoint"),
    QT_TRANSLATE_NOOP("ReportDetails", "single step"),
    QT_TRANSLATE_NOOP("ReportDetails", "fatal application exit (abort)"),
    QT_TRANSLATE_NOOP("ReportDetails", "C++ exception"),
    "SIGHUP",
    "SIGINT",
    "SIGQUIT",
    "SIGILL",
    "SIGTRAP",
    "SIGABRT",
    "SIGBUS",
    "SIGFPE",
    "SIGKILL",
    "SIGSEGV",
    "SIGPIPE",
    "SIGTERM",
    "SIGXCPU",
    "SIGXFSZ",
    "SIGSYS",
}};

QString hexNumber(std::uint64_t value, int digits)
{
    return QLatin1String("0x") +
           QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// A value over several lines keeps its later lines indented under its name.
QString fieldLine(const QString &name, const std::u16string &value)
{
    QString shown = QString::fromStdU16String(value);
    shown.replace(QLatin1Char('\n'), QLatin1String("\n    "));
    return name + QLatin1String(": ") + shown;
}

} // namespace

QString ReportDetails::exceptionName(const std::string &englishName)
{
    for (const char *known : knownExceptions)
        if (englishName == known)
            return tr(known);
    return QString();
}

QString ReportDetails::text(const ReportForm &form, SentFileName sent, const MinidumpSummary &dump,
                            const QLocale &locale)
{
    QStringList lines;
    lines << tr("Text fields sent:");
    for (const auto &[name, value] : form.textFields)
        lines << fieldLine(QString::fromStdU16String(name), value);

    lines << QString() << tr("Report file sent:");
    for (const auto &[name, path] : form.fileFields) {
        lines << tr("Field: %1").arg(QString::fromStdU16String(name))
              << tr("File name: %1")
                     .arg(QString::fromStdU16String(FormUpload::sentFileName(path, sent)))
              << tr("Size: %1 bytes").arg(locale.toString(qulonglong(dump.fileBytes)));
    }

    lines << QString() << tr("What the report says:");
    if (!dump.isMinidump) {
        lines << tr("The file is not a minidump.");
        return lines.join(QLatin1Char('\n'));
    }
    lines << tr("Written: %1")
                 .arg(QDateTime::fromSecsSinceEpoch(dump.timeDateStamp, Qt::UTC)
                          .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'")));
    if (dump.hasSystemInfo) {
        const QString platform = dump.platformName.empty()
                                     ? hexNumber(dump.platformId, 4)
                                     : QString::fromStdString(dump.platformName);
        QString system = QStringLiteral("%1 %2.%3.%4")
                             .arg(platform)
                             .arg(dump.majorVersion)
                             .arg(dump.minorVersion)
                             .arg(dump.buildNumber);
        if (!dump.servicePack.empty())
            system += QLatin1Char(' ') + QString::fromStdString(dump.servicePack);
        lines << tr("Operating system: %1").arg(system)
              << tr("Processor: %1")
                     .arg(dump.processorName.empty() ? hexNumber(dump.processorArchitecture, 4)
                                                     : QString::fromStdString(dump.processorName))
              << tr("Processors: %1").arg(locale.toString(dump.processorCount));
    }
    if (dump.hasException) {
        const QString name = exceptionName(dump.exceptionName);
        const QString code = hexNumber(dump.exceptionCode, 8);
        lines << tr("Exception: %1")
                     .arg(name.isEmpty() ? code
                                         : name + QStringLiteral(" (") + code + QLatin1Char(')'))
              << tr("Address: %1").arg(hexNumber(dump.exceptionAddress, 16))
              << tr("Crashing thread: %1").arg(dump.crashingThreadId);
    }
    if (dump.hasCrashingModule) {
        const QString file = QString::fromStdString(dump.crashingModule.fileName);
        lines << (dump.crashingModule.version.empty()
                      ? tr("Module: %1").arg(file)
                      : tr("Module: %1, version %2")
                            .arg(file, QString::fromStdString(dump.crashingModule.version)));
    }
    if (dump.hasThreadCount)
        lines << tr("Threads: %1").arg(locale.toString(dump.threadCount));
    if (dump.hasModuleCount)
        lines << tr("Modules: %1").arg(locale.toString(dump.moduleCount));
    if (!dump.problem.empty())
        lines << tr("Not read: %1").arg(QString::fromStdString(dump.problem));
    return lines.join(QLatin1Char('\n'));
}

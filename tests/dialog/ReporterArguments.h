// SPDX-License-Identifier: MIT
#pragma once

#include "UploadTarget.h"
#include "ZCrashReporter.h"

#include <QString>

#include <memory>
#include <string>

/// What the dialog is built from, as the program passes it on from its command line, with
/// values any test may keep; a test sets only those it is about.
struct ReporterArguments
{
    QString productName = QStringLiteral("Orvane Studio");
    QString productVersion = QStringLiteral("4.2.1");
    QString operatingSystem = QStringLiteral("Linux");
    QString language = QStringLiteral("en");
    QString dumpDirectory = QStringLiteral("/var/reports");
    QString dumpName = QStringLiteral("abc");
    QString description;
    bool uploadsAllowed = true;
    UploadTarget uploadTarget = UploadTarget::builtIn();
};

/// The built-in upload target sending to url instead, a test's own receiver.
inline UploadTarget uploadTargetAt(const std::string &url)
{
    UploadTarget target = UploadTarget::builtIn();
    target.reportUrl = QString::fromStdString(url).toStdU16String();
    return target;
}

/// The dialog as the program builds it from arguments, not yet shown.
inline std::unique_ptr<ZCrashReporter> makeReporter(const ReporterArguments &arguments)
{
    return std::make_unique<ZCrashReporter>(
        arguments.productName, arguments.productVersion, arguments.operatingSystem,
        arguments.language, arguments.dumpDirectory, arguments.dumpName, arguments.description,
        arguments.uploadsAllowed, arguments.uploadTarget);
}

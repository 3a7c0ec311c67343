// SPDX-License-Identifier: MIT
#include "ReportPath.h"

QString reportFilePath(const QString &dumpDirectory, const QString &dumpName)
{
    return dumpDirectory + QLatin1Char('/') + dumpName + QLatin1String(".dmp");
}

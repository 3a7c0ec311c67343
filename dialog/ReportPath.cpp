// SPDX-License-Identifier: MIT
#include "ReportPath.h"

QString reportFilePath(const QString &dumpDirectory, const QString &dumpName)
{
    // Fixed by design: joined as given, separators untouched (docs/design-choices.md).
    return dumpDirectory + QLatin1Char('/') + dumpName + QLatin1String(".dmp");
}

// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

/// The report file's path: dumpDirectory + "/" + dumpName + ".dmp", joined as text. The
/// directory is taken as given, so one ending in a separator yields two in a row. Never fails.
QString reportFilePath(const QString &dumpDirectory, const QString &dumpName);

// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

/// Points the pending store of this process, and of the programs it starts, into folder:
/// XDG_STATE_HOME (LOCALAPPDATA on Windows) is set to it. Returns the folder of the store of
/// the program named programName there. A test that looks at the store after a dialog has
/// closed finds there what that dialog left, and nothing of another test's.
QString ownPendingStoreIn(const QString &folder, const char *programName);

/// The dumps the store at storeFolder holds, by their paths.
QStringList pendingDumps(const QString &storeFolder);

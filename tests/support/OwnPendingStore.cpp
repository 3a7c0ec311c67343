// SPDX-License-Identifier: MIT
#include "OwnPendingStore.h"

#include <PendingStore.h>

#include <QtGlobal>

QString ownPendingStoreIn(const QString &folder, const char *programName)
{
#ifdef _WIN32
    const char *variable = "LOCALAPPDATA";
#else
    const char *variable = "XDG_STATE_HOME";
#endif
    if (!qputenv(variable, folder.toUtf8()))
        qFatal("cannot set %s", variable);
    return QString::fromStdString(defaultPendingFolder(programName));
}

QStringList pendingDumps(const QString &storeFolder)
{
    PendingStore store(storeFolder.toStdString());
    QStringList dumps;
    for (const PendingReport &report : store.list())
        dumps << QString::fromStdString(store.dumpPath(report.id));
    return dumps;
}

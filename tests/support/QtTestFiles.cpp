// SPDX-License-Identifier: MIT
#include "QtTestFiles.h"

#include <QDir>
#include <QFile>

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void touch(const QString &path)
{
    writeAll(path, "MDMP");
}

std::unique_ptr<QTemporaryDir> workFolderWithDumps()
{
    auto work = std::make_unique<QTemporaryDir>();
    if (!work->isValid() || !QDir(work->path()).mkdir(QStringLiteral("dumps")))
        qFatal("cannot make a work folder with dumps/ in it");
    return work;
}

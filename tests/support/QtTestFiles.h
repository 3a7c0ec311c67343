// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

/// Creates or truncates the file and writes bytes to it; a failure ends the test program.
void writeAll(const QString &path, const QByteArray &bytes);

/// The whole content of a file, or empty bytes when it cannot be read.
QByteArray readAll(const QString &path);

/// Creates a small stand-in report file (it starts with the minidump signature).
void touch(const QString &path);

/// A fresh temporary folder with an empty "dumps" folder in it, where upload tests keep their
/// report file; a folder that cannot be made ends the test program.
std::unique_ptr<QTemporaryDir> workFolderWithDumps();

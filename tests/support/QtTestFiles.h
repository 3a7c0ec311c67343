#pragma once

#include <QByteArray>
#include <QString>

/// Creates or truncates the file and writes bytes to it; a failure ends the test program.
void writeAll(const QString &path, const QByteArray &bytes);

/// The whole content of a file, or empty bytes when it cannot be read.
QByteArray readAll(const QString &path);

/// Creates a small stand-in report file (it starts with the minidump signature).
void touch(const QString &path);

// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

/// The dialog's child of that object name and type; a missing one ends the test program,
/// since every check after it would be meaningless.
template <typename T> T *child(QWidget *dialog, const char *name)
{
    T *widget = dialog->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}

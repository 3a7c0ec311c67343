// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>

/// The wait cursor while an upload blocks the event loop, the only sign that the program is
/// working; it goes away on every path out, or the box that follows would show a busy cursor.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

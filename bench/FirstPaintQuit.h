// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QWidget;

/// Ends the application's event loop at the first paint event of the watched widget, so that
/// the process exits right after its window was first drawn.
class FirstPaintQuit : public QObject
{
public:
    /// Watches widget (not owned; it must outlive this filter).
    explicit FirstPaintQuit(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *widget;
    bool seen = false;
};

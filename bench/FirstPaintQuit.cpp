// SPDX-License-Identifier: MIT
#include "FirstPaintQuit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

FirstPaintQuit::FirstPaintQuit(QWidget *widget) : widget(widget)
{
    widget->installEventFilter(this);
}

bool FirstPaintQuit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget && event->type() == QEvent::Paint && !seen) {
        seen = true;
        // Queued behind the paint itself: the frame is drawn, then the loop ends.
        QCoreApplication::quit();
    }
    return QObject::eventFilter(watched, event);
}

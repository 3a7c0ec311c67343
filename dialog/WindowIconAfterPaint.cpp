// SPDX-License-Identifier: MIT
#include "WindowIconAfterPaint.h"

#include <QEvent>
#include <QIcon>
#include <QMetaObject>
#include <QWidget>

WindowIconAfterPaint::WindowIconAfterPaint(QWidget *window_, const QString &iconPath_)
    : QObject(window_), window(window_), iconPath(iconPath_)
{
    window->installEventFilter(this);
}

bool WindowIconAfterPaint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window && event->type() == QEvent::Paint) {
        window->removeEventFilter(this);
        // Queued behind the paint, so that the frame is drawn and shown first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                window->setWindowIcon(QIcon(iconPath));
                deleteLater();
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

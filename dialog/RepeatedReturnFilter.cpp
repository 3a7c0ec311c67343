// SPDX-License-Identifier: MIT
#include "RepeatedReturnFilter.h"

#include <QKeyEvent>
#include <QTextEdit>

namespace {

bool isReturn(const QKeyEvent &key)
{
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

} // namespace

bool RepeatedReturnFilter::isRepeat(const QKeyEvent &press) const
{
    if (press.isAutoRepeat())
        return true;
    // X11 sends each repeat as a release and a press with one time stamp, and Qt's xcb backend
    // flags the pair only when both are already in its queue together, which a busy machine
    // rarely manages. A time stamp of 0 is an event that no window system made (a test's own
    // or an input method's); it says nothing.
    const auto released = lastRelease.constFind(press.key());
    return press.timestamp() != 0 && released != lastRelease.constEnd() &&
           *released == press.timestamp();
}

bool RepeatedReturnFilter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    const auto &key = *static_cast<QKeyEvent *>(event);
    if (!isReturn(key))
        return QObject::eventFilter(watched, event);
    if (type == QEvent::KeyRelease) {
        lastRelease.insert(key.key(), key.timestamp());
        return QObject::eventFilter(watched, event);
    }
    // The window hands the press on to its focus widget, which is where it is judged: a text
    // box keeps a held Return for its lines.
    const bool inWidget = qobject_cast<QWidget *>(watched) != nullptr;
    if (inWidget && qobject_cast<QTextEdit *>(watched) == nullptr && isRepeat(key))
        return true;
    return QObject::eventFilter(watched, event);
}

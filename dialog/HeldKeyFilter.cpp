// SPDX-License-Identifier: MIT
#include "HeldKeyFilter.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QTextEdit>

#include <cstdint>
#include <utility>

namespace {

bool isReturn(const QKeyEvent &key)
{
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// A button clicks when Space or Select comes up after it went down on the press; with the
// repeated presses swallowed, the button is no longer down for the releases that follow.
bool isButtonKey(const QKeyEvent &key)
{
    return key.key() == Qt::Key_Space || key.key() == Qt::Key_Select;
}

// No widget of the dialog takes Escape for itself: wherever the focus is, it closes the window.
bool isEscape(const QKeyEvent &key)
{
    return key.key() == Qt::Key_Escape;
}

// Where a key of this kind acts rather than typing into a text box.
bool actsAt(const QKeyEvent &key, QObject *watched)
{
    if (isEscape(key))
        return qobject_cast<QWidget *>(watched) != nullptr;
    if (isReturn(key))
        return qobject_cast<QWidget *>(watched) != nullptr &&
               qobject_cast<QTextEdit *>(watched) == nullptr;
    return isButtonKey(key) && qobject_cast<QAbstractButton *>(watched) != nullptr;
}

} // namespace

HeldKeyFilter::HeldKeyFilter(QWidget *window, Clock clock_)
    : QObject(window), clock(std::move(clock_))
{}

bool HeldKeyFilter::isRepeat(const QKeyEvent &press) const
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

bool HeldKeyFilter::predatesTheWindow(const QKeyEvent &press) const
{
    // The time stamp is when the key went down. One from before the window was shown was typed
    // at something else, the frozen program most likely, and comes late: a server holds the
    // keys back while a grab freezes the keyboard and hands them to the focus of the moment
    // once it ends. A key held since then sends no press at all, only repeats. X time counts
    // milliseconds in 32 bits and wraps, so the order is that of the difference.
    if (!shownAt || press.timestamp() == 0)
        return false;
    const auto sinceShown = static_cast<std::uint32_t>(press.timestamp() - *shownAt);
    return static_cast<std::int32_t>(sinceShown) < 0;
}

bool HeldKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Show && watched == parent())
        shownAt = clock();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    const auto &key = *static_cast<QKeyEvent *>(event);
    if (!isReturn(key) && !isButtonKey(key) && !isEscape(key))
        return QObject::eventFilter(watched, event);
    if (type == QEvent::KeyRelease) {
        lastRelease.insert(key.key(), key.timestamp());
        return QObject::eventFilter(watched, event);
    }
    // The window hands the press on to its focus widget, which is where it is judged: a text
    // box keeps a held Return for its lines, and Space types into whatever is not a button.
    if (actsAt(key, watched) && (isRepeat(key) || predatesTheWindow(key)))
        return true;
    return QObject::eventFilter(watched, event);
}

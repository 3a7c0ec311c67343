// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

/// The X server's keyboard, driven through xdotool as a person's hands would, holding one key
/// (named as xdotool names it). A key left down by a failed test comes up with the object.
class XKeyboard
{
public:
    explicit XKeyboard(const QString &key) : key_(key) {}
    ~XKeyboard();
    XKeyboard(const XKeyboard &) = delete;
    XKeyboard &operator=(const XKeyboard &) = delete;

    /// Gives window the X input focus; false when xdotool failed.
    bool focus(const QWidget &window);
    /// Moves the pointer over window, where the keys go on a display without a window manager.
    bool pointAt(const QWidget &window);
    void down();
    void up();
    /// A press and a release of the key.
    void press();
    /// Presses and releases each key of keys in turn, named as xdotool names them.
    void type(const QStringList &keys);
    /// Shift does nothing in the dialog and its boxes; its release marks the end of the queue.
    void typeMarker() { type({QStringLiteral("shift")}); }

private:
    static bool run(const QStringList &arguments);
    const QString key_;
    bool down_ = false;
};

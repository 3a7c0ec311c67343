// SPDX-License-Identifier: MIT
#pragma once

#include "WindowSystemClock.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

/// Swallows the presses of the keys that act at once, anywhere in the application, when they
/// are no new press in the window: auto-repeated presses, and presses from before the window
/// was shown. The keys are Return and Enter, which press the default button from wherever the
/// focus is (except in a text box, where a held Return types one line after another), Space
/// and Select on a button that has the focus, and Escape, which closes the dialog or a box.
/// Held down on the failure message, such a key would otherwise close the box and press the
/// Upload button again with each repeat, starting one upload after another; hammered at a
/// frozen program, Escape would close the dialog as it appears, and the report with it: one
/// press of the key in the window is one action.
class HeldKeyFilter : public QObject
{
    Q_OBJECT

public:
    /// The window system's time now, in the time base of its key events; none where unknown.
    using Clock = std::function<std::optional<unsigned long>()>;

    /// Goes with window, whose showing is what a press must come after; the clock tells when
    /// that was.
    explicit HeldKeyFilter(QWidget *window, Clock clock = windowSystemTime);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isRepeat(const QKeyEvent &press) const;
    bool predatesTheWindow(const QKeyEvent &press) const;

    const Clock clock;
    // The window system's time when the window was last shown; none while it is unknown.
    std::optional<unsigned long> shownAt;
    // Per key, the time stamp of its last release; a key not released yet has none.
    QHash<int, ulong> lastRelease;
};

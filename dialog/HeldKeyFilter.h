// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QObject>

class QKeyEvent;

/// Swallows the auto-repeated presses of the keys that press a button, anywhere in the
/// application: Return and Enter, which press the default button from wherever the focus is
/// (except in a text box, where a held Return types one line after another), and Space and
/// Select on a button that has the focus. Held down on the failure message, such a key would
/// otherwise close the box and press the Upload button again with each repeat, starting one
/// upload after another: one press of the key is one attempt.
class HeldKeyFilter : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isRepeat(const QKeyEvent &press) const;

    // Per key, the time stamp of its last release; a key not released yet has none.
    QHash<int, ulong> lastRelease;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QObject>

class QKeyEvent;

/// Swallows the auto-repeated presses of Return and Enter anywhere in the application, except
/// in a text box, where a held Return types one line after another. Held down on the failure
/// message, Return would otherwise close the box and press the default button again with each
/// repeat, starting one upload after another: one press of the key is one attempt.
class RepeatedReturnFilter : public QObject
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

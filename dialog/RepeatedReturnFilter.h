#pragma once

#include <QObject>

/// Swallows the auto-repeated presses of Return and Enter that reach the widgets it watches.
/// Held down on the failure message, Return would otherwise close the box and press the
/// default button again with each repeat, starting one upload after another: one press of the
/// key is one attempt.
class RepeatedReturnFilter : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

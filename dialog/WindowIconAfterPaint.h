// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

class QWidget;

/// Gives a window its icon once the window has been painted the first time. Decoding the
/// icon's PNG cost about a tenth of the dialog's start-up; no desktop draws the icon before the
/// window itself, and Windows shows the program's icon group meanwhile.
class WindowIconAfterPaint : public QObject
{
public:
    /// Watches window, which owns this object; iconPath names the icon's image.
    WindowIconAfterPaint(QWidget *window, const QString &iconPath);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window;
    const QString iconPath;
};

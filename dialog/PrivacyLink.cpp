// SPDX-License-Identifier: MIT
#include "PrivacyLink.h"

#include <QDesktopServices>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QUrl>

PrivacyLink::PrivacyLink(const QString &url_, QWidget *parent) : QLabel(parent), url(url_)
{
    setObjectName(QStringLiteral("privacyLink"));
    setText(QStringLiteral("<a href=\"%1\">%2</a>")
                .arg(url.toHtmlEscaped(), tr("Privacy policy").toHtmlEscaped()));
    setTextInteractionFlags(Qt::LinksAccessibleByKeyboard | Qt::LinksAccessibleByMouse);
    setAccessibleName(tr("Privacy policy"));
    setAccessibleDescription(url);
    setToolTip(url);
    connect(this, &QLabel::linkActivated, this, &PrivacyLink::open);
}

void PrivacyLink::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (event->modifiers() & ~Qt::KeypadModifier)
            break;
        event->accept();
        open();
        return;
    default:
        break;
    }
    QLabel::keyPressEvent(event);
}

void PrivacyLink::focusInEvent(QFocusEvent *event)
{
    QLabel::focusInEvent(event);
    // With no link focused yet, the label's own step moves onto its one link.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        QLabel::focusNextPrevChild(event->reason() == Qt::TabFocusReason);
}

bool PrivacyLink::focusNextPrevChild(bool next)
{
    return QWidget::focusNextPrevChild(next);
}

void PrivacyLink::open() const
{
    QDesktopServices::openUrl(QUrl(url));
}

// SPDX-License-Identifier: MIT
#include "MessageBoxCloser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>

MessageBoxCloser::MessageBoxCloser(int deadlineMilliseconds) : deadline_(deadlineMilliseconds)
{
    connect(&timer_, &QTimer::timeout, this, &MessageBoxCloser::poll);
    timer_.start(20);
    clock_.start();
}

void MessageBoxCloser::poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box)
        return;
    ++boxes_;
    if (!seen_ && !clock_.hasExpired(deadline_)) {
        seen_ = Seen{box->icon(),
                     box->windowTitle(),
                     box->text(),
                     box->defaultButton() == box->button(QMessageBox::Ok),
                     QApplication::overrideCursor() == nullptr,
                     (box->textInteractionFlags() & Qt::TextSelectableByMouse) != 0};
    }
    if (QAbstractButton *button = box->defaultButton())
        button->click();
    else
        box->reject();
}

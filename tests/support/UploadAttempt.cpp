// SPDX-License-Identifier: MIT
#include "UploadAttempt.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

namespace {

QAbstractButton *uploadButton(QWidget *dialog)
{
    auto *button = dialog->findChild<QAbstractButton *>(QStringLiteral("uploadButton"));
    if (!button)
        qFatal("the dialog has no Upload button");
    return button;
}

// The dialog's upload worker, which only a build with the progress display has.
QObject *uploadWorker(QWidget *dialog)
{
    for (QObject *candidate : dialog->findChildren<QObject *>()) {
        if (candidate->inherits("BackgroundUpload"))
            return candidate;
    }
    return nullptr;
}

} // namespace

bool pressUploadAndWait(QWidget *dialog, const std::function<void()> &press, int milliseconds)
{
    QObject *worker = uploadWorker(dialog);
    bool pressed = false;
    const QMetaObject::Connection watch = QObject::connect(
        uploadButton(dialog), &QAbstractButton::clicked, [&pressed] { pressed = true; });
    // Connected after the dialog's own slot, so the loop ends once the outcome has been shown.
    // The worker's notice comes through the event loop, which press does not run.
    QEventLoop loop;
    if (worker && !QObject::connect(worker, SIGNAL(finished()), &loop, SLOT(quit())))
        qFatal("the upload worker has no finished() signal");
    press();
    QObject::disconnect(watch);
    if (!worker || !pressed)
        return true;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(milliseconds);
    loop.exec();
    return deadline.isActive();
}

bool clickUploadAndWait(QWidget *dialog, int milliseconds)
{
    QAbstractButton *button = uploadButton(dialog);
    return pressUploadAndWait(
        dialog, [button] { button->click(); }, milliseconds);
}

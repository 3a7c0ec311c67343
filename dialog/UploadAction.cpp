// SPDX-License-Identifier: MIT
#include "ZCrashReporter.h"

#include "BackgroundUpload.h"
#include "BuildSettings.h"
#include "CollectorForm.h"
#include "DialogLanguage.h"
#include "QueuedInput.h"
#include "ReportIdReader.h"
#include "ReportPath.h"
#include "ReportSidecar.h"
#include "WaitCursor.h"
#include "ui_ZCrashReporter.h"

#include <PendingStore.h>
#include <Submission.h>

#include <QApplication>
#include <QEvent>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSizePolicy>
#include <QTimer>

#include <cstdio>

namespace {

// The reply of a collector that names the stored report shows that id, selectable so that the
// user can copy it into a mail to support; any other reply is shown as it came.
void showReply(QWidget *parent, const std::u16string &reply)
{
    const QString id = reportIdInReply(builtInCollectorForm(), reply);
    if (!id.isEmpty()) {
        std::fprintf(stderr, "crashreporter: report id: %s\n", id.toUtf8().constData());
        std::fflush(stderr);
    }
    QMessageBox box(QMessageBox::Information, ZCrashReporter::tr("Report upload"),
                    id.isEmpty() ? QString::fromStdU16String(reply)
                                 : ZCrashReporter::tr("Thank you. Your report's id is: %1").arg(id),
                    QMessageBox::Ok, parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

// How often the progress display is brought up to date while an upload runs.
constexpr int progressIntervalMilliseconds = 100;
// The display's scale: the share of the body sent, in thousandths.
constexpr int progressSteps = 1000;

} // namespace

void ZCrashReporter::on_uploadButton_clicked()
{
    // Upload is disabled while an attempt runs; a click that reaches the slot all the same
    // starts nothing.
    if (backgroundUpload && backgroundUpload->isRunning())
        return;
    ReportForm form = currentReportForm();
    // The store keeps the form's own fields; the sidecar goes with the report and is read
    // again whenever it is sent.
    pendingHandOver.noteForm(form.textFields, form.fileFields);
    addHostsSidecar(form);
    FormMap &textFields = form.textFields;
    FormMap &fileFields = form.fileFields;

    if (CRASHREPORTER_UPLOAD_PROGRESS) {
        startBackgroundUpload(std::move(textFields), std::move(fileFields));
        return;
    }
    UploadOutcome outcome;
    {
        // Fixed by design: the window waits for the exchange (docs/design-choices.md).
        const WaitCursor busy;
        outcome = dispatchReport(uploadTarget, uploadTarget.transfer, textFields, fileFields);
        // What was typed or clicked at the frozen window meanwhile was meant for it, not for
        // the box that comes now.
        discardQueuedInput();
    }
    showOutcome(outcome);
}

ReportForm ZCrashReporter::currentReportForm() const
{
    return reportForm(builtInCollectorForm(),
                      {productName, productVersion, operatingSystem, ui->lineEditEmail->text(),
                       ui->descriptionTextEdit->document()->toPlainText(),
                       reportFilePath(dumpDirectory, dumpName)});
}

void ZCrashReporter::addHostsSidecar(ReportForm &form) const
{
    addSidecar(builtInCollectorForm(), reportSidecarPath(dumpDirectory, dumpName), dumpDirectory,
               CRASHREPORTER_MAX_ATTACHMENT_BYTES, form, sayOnStandardError);
}

void ZCrashReporter::showOutcome(const UploadOutcome &outcome)
{
    triedAndUnsent = outcome.result != DispatchResult::Sent;
    pendingHandOver.noteOutcome(outcome.failure);
    if (outcome.result == DispatchResult::Sent) {
        if (!closing)
            showReply(this, outcome.reply);
        ui->uploadButton->setEnabled(false);
        return;
    }
    // The user is told one thing whatever went wrong, mailing the report being what they can
    // do about it; the maker finds the reason on standard error.
    // Fixed by design: one warning for every failure (docs/design-choices.md).
    std::fprintf(stderr, "crashreporter: upload failed (%s): %s\n",
                 failureKindName(outcome.failure.kind), describeFailure(outcome.failure).c_str());
    std::fflush(stderr);
    // A cancel was the user's own choice, and a closing dialog has nobody left to tell.
    if (closing || outcome.failure.kind == FailureKind::Cancelled)
        return;
    QMessageBox::warning(this, tr("Report upload"),
                         tr("The server seems to be down. Please send the report to " //
                            CRASHREPORTER_SUPPORT_EMAIL "."),
                         QMessageBox::Ok, QMessageBox::Ok);
}

void ZCrashReporter::addUploadProgress()
{
    backgroundUpload = new BackgroundUpload(this);
    connect(backgroundUpload, &BackgroundUpload::finished, this,
            &ZCrashReporter::backgroundUploadFinished);

    uploadProgress = new QProgressBar(this);
    uploadProgress->setObjectName(QStringLiteral("uploadProgress"));
    uploadProgress->setRange(0, progressSteps);
    progressLocale = dialogLocale(language);
    uploadProgress->hide();

    // Return must not reach it: held down or pressed again it would end the attempt that the
    // same key began.
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    cancelButton->hide();
    cancelButton->installEventFilter(this);
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        const qint64 early = QApplication::doubleClickInterval() - uploadStarted.elapsed();
        if (early <= 0) {
            cancelBackgroundUpload();
            return;
        }
        // The second click of a double click on Upload lands here: one attempt, not cancelled.
        if (doubleClickOnCancel)
            return;
        // Any other press this early is meant: it is taken once the time is over, for this
        // attempt only, not for one started after this one ended.
        QTimer::singleShot(static_cast<int>(early), cancelButton,
                           [this, attempt = uploadStarted.msecsSinceReference()] {
                               if (backgroundUpload->isRunning() &&
                                   uploadStarted.msecsSinceReference() == attempt)
                                   cancelBackgroundUpload();
                           });
    });

    const int at = ui->horizontalLayout->indexOf(ui->uploadButton);
    ui->horizontalLayout->insertWidget(at + 1, cancelButton);
    ui->horizontalLayout->insertWidget(at + 2, uploadProgress, 1);
    // Created after the form, Cancel would come last in the Tab order, after Close; it takes
    // Upload's place there as it does on the screen.
    QWidget::setTabOrder(ui->uploadButton, cancelButton);
    QWidget::setTabOrder(cancelButton, ui->pushButtonClose);
    // Their room is kept from the start: shown later, they would widen a window that the
    // buttons' row was the widest part of, and it would stay so.
    for (QWidget *const keptRoom :
         {static_cast<QWidget *>(cancelButton), static_cast<QWidget *>(uploadProgress)}) {
        QSizePolicy policy = keptRoom->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        keptRoom->setSizePolicy(policy);
    }

    progressTimer = new QTimer(this);
    progressTimer->setInterval(progressIntervalMilliseconds);
    connect(progressTimer, &QTimer::timeout, this, &ZCrashReporter::showUploadProgress);
}

bool ZCrashReporter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cancelButton && event->type() == QEvent::MouseButtonDblClick)
        doubleClickOnCancel = true;
    return QDialog::eventFilter(watched, event);
}

void ZCrashReporter::cancelBackgroundUpload()
{
    // Disabled with the focus, Cancel would hand it on to Close, where the next Space would
    // end the dialog; it waits nowhere until the attempt has ended and Upload takes it.
    if (focusWidget() == cancelButton)
        cancelButton->clearFocus();
    cancelButton->setEnabled(false);
    backgroundUpload->cancel();
}

void ZCrashReporter::setFormEditable(bool editable)
{
    ui->lineEditEmail->setReadOnly(!editable);
    ui->descriptionTextEdit->setReadOnly(!editable);
}

void ZCrashReporter::startBackgroundUpload(FormMap textFields, FormMap fileFields)
{
    // The worker holds copies of all it uses: the dialog may be going while it ends.
    backgroundUpload->start([target = uploadTarget, textFields = std::move(textFields),
                             fileFields = std::move(fileFields)](UploadProgress &progress) {
        TransferOptions transfer = target.transfer;
        transfer.progress = &progress;
        return dispatchReport(target, transfer, textFields, fileFields);
    });
    uploadStarted.start();
    doubleClickOnCancel = false;
    // The attempt sends what the boxes held when it began; what is typed now would be lost.
    setFormEditable(false);
    cancelButton->setEnabled(true);
    cancelButton->show();
    // Hidden alone, Upload would keep the focus of a window that is not the active one (no
    // window manager, focus under the pointer), and Space would press it again.
    ui->uploadButton->setEnabled(false);
    ui->uploadButton->hide();
    // The window's focus widget, whether or not the window is active: the keys go there. Qt
    // moves the focus of an active window from the hidden Upload on to Close, where the next
    // Space would end the dialog and the report with it.
    QWidget *const focus = focusWidget();
    if (!focus || focus == ui->uploadButton || focus == ui->pushButtonClose)
        cancelButton->setFocus();
    showUploadProgress();
    uploadProgress->show();
    progressTimer->start();
}

void ZCrashReporter::showUploadProgress()
{
    const UploadProgress &progress = backgroundUpload->progress();
    const std::uint64_t total = progress.bodyBytes;
    const std::uint64_t sent = qMin<std::uint64_t>(progress.sentBytes, total);
    if (total == 0) {
        // The body is being made: no size to measure against yet.
        uploadProgress->setFormat(QString());
        uploadProgress->setValue(0);
        return;
    }
    uploadProgress->setValue(static_cast<int>(sent * progressSteps / total));
    uploadProgress->setFormat(
        sent < total ? tr("%1 of %2 sent")
                           .arg(progressLocale.formattedDataSize(static_cast<qint64>(sent)),
                                progressLocale.formattedDataSize(static_cast<qint64>(total)))
                     : tr("Waiting for the server"));
}

void ZCrashReporter::backgroundUploadFinished()
{
    progressTimer->stop();
    setFormEditable(true);
    ui->uploadButton->setEnabled(true);
    ui->uploadButton->show();
    QWidget *const focus = focusWidget();
    if (!focus || focus == cancelButton)
        ui->uploadButton->setFocus();
    cancelButton->hide();
    const UploadOutcome &outcome = backgroundUpload->outcome();
    const UploadProgress &progress = backgroundUpload->progress();
    // The server may have stored a body that went out whole before the cancel; the user is
    // told so, since a report kept for later would then reach it twice.
    if (outcome.failure.kind == FailureKind::Cancelled && progress.bodyBytes > 0 &&
        progress.sentBytes >= progress.bodyBytes)
        uploadProgress->setFormat(tr("Cancelled; the report may already have arrived"));
    else
        uploadProgress->hide();
    showOutcome(outcome);
}

void ZCrashReporter::cancelUploadForClose()
{
    if (!backgroundUpload || !backgroundUpload->isRunning())
        return;
    closing = true;
    backgroundUpload->cancelAndWait();
    closing = false;
}

void ZCrashReporter::done(int result)
{
    cancelUploadForClose();
    QDialog::done(result);
}

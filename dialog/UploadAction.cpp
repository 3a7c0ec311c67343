// SPDX-License-Identifier: MIT
#include "ZCrashReporter.h"

#include "BackgroundUpload.h"
#include "BuildSettings.h"
#include "ReportPath.h"
#include "ui_ZCrashReporter.h"

#include <Submission.h>

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

// The encoder writes a value up to its first NUL unit; cutting here keeps the form honest
// about what is sent.
std::u16string formText(const QString &text)
{
    std::u16string units = text.toStdU16String();
    const auto end = units.find(u'\0');
    if (end != std::u16string::npos)
        units.resize(end);
    return units;
}

// The upload blocks the event loop, so the wait cursor is the only sign that the program is
// working; it must go away on every path out, or the reply box would show a busy cursor.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// A new dispatcher each press reads the tally again, so a second attempt counts on top of
// whatever another reporter process wrote in between.
UploadOutcome dispatchReport(const UploadTarget &target, const TransferOptions &transfer,
                             const FormMap &textFields, const FormMap &fileFields)
{
    ReportDispatcher dispatcher(target.checkpointPath, currentUtcDayNumber, transfer);
    UploadOutcome outcome;
    outcome.result = dispatcher.dispatch(target.reportUrl, textFields, fileFields, &outcome.reply,
                                         &outcome.failure);
    return outcome;
}

// How often the progress display is brought up to date while an upload runs.
constexpr int progressIntervalMilliseconds = 100;
// The display's scale: the share of the body sent, in thousandths.
constexpr int progressSteps = 1000;

} // namespace

void ZCrashReporter::on_uploadButton_clicked()
{
    const QString reportPath = reportFilePath(dumpDirectory, dumpName);
    const QString comments = ui->lineEditEmail->text() + QLatin1Char('\n') +
                             ui->descriptionTextEdit->document()->toPlainText();

    FormMap textFields;
    textFields[u"prod"] = formText(productName);
    textFields[u"ver"] = formText(productVersion);
    textFields[u"os"] = formText(operatingSystem);
    textFields[u"comments_"] = formText(comments);
    FormMap fileFields{{u"upload_file_minidump", formText(reportPath)}};
    pendingHandOver.noteForm(textFields, fileFields);

    if (CRASHREPORTER_UPLOAD_PROGRESS) {
        startBackgroundUpload(std::move(textFields), std::move(fileFields));
        return;
    }
    UploadOutcome outcome;
    {
        // Fixed by design: the window waits for the exchange (docs/design-choices.md).
        const WaitCursor busy;
        outcome = dispatchReport(uploadTarget, uploadTarget.transfer, textFields, fileFields);
    }
    showOutcome(outcome);
}

void ZCrashReporter::showOutcome(const UploadOutcome &outcome)
{
    triedAndUnsent = outcome.result != DispatchResult::Sent;
    pendingHandOver.noteOutcome(outcome.failure);
    if (outcome.result == DispatchResult::Sent) {
        if (!closing)
            QMessageBox::information(this, tr("Report upload"),
                                     QString::fromStdU16String(outcome.reply), QMessageBox::Ok,
                                     QMessageBox::Ok);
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
    uploadProgress->hide();

    // Return must not reach it: held down or pressed again it would end the attempt that the
    // same key began.
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    cancelButton->hide();
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        // The second click of a double click on Upload lands here: one attempt, not cancelled.
        if (uploadStarted.elapsed() < QApplication::doubleClickInterval())
            return;
        cancelButton->setEnabled(false);
        backgroundUpload->cancel();
    });

    const int at = ui->horizontalLayout->indexOf(ui->uploadButton);
    ui->horizontalLayout->insertWidget(at + 1, cancelButton);
    ui->horizontalLayout->insertWidget(at + 2, uploadProgress, 1);

    progressTimer = new QTimer(this);
    progressTimer->setInterval(progressIntervalMilliseconds);
    connect(progressTimer, &QTimer::timeout, this, &ZCrashReporter::showUploadProgress);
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
    const bool hadFocus = ui->uploadButton->hasFocus();
    ui->uploadButton->hide();
    cancelButton->setEnabled(true);
    cancelButton->show();
    if (hadFocus)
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
    const QLocale locale;
    uploadProgress->setFormat(sent < total
                                  ? tr("%1 of %2 sent")
                                        .arg(locale.formattedDataSize(static_cast<qint64>(sent)),
                                             locale.formattedDataSize(static_cast<qint64>(total)))
                                  : tr("Waiting for the server"));
}

void ZCrashReporter::backgroundUploadFinished()
{
    progressTimer->stop();
    const bool cancelHadFocus = cancelButton->hasFocus();
    uploadProgress->hide();
    cancelButton->hide();
    ui->uploadButton->show();
    if (cancelHadFocus)
        ui->uploadButton->setFocus();
    showOutcome(backgroundUpload->outcome());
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

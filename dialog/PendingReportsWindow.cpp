// SPDX-License-Identifier: MIT
#include "PendingReportsWindow.h"

#include "BackgroundUpload.h"
#include "BuildSettings.h"
#include "CollectorForm.h"
#include "DialogLanguage.h"
#include "PendingSend.h"
#include "WaitCursor.h"
#include "WindowIconAfterPaint.h"

#include <AutoSendConsent.h>
#include <FormUpload.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// How often the progress display is brought up to date while a report goes out.
constexpr int progressIntervalMilliseconds = 100;
constexpr int progressSteps = 1000;

QString recordField(const PendingRecord &record, const char16_t *name)
{
    if (!name)
        return {};
    const std::string key = FormUpload::toUtf8Bytes(name);
    for (const auto &[field, value] : record.textFields)
        if (field == key)
            return QString::fromStdString(value);
    return {};
}

// The user's description: a collector without an e-mail field has the address in front of it,
// on a line of its own.
QString descriptionFirstLine(const PendingRecord &record)
{
    const CollectorForm &collector = builtInCollectorForm();
    QString description = recordField(record, collector.description);
    if (!collector.email)
        description = description.section(QLatin1Char('\n'), 1);
    return description.section(QLatin1Char('\n'), 0, 0).trimmed();
}

} // namespace

PendingReportsWindow::PendingReportsWindow(PendingStore &store_,
                                           std::vector<PendingReport> reports_,
                                           const QString &language,
                                           const UploadTarget &uploadTarget_)
    : QDialog(nullptr), store(store_), reports(std::move(reports_)), settled(reports.size(), false),
      uploadTarget(uploadTarget_), locale(dialogLocale(language))
{
    // The crash dialog's title and icon: the user knows the program by them. The title is
    // translated as the form's is, in the catalogues' "Dialog" context.
    setWindowTitle(QCoreApplication::translate("Dialog", CRASHREPORTER_WINDOW_TITLE));
    new WindowIconAfterPaint(this, QStringLiteral(":/window-icon.png"));
    auto *const layout = new QVBoxLayout(this);

    introduction = new QLabel(
        tr("These crash reports could not be sent when they were made. Send them now?"), this);
    introduction->setObjectName(QStringLiteral("introduction"));
    introduction->setWordWrap(true);
    layout->addWidget(introduction);

    list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("reportList"));
    list->setAccessibleName(tr("Pending crash reports"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels(
        {tr("When"), tr("Product"), tr("Size"), tr("Description"), tr("Not before"), tr("Status")});
    for (const PendingReport &report : reports)
        addRow(report);
    list->setCurrentItem(list->topLevelItem(0));
    for (int column = 0; column < list->columnCount(); ++column)
        list->resizeColumnToContents(column);
    introduction->setBuddy(list);
    layout->addWidget(list, 1);

    if (CRASHREPORTER_OFFER_AUTO_SEND) {
        alwaysSend = new QCheckBox(tr("Always send pending reports without asking"), this);
        alwaysSend->setObjectName(QStringLiteral("alwaysSend"));
        alwaysSend->setAccessibleName(alwaysSend->text());
        layout->addWidget(alwaysSend);
    }

    auto *const buttons = new QHBoxLayout;
    // In reading order, which is the Tab order: the one that loses reports stands apart.
    deleteButton = new QPushButton(tr("Delete"), this);
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    deleteButton->setAccessibleName(tr("Delete the selected report"));
    deleteButton->setAutoDefault(false);
    buttons->addWidget(deleteButton);
    if (CRASHREPORTER_UPLOAD_PROGRESS) {
        progress = new QProgressBar(this);
        progress->setObjectName(QStringLiteral("uploadProgress"));
        progress->setRange(0, progressSteps);
        // Its room is kept from the start, so the window keeps its size when it shows.
        QSizePolicy policy = progress->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        progress->setSizePolicy(policy);
        progress->hide();
        buttons->addWidget(progress, 1);
        backgroundUpload = new BackgroundUpload(this);
        connect(backgroundUpload, &BackgroundUpload::finished, this,
                [this] { attemptFinished(backgroundUpload->outcome()); });
        progressTimer = new QTimer(this);
        progressTimer->setInterval(progressIntervalMilliseconds);
        connect(progressTimer, &QTimer::timeout, this, &PendingReportsWindow::showProgress);
    } else {
        buttons->addStretch(1);
    }
    sendButton = new QPushButton(tr("Send"), this);
    sendButton->setObjectName(QStringLiteral("sendButton"));
    sendButton->setAccessibleName(tr("Send the pending reports"));
    sendButton->setDefault(true);
    buttons->addWidget(sendButton);
    notNowButton = new QPushButton(tr("Not now"), this);
    notNowButton->setObjectName(QStringLiteral("notNowButton"));
    notNowButton->setAccessibleName(tr("Not now: keep the reports for later"));
    notNowButton->setAutoDefault(false);
    buttons->addWidget(notNowButton);
    layout->addLayout(buttons);

    connect(sendButton, &QPushButton::clicked, this, &PendingReportsWindow::sendReports);
    connect(notNowButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(deleteButton, &QPushButton::clicked, this, &PendingReportsWindow::deleteCurrent);
    list->setFocus(Qt::OtherFocusReason);

    // Wide enough for the list's columns, within what the screen offers.
    const int listWidth = list->header()->length() + 2 * list->frameWidth();
    int startWidth = qMax(minimumSizeHint().width(), listWidth + layout->contentsMargins().left() +
                                                         layout->contentsMargins().right());
    if (const QScreen *shownOn = screen())
        startWidth =
            qMin(startWidth, qMax(minimumSizeHint().width(), shownOn->availableGeometry().width()));
    resize(startWidth, qMax(sizeHint().height(), minimumSizeHint().height()));
}

PendingReportsWindow::~PendingReportsWindow() = default;

QString PendingReportsWindow::timeText(std::int64_t utcSeconds) const
{
    return locale.toString(QDateTime::fromSecsSinceEpoch(utcSeconds).toLocalTime(),
                           QLocale::ShortFormat);
}

void PendingReportsWindow::addRow(const PendingReport &report)
{
    const PendingRecord &record = report.record;
    const CollectorForm &collector = builtInCollectorForm();
    auto *const item = new QTreeWidgetItem(list);
    item->setText(WhenColumn, timeText(record.firstAttempt));
    item->setText(ProductColumn, recordField(record, collector.product) + QLatin1Char(' ') +
                                     recordField(record, collector.version));
    item->setText(SizeColumn, locale.formattedDataSize(static_cast<qint64>(report.dumpBytes)));
    item->setText(DescriptionColumn, descriptionFirstLine(record));
    if (record.notBefore > 0)
        item->setText(NotBeforeColumn, timeText(record.notBefore));
}

void PendingReportsWindow::setStatus(std::size_t index, const QString &status)
{
    list->topLevelItem(static_cast<int>(index))->setText(StatusColumn, status);
    list->resizeColumnToContents(StatusColumn);
}

void PendingReportsWindow::sendReports()
{
    if (alwaysSend && alwaysSend->isChecked()) {
        std::string why;
        if (!AutoSendConsent(store.folder()).give(why))
            sayOnStandardError("the choice to send pending reports without asking cannot be "
                               "kept (" +
                               why + ")");
    }
    // One run, one attempt each: what does not go now waits for a later run.
    sendButton->setEnabled(false);
    deleteButton->setEnabled(false);
    if (alwaysSend)
        alwaysSend->setEnabled(false);
    const std::int64_t now = currentUtcSeconds();
    for (std::size_t i = 0; i < reports.size(); ++i) {
        if (!settled[i] && !isDue(reports[i], now)) {
            settled[i] = true;
            setStatus(i, tr("Not sent: not before %1").arg(timeText(reports[i].record.notBefore)));
        }
    }
    sending = 0;
    sendNext();
}

void PendingReportsWindow::sendNext()
{
    while (sending < reports.size() && settled[sending])
        ++sending;
    if (sending == reports.size()) {
        if (progress)
            progress->hide();
        notNowButton->setText(tr("Close"));
        notNowButton->setAccessibleName(tr("Close"));
        notNowButton->setFocus(Qt::OtherFocusReason);
        return;
    }
    setStatus(sending, tr("Sending…"));
    list->setCurrentItem(list->topLevelItem(static_cast<int>(sending)));
    const PendingForm form = pendingForm(store, reports[sending]);
    if (!backgroundUpload) {
        UploadOutcome outcome;
        {
            const WaitCursor busy;
            outcome = dispatchReport(uploadTarget, uploadTarget.transfer, form.textFields,
                                     form.fileFields, form.fileNames);
        }
        attemptFinished(outcome);
        return;
    }
    backgroundUpload->start([target = uploadTarget, form](UploadProgress &upload) {
        TransferOptions transfer = target.transfer;
        transfer.progress = &upload;
        return dispatchReport(target, transfer, form.textFields, form.fileFields, form.fileNames);
    });
    showProgress();
    progress->show();
    progressTimer->start();
}

void PendingReportsWindow::showProgress()
{
    const UploadProgress &upload = backgroundUpload->progress();
    const std::uint64_t total = upload.bodyBytes;
    const std::uint64_t sent = qMin<std::uint64_t>(upload.sentBytes, total);
    progress->setValue(total == 0 ? 0 : static_cast<int>(sent * progressSteps / total));
}

void PendingReportsWindow::attemptFinished(const UploadOutcome &outcome)
{
    if (progressTimer)
        progressTimer->stop();
    PendingReport &report = reports[sending];
    const AttemptVerdict verdict = store.settleAttempt(report, outcome.failure);
    sayOnStandardError(attemptLine(report, verdict));
    settled[sending] = true;
    switch (verdict) {
    case AttemptVerdict::Sent:
        setStatus(sending, tr("Sent"));
        break;
    case AttemptVerdict::Retry:
        setStatus(sending, report.record.notBefore > 0
                               ? tr("Not sent; kept for later, not before %1")
                                     .arg(timeText(report.record.notBefore))
                               : tr("Not sent; kept for later"));
        break;
    case AttemptVerdict::Refused:
        setStatus(sending, tr("Refused by the server; removed"));
        break;
    case AttemptVerdict::Exhausted:
        setStatus(sending, tr("Not sent after %1 attempts; removed").arg(report.record.attempts));
        break;
    }
    sendNext();
}

void PendingReportsWindow::deleteCurrent()
{
    const int row = list->indexOfTopLevelItem(list->currentItem());
    if (row < 0 || settled[static_cast<std::size_t>(row)])
        return;
    const auto index = static_cast<std::size_t>(row);
    if (!store.remove(reports[index].id)) {
        setStatus(index, tr("Could not be deleted"));
        return;
    }
    settled[index] = true;
    setStatus(index, tr("Deleted"));
    if (std::find(settled.begin(), settled.end(), false) == settled.end()) {
        sendButton->setEnabled(false);
        deleteButton->setEnabled(false);
        notNowButton->setText(tr("Close"));
    }
}

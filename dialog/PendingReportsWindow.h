// SPDX-License-Identifier: MIT
#pragma once

#include "UploadTarget.h"

#include <PendingStore.h>

#include <QDialog>
#include <QLocale>
#include <QString>

#include <cstddef>
#include <vector>

class BackgroundUpload;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
struct UploadOutcome;

/// The window of `--send-pending`: lists the reports of the pending store (when, product and
/// version, size, the description's first line, the not-before time where there is one) and
/// offers Send (the default button), Not now and Delete. Send tries each report whose
/// not-before time has come once, one after another, each with the product identity and the
/// user's words of its own record, and the list says what became of each. A build with
/// CRASHREPORTER_UPLOAD_PROGRESS shows how far each has gone; one with
/// CRASHREPORTER_OFFER_AUTO_SEND offers to send without asking from then on.
class PendingReportsWindow : public QDialog
{
    Q_OBJECT

public:
    /// The columns of the list, in their order.
    enum Column
    {
        WhenColumn,
        ProductColumn,
        SizeColumn,
        DescriptionColumn,
        NotBeforeColumn,
        StatusColumn,
    };

    /// Lists reports, which store holds. Sending goes to uploadTarget, the built-in server
    /// unless a test says otherwise; language gives the numbers and times their form.
    PendingReportsWindow(PendingStore &store, std::vector<PendingReport> reports,
                         const QString &language,
                         const UploadTarget &uploadTarget = UploadTarget::builtIn());
    ~PendingReportsWindow() override;

private:
    void addRow(const PendingReport &report);
    void sendReports();
    /// Sends the next report due, or ends the run when none is left.
    void sendNext();
    void attemptFinished(const UploadOutcome &outcome);
    void deleteCurrent();
    void setStatus(std::size_t index, const QString &status);
    void showProgress();
    QString timeText(std::int64_t utcSeconds) const;

    PendingStore &store;
    std::vector<PendingReport> reports; // row i shows reports[i]
    std::vector<bool> settled;          // its attempt is over, or it was deleted
    const UploadTarget uploadTarget;
    const QLocale locale;
    std::size_t sending = 0; // the report of the running attempt
    QLabel *introduction;
    QTreeWidget *list;
    QCheckBox *alwaysSend = nullptr; // with CRASHREPORTER_OFFER_AUTO_SEND
    QPushButton *deleteButton;
    QPushButton *sendButton;
    QPushButton *notNowButton;
    // With CRASHREPORTER_UPLOAD_PROGRESS.
    BackgroundUpload *backgroundUpload = nullptr;
    QProgressBar *progress = nullptr;
    class QTimer *progressTimer = nullptr;
};

// SPDX-License-Identifier: MIT
#pragma once

#include "CollectorForm.h"
#include "PendingHandOver.h"
#include "UploadTarget.h"

#include <FormMap.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QLocale>
#include <QString>

class BackgroundUpload;
class QProgressBar;
class QPushButton;
class QTimer;
class Ui_Dialog;
struct UploadOutcome;

/// The crash dialog: names the crashed product, shows the report file, takes the user's e-mail
/// address and description, and offers Upload and Close. It deletes the report file when it is
/// destroyed, whether or not the report was uploaded; a build with
/// CRASHREPORTER_KEEP_UNSENT_REPORTS keeps a report whose uploads were tried and all failed.
/// A build with CRASHREPORTER_UPLOAD_PROGRESS uploads on a thread of its own, showing the
/// progress and offering Cancel; closing the dialog then cancels a running upload first.
/// CRASHREPORTER_SHOW_DETAILS adds "Details…", a window showing what Upload would send, and
/// CRASHREPORTER_PRIVACY_URL a link to the maker's privacy policy.
class ZCrashReporter : public QDialog
{
    Q_OBJECT

public:
    /// Builds the form and fills it from the command-line values. When uploadsAllowed is false
    /// the Upload button and both line edits are disabled. The dialog is a top-level window.
    /// Upload sends the report to uploadTarget, the built-in server unless a test says otherwise.
    ZCrashReporter(const QString &productName, const QString &productVersion,
                   const QString &operatingSystem, const QString &language,
                   const QString &dumpDirectory, const QString &dumpName,
                   const QString &description, bool uploadsAllowed,
                   const UploadTarget &uploadTarget = UploadTarget::builtIn());
    /// Removes dumpName + ".dmp" and its sidecar dumpName + ".extra" from dumpDirectory (the
    /// working directory when it is empty); a file that cannot be removed is left alone
    /// without a message. The sidecar is kept or moved wherever the report is. A build with
    /// CRASHREPORTER_PENDING_REPORTS first moves a report whose last attempt did not send into
    /// the pending store (PendingHandOver). When the build keeps unsent reports and every
    /// upload tried failed, the file stays and one line on standard error names its path.
    ~ZCrashReporter() override;

public slots:
    /// Cancels a running upload and waits for it before the dialog closes.
    void done(int result) override;

private slots:
    void on_uploadButton_clicked();
    void on_pushButtonClose_clicked();

private:
    /// The form's own fields as Upload sends them, from what the boxes hold now.
    ReportForm currentReportForm() const;
    /// Adds what the host's sidecar beside the report holds to form (ReportSidecar.h).
    void addHostsSidecar(ReportForm &form) const;
    /// The Details button of a build with CRASHREPORTER_SHOW_DETAILS.
    void addDetailsButton();
    void showDetails();
    /// The privacy policy's link of a build with CRASHREPORTER_PRIVACY_URL.
    void addPrivacyLink();
    /// The progress display and Cancel of a build with CRASHREPORTER_UPLOAD_PROGRESS.
    void addUploadProgress();
    void startBackgroundUpload(FormMap textFields, FormMap fileFields);
    /// Notes a double click on Cancel, the second half of one on Upload.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void cancelBackgroundUpload();
    /// The e-mail and description boxes take typing, or only show their text.
    void setFormEditable(bool editable);
    void showUploadProgress();
    void backgroundUploadFinished();
    void cancelUploadForClose();
    /// Tells the user the outcome of an attempt, as a box unless the dialog is closing, and
    /// the maker, on standard error, why one failed.
    void showOutcome(const UploadOutcome &outcome);

    Ui_Dialog *ui; // owned; the widgets it points to belong to the dialog
    const QString productName;
    const QString productVersion;
    const QString operatingSystem;
    const QString language;
    const QString dumpDirectory;
    const QString dumpName;
    const UploadTarget uploadTarget;
    bool triedAndUnsent = false; // an upload was tried and none went through
    // Used with CRASHREPORTER_PENDING_REPORTS only.
    PendingHandOver pendingHandOver;
    QPushButton *detailsButton = nullptr; // only with CRASHREPORTER_SHOW_DETAILS
    // Only with CRASHREPORTER_UPLOAD_PROGRESS; children of the dialog.
    BackgroundUpload *backgroundUpload = nullptr;
    QProgressBar *uploadProgress = nullptr;
    QPushButton *cancelButton = nullptr;
    QTimer *progressTimer = nullptr;
    QElapsedTimer uploadStarted;
    QLocale progressLocale;           // the dialog's language, for the numbers of the progress
    bool doubleClickOnCancel = false; // since the attempt began
    bool closing = false;             // the dialog is going: the outcome of an attempt shows no box
};

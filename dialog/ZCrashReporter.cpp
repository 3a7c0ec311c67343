// SPDX-License-Identifier: MIT
#include "ZCrashReporter.h"

#include "BuildSettings.h"
#include "HeldKeyFilter.h"
#include "PrivacyLink.h"
#include "ReadableForm.h"
#include "ReportPath.h"
#include "WindowIconAfterPaint.h"
#include "ui_ZCrashReporter.h"

#include <QApplication>
#include <QDir>
#include <QScreen>

#include <cstdio>

// The parameters carry a trailing underscore so that the members keep the names they have
// everywhere else and the body reads the members.
ZCrashReporter::ZCrashReporter(const QString &productName_, const QString &productVersion_,
                               const QString &operatingSystem_, const QString &language_,
                               const QString &dumpDirectory_, const QString &dumpName_,
                               const QString &description, bool uploadsAllowed,
                               const UploadTarget &uploadTarget_)
    : QDialog(nullptr), ui(new Ui_Dialog), productName(productName_),
      productVersion(productVersion_), operatingSystem(operatingSystem_), language(language_),
      dumpDirectory(dumpDirectory_), dumpName(dumpName_), uploadTarget(uploadTarget_)
{
    ui->setupUi(this);
    new WindowIconAfterPaint(this, QStringLiteral(":/window-icon.png"));
    ui->program->setText(productName);
    // A half-known location is not shown; the upload still uses the joined path.
    if (!dumpDirectory.isEmpty() && !dumpName.isEmpty())
        ui->lineEdit->setText(reportFilePath(dumpDirectory, dumpName));
    // Fixed by design: the format is guessed, rich text shown as such (docs/design-choices.md).
    ui->descriptionTextEdit->setText(description);
    if (!uploadsAllowed) {
        ui->uploadButton->setEnabled(false);
        ui->lineEdit->setEnabled(false);
        ui->lineEditEmail->setEnabled(false);
    }
    if (CRASHREPORTER_UPLOAD_PROGRESS)
        addUploadProgress();
    if (CRASHREPORTER_SHOW_DETAILS)
        addDetailsButton();
    if (*CRASHREPORTER_PRIVACY_URL)
        addPrivacyLink();
    // The first key a user types goes where it is wanted: into the address, or, with nothing
    // to send, to Close.
    (uploadsAllowed ? static_cast<QWidget *>(ui->lineEditEmail) : ui->pushButtonClose)
        ->setFocus(Qt::OtherFocusReason);
    keepRoomForAnAddress(*ui->lineEditEmail);
    keepHintReadable(*ui->label_5, palette());
    // Watched for the whole application: the message boxes of the upload are windows of their
    // own, and the release that tells a repeat apart may reach any widget. The filter goes
    // with the dialog.
    qApp->installEventFilter(new HeldKeyFilter(this));

    // The start size suits the small system font the form was drawn with; with larger fonts
    // the wrapped introduction needs more height, and clipping it would hide its last
    // paragraph, the one that tells the user the report holds no personal details. The height
    // is taken at the width the window will really have once shown, since the toolkit then
    // widens it to what the layout needs at least, and never beyond what the screen offers.
    const int startWidth = qMax(width(), minimumSizeHint().width());
    int startHeight = qMax(height(), heightForWidth(startWidth));
    if (const QScreen *shownOn = screen())
        startHeight = qMin(startHeight, qMax(height(), shownOn->availableGeometry().height()));
    resize(startWidth, startHeight);
}

ZCrashReporter::~ZCrashReporter()
{
    // Fixed by design: the report goes with the dialog, sent or not (docs/design-choices.md).
    // Whether the report stays depends on how its last attempt ended.
    cancelUploadForClose();
    const QString fileName = dumpName + QLatin1String(".dmp");
    // The sidecar's annotations and attachments belong to the report: they go where it goes.
    const QString sidecarName = dumpName + QLatin1String(".extra");
    QDir directory(dumpDirectory);
    if (CRASHREPORTER_PENDING_REPORTS && triedAndUnsent && directory.exists(fileName) &&
        pendingHandOver.handOver(directory.filePath(fileName), directory.filePath(sidecarName))) {
        // In the pending store now, or where it was when the store cannot take it.
    } else if (CRASHREPORTER_KEEP_UNSENT_REPORTS && triedAndUnsent && directory.exists(fileName)) {
        // The warning asked the user to mail the report; a maker who wants that to stay
        // possible keeps it, and the line tells whoever reads the log where it is.
        std::fprintf(stderr, "crashreporter: the report was not sent and stays at %s\n",
                     reportFilePath(dumpDirectory, dumpName).toLocal8Bit().constData());
        std::fflush(stderr);
    } else {
        directory.remove(fileName);
        directory.remove(sidecarName);
    }
    delete ui;
}

void ZCrashReporter::addPrivacyLink()
{
    // In the row of buttons, where the user decides to send, after the gap: a row of its own
    // would make a window that a large font already fills to the screen's height taller.
    auto *const link = new PrivacyLink(QString::fromUtf8(CRASHREPORTER_PRIVACY_URL), this);
    ui->horizontalLayout->insertWidget(ui->horizontalLayout->indexOf(ui->horizontalSpacer) + 1,
                                       link);
    // Created last, it would come after Close in the Tab order and among the children a
    // screen reader walks; it takes its place on the screen in both.
    QWidget::setTabOrder(cancelButton ? cancelButton : ui->uploadButton, link);
    link->stackUnder(detailsButton ? detailsButton : ui->pushButtonClose);
}

void ZCrashReporter::on_pushButtonClose_clicked()
{
    reject();
}

// SPDX-License-Identifier: MIT
#include "ZCrashReporter.h"

#include "BuildSettings.h"
#include "ReportPath.h"
#include "ui_ZCrashReporter.h"

#include <Submission.h>

#include <QApplication>
#include <QMessageBox>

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

} // namespace

void ZCrashReporter::on_uploadButton_clicked()
{
    const QString reportPath = reportFilePath(dumpDirectory, dumpName);
    const QString comments = ui->lineEditEmail->text() + QLatin1Char('\n') +
                             ui->descriptionTextEdit->document()->toPlainText();

    // A new dispatcher each press reads the tally again, so a second attempt counts on top of
    // whatever another reporter process wrote in between.
    ReportDispatcher dispatcher(uploadTarget.checkpointPath, currentUtcDayNumber,
                                uploadTarget.transfer);

    FormMap textFields;
    textFields[u"prod"] = formText(productName);
    textFields[u"ver"] = formText(productVersion);
    textFields[u"os"] = formText(operatingSystem);
    textFields[u"comments_"] = formText(comments);
    const FormMap fileFields{{u"upload_file_minidump", formText(reportPath)}};

    std::u16string reply;
    UploadFailure failure;
    DispatchResult result;
    {
        // Fixed by design: the window waits for the exchange (docs/design-choices.md).
        const WaitCursor busy;
        result =
            dispatcher.dispatch(uploadTarget.reportUrl, textFields, fileFields, &reply, &failure);
    }

    triedAndUnsent = result != DispatchResult::Sent;
    if (result == DispatchResult::Sent) {
        QMessageBox::information(this, tr("Report upload"), QString::fromStdU16String(reply),
                                 QMessageBox::Ok, QMessageBox::Ok);
        ui->uploadButton->setEnabled(false);
        return;
    }
    // The user is told one thing whatever went wrong, mailing the report being what they can
    // do about it; the maker finds the reason on standard error.
    // Fixed by design: one warning for every failure (docs/design-choices.md).
    std::fprintf(stderr, "crashreporter: upload failed (%s): %s\n", failureKindName(failure.kind),
                 describeFailure(failure).c_str());
    std::fflush(stderr);
    QMessageBox::warning(this, tr("Report upload"),
                         tr("The server seems to be down. Please send the report to " //
                            CRASHREPORTER_SUPPORT_EMAIL "."),
                         QMessageBox::Ok, QMessageBox::Ok);
}

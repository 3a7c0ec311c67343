// SPDX-License-Identifier: MIT
#pragma once

#include "UploadTarget.h"

#include <QDialog>
#include <QString>

class Ui_Dialog;

/// The crash dialog: names the crashed product, shows the report file, takes the user's e-mail
/// address and description, and offers Upload and Close. It deletes the report file when it is
/// destroyed, whether or not the report was uploaded; a build with
/// CRASHREPORTER_KEEP_UNSENT_REPORTS keeps a report whose uploads were tried and all failed.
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
    /// Removes dumpName + ".dmp" from dumpDirectory (the working directory when it is empty);
    /// a file that cannot be removed is left alone without a message. When the build keeps
    /// unsent reports and every upload tried failed, the file stays and one line on standard
    /// error names its path.
    ~ZCrashReporter() override;

private slots:
    void on_uploadButton_clicked();
    void on_pushButtonClose_clicked();

private:
    Ui_Dialog *ui; // owned; the widgets it points to belong to the dialog
    const QString productName;
    const QString productVersion;
    const QString operatingSystem;
    const QString language;
    const QString dumpDirectory;
    const QString dumpName;
    const UploadTarget uploadTarget;
    bool triedAndUnsent = false; // an upload was tried and none went through
};

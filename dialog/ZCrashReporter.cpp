#include "ZCrashReporter.h"

#include "ReportPath.h"
#include "ui_ZCrashReporter.h"

#include <QDir>
#include <QIcon>

ZCrashReporter::ZCrashReporter(const QString &productName, const QString &productVersion,
                               const QString &operatingSystem, const QString &language,
                               const QString &dumpDirectory, const QString &dumpName,
                               const QString &description, bool uploadsAllowed,
                               const UploadTarget &uploadTarget)
    : QDialog(nullptr), ui(new Ui_Dialog), productName(productName), productVersion(productVersion),
      operatingSystem(operatingSystem), language(language), dumpDirectory(dumpDirectory),
      dumpName(dumpName), uploadTarget(uploadTarget)
{
    ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/UI/mosaique.png")));
    ui->program->setText(productName);
    // A half-known location is not shown; the upload still uses the joined path.
    if (!dumpDirectory.isEmpty() && !dumpName.isEmpty())
        ui->lineEdit->setText(reportFilePath(dumpDirectory, dumpName));
    ui->descriptionTextEdit->setText(description);
    if (!uploadsAllowed) {
        ui->uploadButton->setEnabled(false);
        ui->lineEdit->setEnabled(false);
        ui->lineEditEmail->setEnabled(false);
    }
    // The start size suits the small system font the form was drawn with; with larger fonts
    // the wrapped introduction needs more height, and clipping it would hide its last
    // paragraph, the one that tells the user the report holds no personal details.
    const int heightForText = heightForWidth(width());
    if (heightForText > height())
        resize(width(), heightForText);
}

ZCrashReporter::~ZCrashReporter()
{
    QDir(dumpDirectory).remove(dumpName + QLatin1String(".dmp"));
    delete ui;
}

void ZCrashReporter::on_pushButtonClose_clicked()
{
    reject();
}

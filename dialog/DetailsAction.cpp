// SPDX-License-Identifier: MIT
// The Details button of a build with CRASHREPORTER_SHOW_DETAILS and the window it opens.
#include "ZCrashReporter.h"

#include "CollectorForm.h"
#include "DialogLanguage.h"
#include "ReportDetails.h"
#include "ReportPath.h"
#include "ui_ZCrashReporter.h"

#include <MinidumpSummary.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

void ZCrashReporter::addDetailsButton()
{
    // Return stays with Upload, the dialog's default button.
    detailsButton = new QPushButton(tr("Details…"), this);
    detailsButton->setObjectName(QStringLiteral("detailsButton"));
    detailsButton->setAutoDefault(false);
    connect(detailsButton, &QPushButton::clicked, this, &ZCrashReporter::showDetails);
    // Before Close, which stays the last of the row and of the Tab order.
    ui->horizontalLayout->insertWidget(ui->horizontalLayout->indexOf(ui->pushButtonClose),
                                       detailsButton);
    QWidget::setTabOrder(detailsButton, ui->pushButtonClose);
    // A screen reader walks the children in their order, the order they were made in.
    detailsButton->stackUnder(ui->pushButtonClose);
}

void ZCrashReporter::showDetails()
{
    // Read now, as the boxes hold it: what the next Upload sends.
    ReportForm form = currentReportForm();
    addHostsSidecar(form);
    const MinidumpSummary dump =
        summarizeMinidump(reportFilePath(dumpDirectory, dumpName).toUtf8().toStdString());

    auto *const window = new QDialog(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("reportDetails"));
    window->setWindowTitle(tr("Report details"));
    auto *const text = new QPlainTextEdit(window);
    text->setObjectName(QStringLiteral("detailsText"));
    text->setAccessibleName(tr("Report details"));
    text->setReadOnly(true);
    // Keyboard-selectable, so that a screen reader's caret can walk it; Tab goes on to Close.
    text->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    text->setTabChangesFocus(true);
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->setPlainText(ReportDetails::text(form, uploadTarget.transfer.sentFileName, dump,
                                           dialogLocale(language)));
    auto *const buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::reject);
    auto *const layout = new QVBoxLayout(window);
    layout->addWidget(text);
    layout->addWidget(buttons);
    // As wide as the dialog and no wider, so that it covers it where the desktop puts it.
    window->resize(width(), height());
    text->setFocus(Qt::OtherFocusReason);
    // The keys go back to Details: without a window manager nobody would hand the dialog its
    // activation back, and the next key would reach no window.
    connect(window, &QDialog::finished, this, [this] {
        activateWindow();
        detailsButton->setFocus(Qt::OtherFocusReason);
    });
    // Window-modal: Escape ends this window alone.
    window->open();
}

// SPDX-License-Identifier: MIT
// The reference for the crash dialog's start-up: a plain QDialog with the same widgets and
// layouts built in code (no form file, no icon, no resource), which also quits at its first
// paint. The difference to startup_real is what the real dialog adds on top of Qt itself.
#include "FirstPaintQuit.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const char *const introduction =
    "An unexpected error has occured during sofware execution, and we apologize for that.\n\n"
    "To help improve this software, please upload the report file or send it to "
    "crash-reports@example.com.\n"
    "Note: This email is used for crash reports only and messages sent to it will not receive "
    "a reply. For support, please use the contact page located at "
    "https://www.example.com/contact.\n\n"
    "The report only contains technical information on the running environment and software "
    "internal details. No personal details are included in it.";

/// A row of widgets side by side, added to the dialog's column.
QHBoxLayout *addRow(QVBoxLayout *column, std::initializer_list<QWidget *> widgets)
{
    auto *row = new QHBoxLayout;
    for (QWidget *widget : widgets)
        row->addWidget(widget);
    column->addLayout(row);
    return row;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Orvane crash reporter"));
    dialog.resize(487, 364);
    auto *column = new QVBoxLayout(&dialog);

    auto *program = new QLabel(QStringLiteral("Orvane Studio"), &dialog);
    QFont headingFont = program->font();
    headingFont.setPointSize(14);
    program->setFont(headingFont);
    program->setAlignment(Qt::AlignCenter);
    column->addWidget(program);
    auto *label = new QLabel(QString::fromLatin1(introduction), &dialog);
    label->setWordWrap(true);
    column->addWidget(label);
    column->addSpacing(34);

    auto *reportFile = new QLineEdit(QStringLiteral("/tmp/reports/3f2a9c1e.dmp"), &dialog);
    reportFile->setReadOnly(true);
    addRow(column, {new QLabel(QStringLiteral("Report file:"), &dialog), reportFile});
    addRow(column,
           {new QLabel(QStringLiteral("Email:"), &dialog), new QLineEdit(&dialog),
            new QLabel(QStringLiteral("(Your email is important if we need to contact you)"),
                       &dialog)});
    column->addWidget(new QLabel(
        QStringLiteral(
            "Please describe what you were doing in the software when this error occured:"),
        &dialog));
    column->addWidget(
        new QTextEdit(QStringLiteral("The program stopped while I was exporting."), &dialog));

    auto *upload = new QPushButton(QStringLiteral("Upload"), &dialog);
    upload->setDefault(true);
    QHBoxLayout *buttons =
        addRow(column, {upload, new QPushButton(QStringLiteral("Close"), &dialog)});
    buttons->insertStretch(1);

    const FirstPaintQuit quitAtFirstPaint(&dialog);
    dialog.show();
    return application.exec();
}

// SPDX-License-Identifier: MIT
#pragma once

#include "CollectorForm.h"

#include <TransferOptions.h>

#include <QCoreApplication>
#include <QLocale>
#include <QString>

struct MinidumpSummary;

/// The text of the details window: what Upload would send, field by field, and what the dump
/// says of the crash, in the dialog's language.
class ReportDetails
{
    Q_DECLARE_TR_FUNCTIONS(ReportDetails)

public:
    /// form as the upload builds it, the file part's name as sent is sentFileName's, dump the
    /// summary of the file at the form's dump path; numbers in locale's way.
    static QString text(const ReportForm &form, SentFileName sent, const MinidumpSummary &dump,
                        const QLocale &locale);
    /// The name of an exception the reader names in English, in the dialog's language; empty
    /// for a name the dialog does not know.
    static QString exceptionName(const std::string &englishName);
};

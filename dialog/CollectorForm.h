// SPDX-License-Identifier: MIT
#pragma once

#include <FormMap.h>

#include <QString>

#include <string_view>

/// How the collector a maker's server runs names the id it gives a stored report in its 200
/// reply: not at all, as the text after a prefix, or as a member of a JSON object.
enum class ReportIdForm
{
    None,
    TextPrefix,
    JsonMember,
};

/// The field names one collector reads a report under, as its public documentation gives them
/// (README.md, "Collectors", links each row to its page). A null name is a datum that
/// collector has no field for; it reads the system from the dump itself.
struct CollectorForm
{
    std::string_view name; ///< the CRASHREPORTER_COLLECTOR value
    const char16_t *product;
    const char16_t *version;
    const char16_t *operatingSystem;
    /// Null: the e-mail goes in front of the description, a line feed between, in its field.
    const char16_t *email;
    const char16_t *description;
    const char16_t *dump;
    /// Put before an attachment's file name to name its part (ReportSidecar.h).
    const char16_t *attachmentPrefix;
    ReportIdForm replyId;
    /// The prefix before the id, or the JSON member holding it.
    const char *replyIdKey;
};

/// The row named name, null when there is none.
const CollectorForm *collectorFormNamed(std::string_view name);
/// The row of this build's CRASHREPORTER_COLLECTOR.
const CollectorForm &builtInCollectorForm();

/// What the user and the program put in one report.
struct ReportTexts
{
    QString product;
    QString version;
    QString operatingSystem;
    QString email;
    QString description;
    QString dumpPath;
};

/// The form's text and file fields under the collector's names.
struct ReportForm
{
    FormMap textFields;
    FormMap fileFields;
};
ReportForm reportForm(const CollectorForm &collector, const ReportTexts &texts);

// SPDX-License-Identifier: MIT
#include "CollectorForm.h"

#include "BuildSettings.h"

#include <array>

namespace {

// One row per collector; README.md's "Collectors" table shows the same with the page each
// row follows.
constexpr std::array<CollectorForm, 5> collectorForms{{
    // The project's own receiver (collector/), the form the dialog has always sent.
    {"plain", u"prod", u"ver", u"os", nullptr, u"comments_", u"upload_file_minidump",
     u"attachment_", ReportIdForm::None, nullptr},
    // https://socorro.readthedocs.io/en/latest/spec_crashreport.html: annotations as fields,
    // the throttler refusing a ProductName it does not know, every file part a dump of its
    // own under its field's name; the reply is "CrashID=bp-<id>".
    {"socorro", u"ProductName", u"Version", nullptr, u"Email", u"Comments", u"upload_file_minidump",
     u"upload_file_", ReportIdForm::TextPrefix, "CrashID="},
    // https://docs.sentry.io/platforms/native/guides/minidumps/: event attributes as
    // sentry[...] fields, any further file part an attachment of the event; the reply is the
    // event's JSON with its "id".
    {"sentry", u"sentry[tags][product]", u"sentry[release]", u"sentry[tags][os]",
     u"sentry[user][email]", u"sentry[extra][description]", u"upload_file_minidump", u"attachment_",
     ReportIdForm::JsonMember, "id"},
    // https://docs.bugsplat.com/introduction/getting-started/integrations/cross-platform/breakpad:
    // prod and ver name the application, email and comments are fields of their own; the reply
    // is JSON with the "crashId"; further file parts are kept as the crash's attachments.
    {"bugsplat", u"prod", u"ver", nullptr, u"email", u"comments", u"upload_file_minidump",
     u"attachment_", ReportIdForm::JsonMember, "crashId"},
    // https://docs.saucelabs.com/error-reporting/platform-integrations/http-submission/:
    // user-defined attributes as form fields, files as "attachment_<name>" parts
    // (https://docs.saucelabs.com/error-reporting/project-setup/file-attachments/); the reply
    // is JSON with the object's "_rxid".
    {"backtrace", u"application", u"version", u"os", u"email", u"description",
     u"upload_file_minidump", u"attachment_", ReportIdForm::JsonMember, "_rxid"},
}};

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

} // namespace

const CollectorForm *collectorFormNamed(std::string_view name)
{
    for (const CollectorForm &form : collectorForms)
        if (form.name == name)
            return &form;
    return nullptr;
}

const CollectorForm &builtInCollectorForm()
{
    // The configure accepts only the names of the table.
    return *collectorFormNamed(CRASHREPORTER_COLLECTOR);
}

ReportForm reportForm(const CollectorForm &collector, const ReportTexts &texts)
{
    ReportForm form;
    FormMap &fields = form.textFields;
    fields[collector.product] = formText(texts.product);
    fields[collector.version] = formText(texts.version);
    if (collector.operatingSystem)
        fields[collector.operatingSystem] = formText(texts.operatingSystem);
    if (collector.email) {
        fields[collector.email] = formText(texts.email);
        fields[collector.description] = formText(texts.description);
    } else {
        fields[collector.description] =
            formText(texts.email + QLatin1Char('\n') + texts.description);
    }
    form.fileFields[collector.dump] = formText(texts.dumpPath);
    return form;
}

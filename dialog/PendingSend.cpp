// SPDX-License-Identifier: MIT
#include "PendingSend.h"

#include "BuildSettings.h"
#include "CollectorForm.h"
#include "ReportDispatch.h"
#include "ReportSidecar.h"

#include <QFileInfo>
#include <QString>

#include <UtcTime.h>
#include <Utf8Conversion.h>

PendingForm pendingForm(const PendingStore &store, const PendingReport &report)
{
    const PendingRecord &record = report.record;
    PendingForm form;
    // The record holds what PendingHandOver took from the form as UTF-8; converted back it
    // gives the same bytes on the wire.
    for (const auto &[name, value] : record.textFields)
        form.textFields[utf8ToUtf16(name)] = utf8ToUtf16(value);
    const std::u16string part = utf8ToUtf16(record.fileFieldName);
    form.fileFields[part] = utf8ToUtf16(store.dumpPath(report.id));
    form.fileNames[part] = utf8ToUtf16(record.fileName);
    // The host's annotations and attachments came along as the report's companion; relative
    // attachment paths are the dump folder's, where the report was first.
    ReportForm withSidecar{form.textFields, form.fileFields};
    const QString firstFolder = QFileInfo(QString::fromStdString(record.fileName)).absolutePath();
    addSidecar(builtInCollectorForm(), QString::fromStdString(store.companionPath(report.id)),
               firstFolder, CRASHREPORTER_MAX_ATTACHMENT_BYTES, withSidecar, sayOnStandardError);
    form.textFields = std::move(withSidecar.textFields);
    form.fileFields = std::move(withSidecar.fileFields);
    return form;
}

bool isDue(const PendingReport &report, std::int64_t now)
{
    return report.record.notBefore <= now;
}

std::string attemptLine(const PendingReport &report, AttemptVerdict verdict)
{
    const std::string what = "pending report " + report.id + " ";
    switch (verdict) {
    case AttemptVerdict::Sent:
        return what + "was sent";
    case AttemptVerdict::Retry:
        return what + "was not sent (" + report.record.lastFailure + "); it waits" +
               (report.record.notBefore ? " until " + formatUtcTime(report.record.notBefore)
                                        : std::string()) +
               " for a later run";
    case AttemptVerdict::Refused:
    case AttemptVerdict::Exhausted:
        break;
    }
    // The store said why when it let the report go.
    return what + "was not sent and left the store";
}

void sendDueReports(PendingStore &store, std::vector<PendingReport> reports,
                    const UploadTarget &target)
{
    for (PendingReport &report : reports) {
        if (!isDue(report, currentUtcSeconds())) {
            sayOnStandardError("pending report " + report.id + " waits until " +
                               formatUtcTime(report.record.notBefore));
            continue;
        }
        const PendingForm form = pendingForm(store, report);
        const UploadOutcome outcome = dispatchReport(target, target.transfer, form.textFields,
                                                     form.fileFields, form.fileNames);
        sayOnStandardError(attemptLine(report, store.settleAttempt(report, outcome.failure)));
    }
}

// SPDX-License-Identifier: MIT
#include "ReportSidecar.h"

#include <HexEscape.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>

namespace {

// Printable ASCII without the quote that would end a Content-Disposition value.
bool isFieldName(const QString &name)
{
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7F && c != QLatin1Char('"');
    });
}

bool formHas(const ReportForm &form, const std::u16string &name)
{
    return form.textFields.count(name) > 0 || form.fileFields.count(name) > 0;
}

// The file's name with every byte a collector might not take in a field name as '_'.
std::u16string attachmentPartName(const CollectorForm &collector, const QString &path)
{
    std::u16string name(collector.attachmentPrefix);
    for (const QChar c : QFileInfo(path).fileName()) {
        const char16_t unit = c.unicode();
        const bool kept = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
                          (unit >= u'0' && unit <= u'9') || unit == u'.' || unit == u'-' ||
                          unit == u'_';
        name += kept ? unit : u'_';
    }
    return name;
}

// A key as a line on standard error can show it: in quotes, control bytes as \xHH.
std::string shownKey(const QString &key)
{
    return "\"" +
           hexEscaped(key.toStdString(),
                      [](unsigned char byte) { return byte < 0x20 || byte == 0x7F; }) +
           "\"";
}

// Why the sidecar's object cannot go into the form as a whole, empty when it can.
std::string refusal(const QJsonObject &object, const ReportForm &form)
{
    for (auto member = object.begin(); member != object.end(); ++member) {
        const std::string key = shownKey(member.key());
        if (!member.value().isString())
            return "the value of " + key + " is no string";
        if (!isFieldName(member.key()))
            return key + " is no field name (printable ASCII without '\"')";
        if (member.key() != QString::fromStdU16String(sidecarAttachmentsKey) &&
            formHas(form, member.key().toStdU16String()))
            return key + " is a field the form has already";
    }
    return std::string();
}

void addAttachments(const CollectorForm &collector, const QString &list,
                    const QString &dumpDirectory, std::int64_t maxAttachmentBytes, ReportForm &form,
                    const std::function<void(const std::string &)> &say)
{
    for (QString path : list.split(QLatin1Char('\n'))) {
        if (path.endsWith(QLatin1Char('\r')))
            path.chop(1);
        if (path.isEmpty())
            continue;
        const QString resolved = QDir(dumpDirectory).filePath(path);
        const QFileInfo file(resolved);
        const std::string shown = resolved.toStdString();
        const std::u16string partName = attachmentPartName(collector, resolved);
        if (!file.isFile())
            say("the attachment " + shown + " is no file; it is left out");
        else if (file.size() > maxAttachmentBytes)
            say("the attachment " + shown + " (" + std::to_string(file.size()) +
                " bytes) is larger than the " + std::to_string(maxAttachmentBytes) +
                " bytes an attachment may have; it is left out");
        else if (formHas(form, partName))
            say("the attachment " + shown + " would be a second part " +
                QString::fromStdU16String(partName).toStdString() + "; it is left out");
        else
            form.fileFields[partName] = resolved.toStdU16String();
    }
}

} // namespace

QString reportSidecarPath(const QString &dumpDirectory, const QString &dumpName)
{
    return dumpDirectory + QLatin1Char('/') + dumpName + QLatin1String(".extra");
}

void addSidecar(const CollectorForm &collector, const QString &sidecarPath,
                const QString &dumpDirectory, std::int64_t maxAttachmentBytes, ReportForm &form,
                const std::function<void(const std::string &)> &say)
{
    QFile file(sidecarPath);
    if (!file.exists())
        return;
    const std::string ignored = "the sidecar " + sidecarPath.toStdString() + " is ignored: ";
    if (!file.open(QIODevice::ReadOnly)) {
        say(ignored + "it cannot be read (" + file.errorString().toStdString() + ")");
        return;
    }
    // One byte more than allowed is enough to tell a sidecar that is too large.
    const QByteArray bytes = file.read(sidecarMaxBytes + 1);
    if (bytes.size() > sidecarMaxBytes) {
        say(ignored + "it is larger than " + std::to_string(sidecarMaxBytes) + " bytes");
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        say(ignored + (error.error != QJsonParseError::NoError
                           ? "it is no JSON (" + error.errorString().toStdString() + " at byte " +
                                 std::to_string(error.offset) + ")"
                           : std::string("it holds no JSON object")));
        return;
    }
    const QJsonObject object = document.object();
    if (const std::string why = refusal(object, form); !why.empty()) {
        say(ignored + why);
        return;
    }
    const QString attachmentsKey = QString::fromStdU16String(sidecarAttachmentsKey);
    for (auto member = object.begin(); member != object.end(); ++member)
        if (member.key() != attachmentsKey)
            form.textFields[member.key().toStdU16String()] =
                member.value().toString().toStdU16String();
    // After the annotations, so that a file whose part would take an annotation's name is
    // the one left out.
    addAttachments(collector, object.value(attachmentsKey).toString(), dumpDirectory,
                   maxAttachmentBytes, form, say);
}

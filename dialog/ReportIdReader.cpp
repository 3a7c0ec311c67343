// SPDX-License-Identifier: MIT
#include "ReportIdReader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// "CrashID=bp-..." on the reply's first line, spaces around it aside.
QString idAfterPrefix(const QString &reply, const QString &prefix)
{
    const QString line = reply.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!line.startsWith(prefix))
        return QString();
    return line.mid(prefix.size()).trimmed();
}

// A string member as it is; a number (one collector's documented reply has "crashId": 1) in
// its decimal form when it is a whole number.
QString idInJsonMember(const QString &reply, const QString &member)
{
    const QJsonDocument document = QJsonDocument::fromJson(reply.toUtf8());
    const QJsonValue value = document.object().value(member);
    if (value.isString())
        return value.toString().trimmed();
    if (value.isDouble()) {
        const double number = value.toDouble();
        const qint64 whole = value.toVariant().toLongLong();
        if (static_cast<double>(whole) == number)
            return QString::number(whole);
    }
    return QString();
}

} // namespace

QString reportIdInReply(const CollectorForm &collector, const std::u16string &reply)
{
    const QString text = QString::fromStdU16String(reply);
    const QString key = QString::fromUtf8(collector.replyIdKey);
    switch (collector.replyId) {
    case ReportIdForm::None:
        return QString();
    case ReportIdForm::TextPrefix:
        return idAfterPrefix(text, key);
    case ReportIdForm::JsonMember:
        return idInJsonMember(text, key);
    }
    return QString();
}

// SPDX-License-Identifier: MIT
#include "DialogLanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

namespace {

// Catalogues are compiled in as ":/translations/<code>.qm".
const QString catalogueFolder = QStringLiteral(":/translations");
const QString catalogueSuffix = QStringLiteral(".qm");

QString comparable(QString code)
{
    return code.replace(QLatin1Char('-'), QLatin1Char('_')).toLower();
}

} // namespace

QString matchingCatalogue(const QString &language, const QStringList &available)
{
    // A language, then an optional region or script, further subtags, and a POSIX locale's
    // codeset and modifier; hosts pass both BCP 47 tags and locale names.
    static const QRegularExpression languageTag(
        QStringLiteral("^([A-Za-z]{2,3})(?:[-_]([A-Za-z0-9]{2,8}))?(?:[-_][A-Za-z0-9]{1,8})*"
                       "(?:\\.[A-Za-z0-9-]+)?(?:@[A-Za-z0-9]+)?$"));
    const QRegularExpressionMatch tag = languageTag.match(language);
    if (!tag.hasMatch())
        return QString();
    QStringList candidates;
    if (tag.capturedLength(2) > 0)
        candidates << tag.captured(1) + QLatin1Char('_') + tag.captured(2);
    candidates << tag.captured(1);
    for (const QString &candidate : candidates) {
        for (const QString &code : available) {
            if (comparable(code) == comparable(candidate))
                return code;
        }
    }
    return QString();
}

QStringList builtInCatalogues()
{
    QStringList codes;
    const QStringList files =
        QDir(catalogueFolder).entryList(QStringList{QLatin1Char('*') + catalogueSuffix});
    for (const QString &file : files)
        codes << file.chopped(catalogueSuffix.size());
    return codes;
}

QLocale dialogLocale(const QString &language)
{
    const QString code = matchingCatalogue(language, builtInCatalogues());
    return code.isEmpty() ? QLocale(QLocale::English) : QLocale(code);
}

DialogLanguage::DialogLanguage(const QString &language)
{
    const QString code = matchingCatalogue(language, builtInCatalogues());
    if (code.isEmpty() || !translator.load(code + catalogueSuffix, catalogueFolder))
        return;
    QCoreApplication::installTranslator(&translator);
    chosen = code;
}

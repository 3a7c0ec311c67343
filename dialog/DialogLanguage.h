// SPDX-License-Identifier: MIT
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>

/// The code among available (catalogue codes such as "de" or "pt_BR") that the language a host
/// passes names: "de", "de_DE", "de-DE", "DE" and "de_DE.UTF-8" all name "de", a region-specific
/// catalogue is preferred to the plain language. Empty when none matches or the text is not a
/// language tag at all, in which case the dialog keeps its source texts.
QString matchingCatalogue(const QString &language, const QStringList &available);

/// The codes of the catalogues compiled into the program; none unless the build asked for them.
QStringList builtInCatalogues();

/// The locale whose numbers go with the texts language shows: that of its built-in catalogue,
/// English with the source texts.
QLocale dialogLocale(const QString &language);

/// Puts the built-in catalogue that matches language in front of the texts for as long as it
/// lives; with no match nothing is installed and the source texts are shown.
class DialogLanguage
{
public:
    explicit DialogLanguage(const QString &language);

    /// The code of the catalogue in use, empty for the source texts.
    QString catalogue() const { return chosen; }

private:
    QTranslator translator; // removes itself from the application when destroyed
    QString chosen;
};

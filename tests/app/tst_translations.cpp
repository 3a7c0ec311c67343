// SPDX-License-Identifier: MIT
// The real crashreporter binary in each language it was built with: argument 4 chooses the
// catalogue before the dialog is built, and every fixed text of the form and of the failed
// upload's box is shown in it, with the support address and the contact page written in.
#include "BuildSettings.h"
#include "ReporterRun.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each data row names a language argument and the DialogTexts table it should lead to. The test
// runs the reporter with that argument, presses Upload, and compares the widget texts and the
// message box the run reports with the table, member by member. The tables are filled by position,
// so a new or moved member needs the same change in all three of them. Comparison is exact, down
// to line feeds and no-break spaces. Rows whose catalogue this build lacks are skipped, while
// those that expect the source texts run in every build.
struct DialogTexts
{
    QString title;
    QString introduction;
    QString reportFile;
    QString email;
    QString note;
    QString prompt;
    QString upload;
    QString close;
    // Title of the message box that a failed upload brings; failure below is the text inside it.
    QString boxTitle;
    QString failure;
    QString details; ///< with CRASHREPORTER_SHOW_DETAILS
    QString privacy; ///< with CRASHREPORTER_PRIVACY_URL
};

// Expected when no catalogue applies. Its title also serves as the mark of an unchanged build
// title in the test below. The address and page macros must be plain string literals, because they
// are joined to their neighbours at compile time.
const DialogTexts sourceTexts{
    QStringLiteral("Orvane crash reporter"),
    QStringLiteral(
        "An unexpected error has occured during sofware execution, and we apologize for that.\n"
        "\n"
        "To help improve this software, please upload the report file or send it "
        "to " CRASHREPORTER_SUPPORT_EMAIL ".\n"
        "Note: This email is used for crash reports only and messages sent to it will not "
        "receive a reply. For support, please use the contact page located "
        "at " CRASHREPORTER_WEBSITE ".\n"
        "\n"
        "The report only contains technical information on the running environment and "
        "software internal details. No personal details are included in it."),
    QStringLiteral("Report file:"),
    QStringLiteral("Email:"),
    QStringLiteral("(Your email is important if we need to contact you)"),
    QStringLiteral("Please describe what you were doing in the software when this error occured:"),
    QStringLiteral("Upload"),
    QStringLiteral("Close"),
    QStringLiteral("Report upload"),
    QStringLiteral(
        "The server seems to be down. Please send the report to " CRASHREPORTER_SUPPORT_EMAIL "."),
    QStringLiteral("Details…"),
    QStringLiteral("Privacy policy"),
};

// Expected for each tag that leads to the de catalogue. The strings stand in the member order of
// DialogTexts, and since all of them are QString, the compiler would not notice two that were
// swapped.
const DialogTexts germanTexts{
    QStringLiteral("Orvane-Absturzmelder"),
    QStringLiteral("Bei der Ausführung der Software ist ein unerwarteter Fehler aufgetreten. Wir "
                   "bitten dafür um Entschuldigung.\n"
                   "\n"
                   "Bitte helfen Sie uns, die Software zu verbessern, indem Sie die Berichtsdatei "
                   "hochladen oder an " CRASHREPORTER_SUPPORT_EMAIL " senden.\n"
                   "Hinweis: Diese E-Mail-Adresse dient nur dem Empfang von Absturzberichten; "
                   "Nachrichten an sie werden nicht beantwortet. Für Supportanfragen nutzen Sie "
                   "bitte die Kontaktseite unter " CRASHREPORTER_WEBSITE ".\n"
                   "\n"
                   "Der Bericht enthält nur technische Angaben zur Laufzeitumgebung und interne "
                   "Details der Software. Persönliche Daten sind darin nicht enthalten."),
    QStringLiteral("Berichtsdatei:"),
    QStringLiteral("E-Mail:"),
    QStringLiteral("(Ihre E-Mail-Adresse ist wichtig, falls wir Sie kontaktieren müssen)"),
    QStringLiteral("Bitte beschreiben Sie, was Sie in der Software gerade getan haben, als der "
                   "Fehler auftrat:"),
    QStringLiteral("Hochladen"),
    QStringLiteral("Schließen"),
    QStringLiteral("Hochladen des Berichts"),
    QStringLiteral("Der Server scheint nicht erreichbar zu sein. Bitte senden Sie den Bericht "
                   "an " CRASHREPORTER_SUPPORT_EMAIL "."),
    QStringLiteral("Details…"),
    QStringLiteral("Datenschutzerklärung"),
};

// French puts a no-break space before a colon or a semicolon.
const DialogTexts frenchTexts{
    QStringLiteral("Rapport de plantage Orvane"),
    QStringLiteral("Une erreur inattendue s'est produite pendant l'exécution du logiciel. Nous "
                   "vous prions de nous en excuser.\n"
                   "\n"
                   "Pour nous aider à améliorer ce logiciel, veuillez envoyer le fichier de "
                   "rapport ou le transmettre par e-mail à " CRASHREPORTER_SUPPORT_EMAIL ".\n"
                   "Remarque\u00a0: cette adresse sert uniquement à recevoir les rapports de "
                   "plantage\u00a0; les messages qui y sont envoyés ne recevront pas de réponse. "
                   "Pour obtenir de l'aide, veuillez utiliser la page de contact à "
                   "l'adresse " CRASHREPORTER_WEBSITE ".\n"
                   "\n"
                   "Le rapport contient uniquement des informations techniques sur "
                   "l'environnement d'exécution et des détails internes du logiciel. Aucune "
                   "donnée personnelle n'y figure."),
    QStringLiteral("Fichier de rapport\u00a0:"),
    QStringLiteral("E-mail\u00a0:"),
    QStringLiteral("(Votre adresse e-mail est importante si nous devons vous contacter)"),
    QStringLiteral("Veuillez décrire ce que vous faisiez dans le logiciel lorsque l'erreur s'est "
                   "produite\u00a0:"),
    QStringLiteral("Envoyer"),
    QStringLiteral("Fermer"),
    QStringLiteral("Envoi du rapport"),
    QStringLiteral("Le serveur semble indisponible. Veuillez envoyer le rapport "
                   "à " CRASHREPORTER_SUPPORT_EMAIL "."),
    QStringLiteral("Détails…"),
    QStringLiteral("Politique de confidentialité"),
};

// The catalogues come as one comma-separated definition, so "de,fr" gives two entries. Empty parts
// are dropped, which makes an empty definition an empty list and not a list holding one empty
// name.
QStringList builtCatalogues()
{
    return QString::fromUtf8(CRASHREPORTER_TEST_TRANSLATIONS)
        .split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Runs the program in that language and presses Upload, which brings one box.
ReporterRun runAndUpload(const QString &language, const QString &dumpDirectory)
{
    // The upload option makes the run press that button, so one run yields both the dialog's texts
    // and the failure box.
    RunOptions options;
    options.closeHow = QStringLiteral("upload");
    // The language is the fourth argument. The folder and "crash-1" after it are what the dialog
    // joins into the report path that the test checks at its end.
    return runReporter(
        {"Orvane Studio", "4.2.1", "Linux", language, dumpDirectory, "crash-1", "", "1"}, options);
}

} // namespace

// Fails the test with the program's standard error unless it ran to its normal end.
#define VERIFY_RAN(run)                                                                            \
    QVERIFY2((run).finished && (run).probeLoaded && (run).exitCode == 0, qPrintable((run).errors))

// Qt Test keeps row values by meta type, so a pointer to a plain struct has to be declared before
// addColumn and QFETCH can use it. The macro specialises a Qt template and therefore stands
// outside the unnamed namespace.
Q_DECLARE_METATYPE(const DialogTexts *)

class TranslationsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before the test of the same name without _data, then runs that test once
    // for each row added here.
    void dialogSpeaksTheChosenLanguage_data()
    {
        // Values are streamed into a row in the order the columns are added, so these three lines
        // fix the layout of every row below.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("catalogue"); // the one the row needs, if any
        QTest::addColumn<const DialogTexts *>("expected");
        QTest::newRow("de") << "de"
                            << "de" << &germanTexts;
        // A region after the language still leads to the catalogue of the bare language.
        QTest::newRow("de-DE") << "de-DE"
                               << "de" << &germanTexts;
        // The case of the tag makes no difference.
        QTest::newRow("DE") << "DE"
                            << "de" << &germanTexts;
        QTest::newRow("fr") << "fr"
                            << "fr" << &frenchTexts;
        // The form of a Unix locale name, with an underscore and an encoding, has to work as well
        // as the hyphenated one.
        QTest::newRow("fr_CA.UTF-8") << "fr_CA.UTF-8"
                                     << "fr" << &frenchTexts;
        // An empty catalogue name means the row needs none, so it is not skipped in any build.
        QTest::newRow("en, which has no catalogue") << "en"
                                                    << "" << &sourceTexts;
        QTest::newRow("empty") << ""
                               << "" << &sourceTexts;
        // The word starts with the letters of the German tag, so this row would fail if the
        // program matched on the first two letters alone.
        QTest::newRow("no language tag") << "Deutsch"
                                         << "" << &sourceTexts;
    }
    void dialogSpeaksTheChosenLanguage()
    {
        // Names and types must agree with the columns added above, because QFETCH looks them up by
        // name at run time.
        QFETCH(QString, language);
        QFETCH(QString, catalogue);
        QFETCH(const DialogTexts *, expected);
        // Skipping ends only the current row. In a build that holds just fr, the three German rows
        // are skipped and the others still run.
        if (!catalogue.isEmpty() && !builtCatalogues().contains(catalogue))
            QSKIP("this build holds no catalogue for the language");
        // A new folder for each row, so no report from another run can be found in it.
        QTemporaryDir dumps;
        QVERIFY(dumps.isValid());
        // No report file, so Upload fails at once and shows the warning box.
        const ReporterRun run = runAndUpload(language, dumps.path());
        // Checked before any text is read: a run that failed has no state worth comparing, and the
        // macro shows the program's own errors instead.
        VERIFY_RAN(run);

        // Texts are keyed by widget name. A missing key reads as an empty string, so a missing
        // label fails against its expected text, and a widget that a setting leaves out compares
        // equal to QString().
        const QJsonObject texts = run.state.value("texts").toObject();
        // A maker's title has no translation and shows as the build gave it.
        const QString builtTitle = QString::fromUtf8(CRASHREPORTER_WINDOW_TITLE);
        // With the title "Orvane crash reporter" the German rows expect "Orvane-Absturzmelder";
        // with any other title all rows expect that title unchanged.
        QCOMPARE(run.state.value("title").toString(),
                 builtTitle == sourceTexts.title ? expected->title : builtTitle);
        // The numbers in the widget names do not follow the member order: label_3 is the prompt,
        // which comes after label_4 and label_5 here.
        QCOMPARE(texts.value("label").toString(), expected->introduction);
        QCOMPARE(texts.value("label_2").toString(), expected->reportFile);
        QCOMPARE(texts.value("label_4").toString(), expected->email);
        QCOMPARE(texts.value("label_5").toString(), expected->note);
        QCOMPARE(texts.value("label_3").toString(), expected->prompt);
        QCOMPARE(texts.value("uploadButton").toString(), expected->upload);
        QCOMPARE(texts.value("pushButtonClose").toString(), expected->close);
        // What a build's settings add, and nothing where they are off.
        QCOMPARE(texts.value("detailsButton").toString(),
                 CRASHREPORTER_SHOW_DETAILS ? expected->details : QString());
        // The definition is a string literal, so its first character is zero exactly when the
        // address is empty, and then no link text is expected.
        QCOMPARE(texts.value("privacyLink").toString(),
                 *CRASHREPORTER_PRIVACY_URL ? expected->privacy : QString());
        // Comparing whole lists also checks the count: a second box, or none, fails here.
        QCOMPARE(run.boxTitles, QStringList{expected->boxTitle});
        QCOMPARE(run.boxes, QStringList{expected->failure});
        // What comes from the command line stays as given.
        QCOMPARE(run.state.value("program").toString(), QStringLiteral("Orvane Studio"));
        // The path is built from two arguments, the folder and "crash-1", with the .dmp ending
        // added by the program.
        QCOMPARE(run.state.value("lineEdit").toString(), dumps.filePath("crash-1.dmp"));
    }
};

// The dialog lives in the program that is started, so the test process itself needs no graphical
// application object. The moc file is included below because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TranslationsTest)
#include "tst_translations.moc"

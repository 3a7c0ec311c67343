// SPDX-License-Identifier: MIT
// Which catalogue a language argument chooses, which catalogues the build holds, the form at
// its start size in each of them, and the server's reply left as it came.
#include "DialogLanguage.h"
#include "MessageBoxCloser.h"
#include "QtTestFiles.h"
#include "WidgetLookup.h"
#include "ZCrashReporter.h"

#include <LocalNetwork.h>
#include <ScriptedHttpServer.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class DialogLanguageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { bypassProxies(); }

    void matchingCatalogue_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("catalogue");
        QTest::newRow("language") << "de"
                                  << "de";
        QTest::newRow("underscore region") << "de_DE"
                                           << "de";
        QTest::newRow("hyphen region") << "de-DE"
                                       << "de";
        QTest::newRow("capitals") << "DE"
                                  << "de";
        QTest::newRow("another region") << "de_AT"
                                        << "de";
        QTest::newRow("locale name with codeset") << "de_DE.UTF-8"
                                                  << "de";
        QTest::newRow("locale name with modifier") << "de_DE@euro"
                                                   << "de";
        QTest::newRow("tag with variant") << "de-DE-1996"
                                          << "de";
        QTest::newRow("other language") << "fr"
                                        << "fr";
        QTest::newRow("mixed case region") << "FR-fr"
                                           << "fr";
        QTest::newRow("region catalogue first") << "pt-BR"
                                                << "pt_BR";
        QTest::newRow("region catalogue, lower case") << "pt_br"
                                                      << "pt_BR";
        QTest::newRow("region without its catalogue") << "pt_PT"
                                                      << "";
        QTest::newRow("language of a region catalogue only") << "pt"
                                                             << "";
        QTest::newRow("no catalogue") << "en"
                                      << "";
        QTest::newRow("no catalogue, region") << "en_US"
                                              << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("C locale") << "C"
                                  << "";
        QTest::newRow("one letter") << "d"
                                    << "";
        QTest::newRow("language name") << "Deutsch"
                                       << "";
        QTest::newRow("three-letter code") << "deu"
                                           << "";
        QTest::newRow("leading space") << " de"
                                       << "";
        QTest::newRow("trailing separator") << "de_"
                                            << "";
        QTest::newRow("leading separator") << "-de"
                                           << "";
        QTest::newRow("path") << "../de"
                              << "";
        QTest::newRow("non-ASCII letters") << "dé"
                                           << "";
    }
    void matchingCatalogue()
    {
        QFETCH(QString, language);
        QFETCH(QString, catalogue);
        const QStringList available{"de", "fr", "pt_BR"};
        QCOMPARE(::matchingCatalogue(language, available), catalogue);
    }

    void nothingMatchesWithoutCatalogues()
    {
        QCOMPARE(::matchingCatalogue(QStringLiteral("de"), {}), QString());
    }

    // Exactly what the build was asked for: none at all by default.
    void buildHoldsTheConfiguredCatalogues()
    {
        QStringList configured = QString::fromUtf8(CRASHREPORTER_TEST_TRANSLATIONS)
                                     .split(QLatin1Char(','), Qt::SkipEmptyParts);
        configured.sort();
        QStringList built = builtInCatalogues();
        built.sort();
        QCOMPARE(built, configured);
    }

    // The longest texts are German; a label or button cut off at the start size would hide
    // part of what the user must read or press.
    void formFitsItsStartSize_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("source texts") << "en";
        QTest::newRow("German") << "de";
        QTest::newRow("French") << "fr";
    }
    void formFitsItsStartSize()
    {
        QFETCH(QString, language);
        const DialogLanguage dialogLanguage(language);
        if (language != QLatin1String("en") && dialogLanguage.catalogue() != language)
            QSKIP("this build holds no catalogue for the language");
        ZCrashReporter reporter(QStringLiteral("Orvane Studio"), QStringLiteral("4.2.1"),
                                QStringLiteral("Linux"), language, QStringLiteral("/var/reports"),
                                QStringLiteral("abc"), QString(), true);
        reporter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reporter));
        if (language != QLatin1String("en"))
            QVERIFY(reporter.windowTitle() != QLatin1String("Orvane crash reporter"));

        for (const QLabel *label : reporter.findChildren<QLabel *>()) {
            const QSize needed = label->wordWrap() ? QSize(label->minimumSizeHint().width(),
                                                           label->heightForWidth(label->width()))
                                                   : label->sizeHint();
            QVERIFY2(label->width() >= needed.width() && label->height() >= needed.height(),
                     qPrintable(label->objectName()));
            QVERIFY2(reporter.rect().contains(label->geometry()), qPrintable(label->objectName()));
        }
        for (const QAbstractButton *button : reporter.findChildren<QAbstractButton *>()) {
            QVERIFY2(button->width() >= button->sizeHint().width() &&
                         button->height() >= button->sizeHint().height(),
                     qPrintable(button->objectName()));
            QVERIFY2(reporter.rect().contains(button->geometry()),
                     qPrintable(button->objectName()));
        }
    }

    // The reply is the box's own title in the source language, so a lookup of it would show
    // up as the translated title does.
    void serverReplyIsShownAsSent()
    {
        const DialogLanguage dialogLanguage(QStringLiteral("de"));
        if (dialogLanguage.catalogue().isEmpty())
            QSKIP("this build holds no German catalogue");
        QTemporaryDir work;
        QVERIFY(work.isValid());
        touch(work.filePath(QStringLiteral("abc.dmp")));
        const ScriptedHttpServer server(
            ScriptedHttpServer::Script(ScriptedHttpServer::reply(200, "Report upload")));
        UploadTarget target = UploadTarget::builtIn();
        target.reportUrl = QString::fromStdString(server.url("/upload.php")).toStdU16String();
        target.checkpointPath = work.filePath(QStringLiteral("checkpoint")).toStdU16String();
        ZCrashReporter reporter(QStringLiteral("Orvane Studio"), QStringLiteral("4.2.1"),
                                QStringLiteral("Linux"), QStringLiteral("de"), work.path(),
                                QStringLiteral("abc"), QString(), true, target);

        const MessageBoxCloser closer;
        child<QPushButton>(&reporter, "uploadButton")->click();
        QVERIFY(closer.seen());
        QCOMPARE(closer.seen()->icon, QMessageBox::Information);
        QCOMPARE(closer.seen()->title, QStringLiteral("Hochladen des Berichts"));
        QCOMPARE(closer.seen()->text, QStringLiteral("Report upload"));
    }
};

QTEST_MAIN(DialogLanguageTest)
#include "tst_dialoglanguage.moc"

// SPDX-License-Identifier: MIT
// Which catalogue a language argument chooses, which catalogues the build holds, the form at
// its start size in each of them, and the server's reply left as it came.
#include "DialogLanguage.h"
#include "MessageBoxCloser.h"
#include "QtTestFiles.h"
#include "ReporterArguments.h"
#include "WidgetLookup.h"
#include "ZCrashReporter.h"

#include <LocalNetwork.h>
#include <ScriptedHttpServer.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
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
        // clang-format off
        QTest::newRow("language")                            << "de"          << "de";
        QTest::newRow("underscore region")                   << "de_DE"       << "de";
        QTest::newRow("hyphen region")                       << "de-DE"       << "de";
        QTest::newRow("capitals")                            << "DE"          << "de";
        QTest::newRow("another region")                      << "de_AT"       << "de";
        QTest::newRow("locale name with codeset")            << "de_DE.UTF-8" << "de";
        QTest::newRow("locale name with modifier")           << "de_DE@euro"  << "de";
        QTest::newRow("tag with variant")                    << "de-DE-1996"  << "de";
        QTest::newRow("other language")                      << "fr"          << "fr";
        QTest::newRow("mixed case region")                   << "FR-fr"       << "fr";
        QTest::newRow("region catalogue first")              << "pt-BR"       << "pt_BR";
        QTest::newRow("region catalogue, lower case")        << "pt_br"       << "pt_BR";
        QTest::newRow("region without its catalogue")        << "pt_PT"       << "";
        QTest::newRow("language of a region catalogue only") << "pt"          << "";
        QTest::newRow("three-letter language")               << "ast"         << "ast";
        QTest::newRow("three-letter language, region")       << "ast_ES"      << "ast";
        QTest::newRow("three-letter language, capitals")     << "AST-es"      << "ast";
        QTest::newRow("no catalogue")                        << "en"          << "";
        QTest::newRow("no catalogue, region")                << "en_US"       << "";
        QTest::newRow("empty")                               << ""            << "";
        QTest::newRow("C locale")                            << "C"           << "";
        QTest::newRow("one letter")                          << "d"           << "";
        QTest::newRow("language name")                       << "Deutsch"     << "";
        QTest::newRow("three-letter code")                   << "deu"         << "";
        QTest::newRow("leading space")                       << " de"         << "";
        QTest::newRow("trailing separator")                  << "de_"         << "";
        QTest::newRow("leading separator")                   << "-de"         << "";
        QTest::newRow("path")                                << "../de"       << "";
        QTest::newRow("non-ASCII letters")                   << "dé"          << "";
        // clang-format on
    }
    void matchingCatalogue()
    {
        QFETCH(QString, language);
        QFETCH(QString, catalogue);
        const QStringList available{"de", "fr", "pt_BR", "ast"};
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
    // part of what the user must read or press, and a squeezed e-mail box the address typed;
    // at the start size and as small as the window goes. Also run at twice the size.
    void formFitsItsSizes_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("smallest");
        QTest::addColumn<QString>("prompt"); // a shorter question, as another language may have
        QTest::newRow("source texts") << "en" << false << QString();
        QTest::newRow("German") << "de" << false << QString();
        QTest::newRow("French") << "fr" << false << QString();
        QTest::newRow("source texts, smallest") << "en" << true << QString();
        QTest::newRow("German, smallest") << "de" << true << QString();
        QTest::newRow("French, smallest") << "fr" << true << QString();
        QTest::newRow("short question, smallest") << "en" << true << "Describe it:";
    }
    void formFitsItsSizes()
    {
        QFETCH(QString, language);
        QFETCH(bool, smallest);
        QFETCH(QString, prompt);
        const DialogLanguage dialogLanguage(language);
        if (language != QLatin1String("en") && dialogLanguage.catalogue() != language)
            QSKIP("this build holds no catalogue for the language");
        ReporterArguments arguments;
        arguments.language = language;
        const auto reporter = makeReporter(arguments);
        if (!prompt.isEmpty())
            child<QLabel>(reporter.get(), "label_3")->setText(prompt);
        reporter->show();
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));
        if (language != QLatin1String("en"))
            QVERIFY(reporter->windowTitle() != QLatin1String("Orvane crash reporter"));
        if (smallest) {
            // As far as the user can shrink the window.
            reporter->resize(reporter->minimumSize());
            QTRY_COMPARE(reporter->size(), reporter->minimumSize());
            reporter->layout()->activate();
        }

        for (const QLabel *label : reporter->findChildren<QLabel *>()) {
            // The toolkit gives a window no minimum height for the width it is shrunk to, so
            // there wrapped text is only held to its width.
            const QSize needed = label->wordWrap()
                                     ? QSize(label->minimumSizeHint().width(),
                                             smallest ? 0 : label->heightForWidth(label->width()))
                                     : label->sizeHint();
            QVERIFY2(label->width() >= needed.width() && label->height() >= needed.height(),
                     qPrintable(label->objectName()));
            QVERIFY2(reporter->rect().contains(label->geometry()), qPrintable(label->objectName()));
        }
        // Room for a usual address: 25 average characters, and the one the French user types,
        // in the rectangle the box draws its text in.
        const QLineEdit *email = child<QLineEdit>(reporter.get(), "lineEditEmail");
        QStyleOptionFrame frame;
        frame.initFrom(email);
        frame.lineWidth = email->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, email);
        const int textWidth =
            email->style()->subElementRect(QStyle::SE_LineEditContents, &frame, email).width() -
            2 * 2; // QLineEdit's own margin on either side of the text
        const QFontMetrics metrics = email->fontMetrics();
        QVERIFY2(metrics.averageCharWidth() * 25 <= textWidth,
                 qPrintable(QString::number(textWidth)));
        QVERIFY(metrics.horizontalAdvance(QStringLiteral("jean.dupont@exemple.fr")) <= textWidth);
        QVERIFY(reporter->rect().contains(email->geometry()));

        for (const QAbstractButton *button : reporter->findChildren<QAbstractButton *>()) {
            QVERIFY2(button->width() >= button->sizeHint().width() &&
                         button->height() >= button->sizeHint().height(),
                     qPrintable(button->objectName()));
            QVERIFY2(reporter->rect().contains(button->geometry()),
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
        ReporterArguments arguments;
        arguments.language = QStringLiteral("de");
        arguments.dumpDirectory = work.path();
        arguments.uploadTarget = uploadTargetAt(server.url("/upload.php"));
        arguments.uploadTarget.checkpointPath =
            work.filePath(QStringLiteral("checkpoint")).toStdU16String();
        const auto reporter = makeReporter(arguments);

        const MessageBoxCloser closer;
        child<QPushButton>(reporter.get(), "uploadButton")->click();
        QVERIFY(closer.seen());
        QCOMPARE(closer.seen()->icon, QMessageBox::Information);
        QCOMPARE(closer.seen()->title, QStringLiteral("Hochladen des Berichts"));
        QCOMPARE(closer.seen()->text, QStringLiteral("Report upload"));
    }
};

QTEST_MAIN(DialogLanguageTest)
#include "tst_dialoglanguage.moc"

// SPDX-License-Identifier: MIT
// The link to the maker's privacy policy (CRASHREPORTER_PRIVACY_URL): absent from a build
// without one, and in one with it, named, reached by the keyboard and opened through the
// desktop's URL handling, which the test takes over so that no browser starts.
#include "BuildSettings.h"
#include "DialogLanguage.h"
#include "MessageBoxCloser.h"
#include "ReporterArguments.h"
#include "WidgetLookup.h"
#include "ZCrashReporter.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

namespace {

const QString privacyUrl = QString::fromUtf8(CRASHREPORTER_PRIVACY_URL);

} // namespace

// Takes the place of the browser for the schemes the link may have.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    OpenedUrls()
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~OpenedUrls() override
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.append(url); }
};

class PrivacyLinkTest : public QObject
{
    Q_OBJECT

private slots:
    void noLinkWithoutAPage()
    {
        if (!privacyUrl.isEmpty())
            QSKIP("this build links to a privacy page");
        const auto reporter = makeReporter({});
        QVERIFY(!reporter->findChild<QLabel *>(QStringLiteral("privacyLink")));
        for (const QLabel *label : reporter->findChildren<QLabel *>())
            QVERIFY2(!label->text().contains(QLatin1String("<a ")), qPrintable(label->text()));
    }

    void linkNamesThePage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::newRow("source texts") << "en"
                                      << "Privacy policy";
        QTest::newRow("German") << "de"
                                << "Datenschutzerklärung";
        QTest::newRow("French") << "fr"
                                << "Politique de confidentialité";
    }
    void linkNamesThePage()
    {
        QFETCH(QString, language);
        QFETCH(QString, name);
        if (privacyUrl.isEmpty())
            QSKIP("this build links to no privacy page");
        const DialogLanguage dialogLanguage(language);
        if (language != QLatin1String("en") && dialogLanguage.catalogue() != language)
            QSKIP("this build holds no catalogue for the language");
        ReporterArguments arguments;
        arguments.language = language;
        const auto reporter = makeReporter(arguments);
        reporter->show();
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));
        const QLabel *link = child<QLabel>(reporter.get(), "privacyLink");
        QVERIFY(link->isVisible());
        QCOMPARE(link->accessibleName(), name);
        QCOMPARE(link->accessibleDescription(), privacyUrl);
        QVERIFY2(link->text().contains(QStringLiteral(">%1</a>").arg(name.toHtmlEscaped())),
                 qPrintable(link->text()));
        QVERIFY(reporter->rect().contains(link->geometry()));
    }

    // Tab from Upload reaches the link, and each key that opens a link opens its page, once,
    // while the dialog stays and Upload, the default button, is not pressed.
    void keyboardOpensThePage_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    }
    void keyboardOpensThePage()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        if (privacyUrl.isEmpty())
            QSKIP("this build links to no privacy page");
        OpenedUrls opened;
        // The warning of an upload to the unreachable built-in receiver, if Upload were hit.
        MessageBoxCloser closer(1000);
        const auto reporter = makeReporter({});
        reporter->show();
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));
        QApplication::setActiveWindow(reporter.get());
        QPushButton *const upload = child<QPushButton>(reporter.get(), "uploadButton");
        upload->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(upload->hasFocus());
        QTest::keyClick(upload, Qt::Key_Tab);
        QLabel *const link = child<QLabel>(reporter.get(), "privacyLink");
        QTRY_VERIFY(link->hasFocus());
        QTest::keyClick(link, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(opened.urls.size(), 1);
        QCOMPARE(opened.urls.front(), QUrl(privacyUrl));
        QVERIFY(reporter->isVisible());
        QCOMPARE(closer.boxesSeen(), 0);
    }

    // One Tab stop between Upload and Close (Details where the build shows it), both ways,
    // the link itself showing the focus.
    void oneTabStopInItsPlace()
    {
        if (privacyUrl.isEmpty())
            QSKIP("this build links to no privacy page");
        const auto reporter = makeReporter({});
        reporter->show();
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));
        QApplication::setActiveWindow(reporter.get());
        QPushButton *const upload = child<QPushButton>(reporter.get(), "uploadButton");
        QLabel *const link = child<QLabel>(reporter.get(), "privacyLink");
        QWidget *const after =
            CRASHREPORTER_SHOW_DETAILS
                ? static_cast<QWidget *>(child<QPushButton>(reporter.get(), "detailsButton"))
                : child<QPushButton>(reporter.get(), "pushButtonClose");
        upload->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(upload->hasFocus());
        QTest::keyClick(upload, Qt::Key_Tab);
        QTRY_VERIFY(link->hasFocus());
        QTest::keyClick(link, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), after);
        QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(link->hasFocus());
        QTest::keyClick(link, Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(upload));
    }

    void clickOpensThePage()
    {
        if (privacyUrl.isEmpty())
            QSKIP("this build links to no privacy page");
        OpenedUrls opened;
        const auto reporter = makeReporter({});
        reporter->show();
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));
        QLabel *const link = child<QLabel>(reporter.get(), "privacyLink");
        // The link's text starts at the label's left edge.
        QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier,
                          QPoint(link->fontMetrics().averageCharWidth() * 2, link->height() / 2));
        QTRY_COMPARE(opened.urls.size(), 1);
        QCOMPARE(opened.urls.front(), QUrl(privacyUrl));
    }
};

QTEST_MAIN(PrivacyLinkTest)
#include "tst_privacylink.moc"

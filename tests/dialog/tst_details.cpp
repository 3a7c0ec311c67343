// SPDX-License-Identifier: MIT
// The Details window (CRASHREPORTER_SHOW_DETAILS): what it shows is what Upload then sends,
// part for part on the wire of a scripted server, with what our reader finds in a hand-made
// dump; and it is used by the keyboard and sized as the dialog is. Built once with the build's
// settings (no button where the setting is off) and once with the privacy settings turned the
// other way.
#include "BuildSettings.h"
#include "DialogLanguage.h"
#include "HandMadeDump.h"
#include "MessageBoxCloser.h"
#include "QtTestFiles.h"
#include "ReporterArguments.h"
#include "UploadAttempt.h"
#include "WidgetLookup.h"
#include "ZCrashReporter.h"

#include <LocalNetwork.h>
#include <ScriptedHttpServer.h>

#include <QApplication>
#include <QDialog>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const QString dumpName = QStringLiteral("7c41d09b");

struct SentPart
{
    std::string name;
    bool isFile = false;
    std::string fileName;
    std::string content;
};

std::string parameter(const std::string &head, const std::string &key)
{
    const std::string marker = "; " + key + "=\"";
    const std::size_t at = head.find(marker);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + marker.size();
    return head.substr(start, head.find('"', start) - start);
}

// The parts of the one multipart request a server received, as the wire has them.
std::vector<SentPart> sentParts(const std::string &request)
{
    std::vector<SentPart> parts;
    const std::size_t blank = request.find("\r\n\r\n");
    const std::string key = "boundary=";
    const std::size_t boundaryAt = request.find(key);
    if (blank == std::string::npos || boundaryAt == std::string::npos || boundaryAt > blank)
        return parts;
    const std::string delimiter =
        "--" + request.substr(boundaryAt + key.size(),
                              request.find("\r\n", boundaryAt) - boundaryAt - key.size());
    std::size_t at = request.find(delimiter, blank);
    while (at != std::string::npos && request.compare(at + delimiter.size(), 2, "--") != 0) {
        const std::size_t headStart = at + delimiter.size() + 2;
        const std::size_t headEnd = request.find("\r\n\r\n", headStart);
        const std::size_t next = request.find("\r\n" + delimiter, headEnd);
        if (headEnd == std::string::npos || next == std::string::npos)
            break;
        const std::string head = request.substr(headStart, headEnd - headStart);
        SentPart part;
        part.name = parameter(head, "name");
        part.isFile = head.find("; filename=\"") != std::string::npos;
        part.fileName = parameter(head, "filename");
        part.content = request.substr(headEnd + 4, next - headEnd - 4);
        parts.push_back(std::move(part));
        at = next + 2;
    }
    return parts;
}

} // namespace

class DetailsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> work;

    QString dumpPath() const
    {
        return work->filePath(QStringLiteral("dumps/")) + dumpName + QStringLiteral(".dmp");
    }

    std::unique_ptr<ZCrashReporter> reporterFor(const std::string &url = "http://127.0.0.1:9/",
                                                const QString &language = QStringLiteral("en"))
    {
        ReporterArguments arguments;
        arguments.dumpDirectory = work->filePath(QStringLiteral("dumps"));
        arguments.dumpName = dumpName;
        arguments.language = language;
        arguments.uploadTarget = uploadTargetAt(url);
        arguments.uploadTarget.transfer.connectTimeoutSeconds = 5;
        return makeReporter(arguments);
    }

    // Presses Details by the keyboard, reached by Tab, and returns the text of the window it
    // opened, which is still open.
    static QString openDetails(ZCrashReporter *reporter)
    {
        QApplication::setActiveWindow(reporter);
        // Details follows Upload, and the privacy link where the build shows one.
        QWidget *before = reporter->findChild<QWidget *>(QStringLiteral("privacyLink"));
        if (!before)
            before = child<QPushButton>(reporter, "uploadButton");
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QPushButton *const details = child<QPushButton>(reporter, "detailsButton");
        if (!details->hasFocus())
            qFatal("Tab from Upload did not reach Details");
        QTest::keyClick(details, Qt::Key_Space);
        QDialog *const window = detailsWindow(reporter);
        if (!window || !QTest::qWaitForWindowExposed(window))
            qFatal("Details opened no window");
        // The raw text keeps the no-break spaces French puts before a colon; its lines end
        // in paragraph separators.
        return child<QPlainTextEdit>(window, "detailsText")
            ->document()
            ->toRawText()
            .replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }

    // The details window that is open; a closed one goes once the event loop runs.
    static QDialog *detailsWindow(ZCrashReporter *reporter)
    {
        for (QDialog *window : reporter->findChildren<QDialog *>(QStringLiteral("reportDetails")))
            if (window->isVisible())
                return window;
        return nullptr;
    }

    static void typeTheUsersWords(ZCrashReporter *reporter, const QString &email,
                                  const QString &description)
    {
        child<QLineEdit>(reporter, "lineEditEmail")->setText(email);
        child<QTextEdit>(reporter, "descriptionTextEdit")->setPlainText(description);
    }

private slots:
    void initTestCase() { bypassProxies(); }

    void init()
    {
        work = workFolderWithDumps();
        writeAll(dumpPath(), QByteArray::fromStdString(handMadeCrashDump()));
    }

    void cleanup() { work.reset(); }

    void noButtonWithoutTheSetting()
    {
        if (CRASHREPORTER_SHOW_DETAILS)
            QSKIP("this build shows the details");
        const auto reporter = reporterFor();
        QVERIFY(!reporter->findChild<QPushButton *>(QStringLiteral("detailsButton")));
    }

    // Every part Upload then sends is in the window as it went: each text field by its name
    // with its value (the words typed just before), the file part's field, its file name as
    // sent and its size.
    void showsWhatUploadSends()
    {
        if (!CRASHREPORTER_SHOW_DETAILS)
            QSKIP("this build shows no details");
        ScriptedHttpServer server(ScriptedHttpServer::Script(ScriptedHttpServer::reply(200, "ok")));
        const auto reporter = reporterFor(server.url("/submit"));
        reporter->show();
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));
        typeTheUsersWords(reporter.get(), QStringLiteral("first@example.org"), QString());
        const QString before = openDetails(reporter.get());
        QVERIFY2(before.contains(QLatin1String("first@example.org")), qPrintable(before));
        detailsWindow(reporter.get())->reject();
        // What the boxes hold now, not when the dialog opened or the window was last shown.
        typeTheUsersWords(reporter.get(), QStringLiteral("jane.doe@example.org"),
                          QStringLiteral("The export froze.\nThen it closed."));
        const QString text = openDetails(reporter.get());
        detailsWindow(reporter.get())->reject();
        QVERIFY2(!text.contains(QLatin1String("first@example.org")), qPrintable(text));

        MessageBoxCloser closer;
        QVERIFY(clickUploadAndWait(reporter.get()));
        QCOMPARE(server.requests().size(), std::size_t(1));
        const std::vector<SentPart> parts = sentParts(server.requests().front());
        QVERIFY(parts.size() >= 3);
        int files = 0;
        for (const SentPart &part : parts) {
            if (part.isFile) {
                ++files;
                for (const QString &line :
                     {QStringLiteral("Field: %1").arg(QString::fromStdString(part.name)),
                      QStringLiteral("File name: %1").arg(QString::fromStdString(part.fileName)),
                      QStringLiteral("Size: %1 bytes")
                          .arg(QLocale(QLocale::English).toString(int(part.content.size())))})
                    QVERIFY2(text.contains(line + QLatin1Char('\n')),
                             qPrintable(line + "\n" + text));
                continue;
            }
            QString shown = QString::fromStdString(part.content);
            shown.replace(QLatin1Char('\n'), QLatin1String("\n    "));
            const QString line = QString::fromStdString(part.name) + QLatin1String(": ") + shown;
            QVERIFY2(text.contains(line + QLatin1Char('\n')), qPrintable(line + "\n" + text));
        }
        QCOMPARE(files, 1);
        QVERIFY(text.contains(QLatin1String("jane.doe@example.org")));
        QVERIFY(text.contains(QLatin1String("Then it closed.")));
    }

    // What our reader finds in the dump, each value where the user can read it.
    void showsWhatTheDumpSays_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("source texts")
            << "en"
            << QStringList{"Written: 2026-01-01 00:00:00 UTC",
                           "Operating system: Windows 10.0.19045 Service Pack 2",
                           "Processor: x86-64",
                           "Processors: 8",
                           "Exception: access violation (0xC0000005)",
                           "Address: 0x00007FF6A1B2C3D4",
                           "Crashing thread: 4242",
                           "Module: C:\\Program Files\\Orvane\\orvane.exe, version 4.2.1.7",
                           "Threads: 3",
                           "Modules: 2"};
        QTest::newRow("German")
            << "de"
            << QStringList{"Erstellt: 2026-01-01 00:00:00 UTC",
                           "Betriebssystem: Windows 10.0.19045 Service Pack 2",
                           "Ausnahme: Zugriffsverletzung (0xC0000005)",
                           "Absturz im Thread: 4242",
                           "Modul: C:\\Program Files\\Orvane\\orvane.exe, Version 4.2.1.7",
                           "Threads: 3"};
        QTest::newRow("French")
            << "fr"
            << QStringList{"Écrit\u00a0: 2026-01-01 00:00:00 UTC",
                           "Exception\u00a0: violation d'accès (0xC0000005)",
                           "Module\u00a0: C:\\Program Files\\Orvane\\orvane.exe, version 4.2.1.7",
                           "Modules\u00a0: 2"};
    }
    void showsWhatTheDumpSays()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, lines);
        if (!CRASHREPORTER_SHOW_DETAILS)
            QSKIP("this build shows no details");
        const DialogLanguage dialogLanguage(language);
        if (language != QLatin1String("en") && dialogLanguage.catalogue() != language)
            QSKIP("this build holds no catalogue for the language");
        const auto reporter = reporterFor("http://127.0.0.1:9/", language);
        reporter->show();
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));
        const QString text = openDetails(reporter.get());
        auto *const window = detailsWindow(reporter.get());
        if (language != QLatin1String("en"))
            QVERIFY(window->windowTitle() != QLatin1String("Report details"));
        for (const QString &line : lines)
            QVERIFY2(text.split(QLatin1Char('\n')).contains(line), qPrintable(line + "\n" + text));
    }

    // The exception's code named as the reader names it, and shown as a number otherwise.
    void namesTheException_data()
    {
        QTest::addColumn<uint>("platformId");
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Windows stack overflow")
            << 2u << 0xC00000FDu << "stack overflow (0xC00000FD)";
        QTest::newRow("Linux SIGSEGV") << 0x8201u << 11u << "SIGSEGV (0x0000000B)";
        QTest::newRow("Linux SIGABRT") << 0x8201u << 6u << "SIGABRT (0x00000006)";
        QTest::newRow("unknown Windows code") << 2u << 0xE0434352u << "0xE0434352";
        QTest::newRow("unknown signal") << 0x8201u << 64u << "0x00000040";
    }
    void namesTheException()
    {
        QFETCH(uint, platformId);
        QFETCH(uint, code);
        QFETCH(QString, shown);
        if (!CRASHREPORTER_SHOW_DETAILS)
            QSKIP("this build shows no details");
        writeAll(dumpPath(), QByteArray::fromStdString(handMadeCrashDump({platformId, code})));
        const auto reporter = reporterFor();
        reporter->show();
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));
        const QString text = openDetails(reporter.get());
        QVERIFY2(text.split(QLatin1Char('\n')).contains(QStringLiteral("Exception: ") + shown),
                 qPrintable(text));
    }

    void saysWhenTheFileIsNoMinidump()
    {
        if (!CRASHREPORTER_SHOW_DETAILS)
            QSKIP("this build shows no details");
        writeAll(dumpPath(), QByteArray(12345, 'x'));
        const auto reporter = reporterFor();
        reporter->show();
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));
        const QString text = openDetails(reporter.get());
        QVERIFY2(text.contains(QLatin1String("\nSize: 12,345 bytes\n")), qPrintable(text));
        QVERIFY2(text.endsWith(QLatin1String("\nThe file is not a minidump.")), qPrintable(text));
    }

    // Escape ends the window and not the dialog, and the keys go back to Details.
    void escapeClosesTheWindowAlone()
    {
        if (!CRASHREPORTER_SHOW_DETAILS)
            QSKIP("this build shows no details");
        const auto reporter = reporterFor();
        reporter->show();
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));
        openDetails(reporter.get());
        QPointer<QDialog> window = detailsWindow(reporter.get());
        QCOMPARE(window->windowTitle(), QStringLiteral("Report details"));
        QVERIFY(window->isModal());
        QTRY_VERIFY(child<QPlainTextEdit>(window, "detailsText")->hasFocus());
        auto *const text = child<QPlainTextEdit>(window, "detailsText");
        QVERIFY(text->isReadOnly());
        QCOMPARE(text->accessibleName(), QStringLiteral("Report details"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!window);
        QVERIFY(reporter->isVisible());
        // With no window manager to hand the activation back, the dialog takes it itself.
        QTRY_COMPARE(QApplication::focusWidget(),
                     static_cast<QWidget *>(child<QPushButton>(reporter.get(), "detailsButton")));
    }

    // The button takes room the row has: the dialog starts as wide as it does without it.
    void buttonDoesNotWidenTheDialog()
    {
        if (!CRASHREPORTER_SHOW_DETAILS)
            QSKIP("this build shows no details");
        const auto reporter = reporterFor();
        const int startWidth = reporter->width();
        QPushButton *const details = child<QPushButton>(reporter.get(), "detailsButton");
        details->hide();
        reporter->layout()->activate();
        QCOMPARE(startWidth, qMax(487, reporter->minimumSizeHint().width()));
        reporter->show();
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));
        details->show();
        QTRY_VERIFY(details->isVisible());
        QCOMPARE(reporter->width(), startWidth);
        QVERIFY(reporter->rect().contains(details->geometry()));
    }
};

QTEST_MAIN(DetailsTest)
#include "tst_details.moc"

// SPDX-License-Identifier: MIT
// The real crashreporter binary started with its command line. A preloaded probe reports the
// dialog's state from inside the running program and then closes it. Argument 4 is "en",
// for which the tree holds no catalogue, so the form shows its source texts in a build with
// translations as well.
#include "BuildSettings.h"
#include "OwnPendingStore.h"
#include "QtTestFiles.h"
#include "ReporterRun.h"

#include <ScriptedHttpServer.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QUrl>

#include <memory>

namespace {

// Builds the "enabled" object that a run is expected to report. The flag switches the Upload
// button, the report path and the email field together, while the description and Close stay
// usable either way. Tests compare the whole object, and the probe leaves out a widget it cannot
// find, so a renamed widget fails the comparison just as a wrong state does.
QJsonObject enabledStates(bool uploadsAllowed)
{
    return QJsonObject{{"uploadButton", uploadsAllowed},
                       {"lineEdit", uploadsAllowed},
                       {"lineEditEmail", uploadsAllowed},
                       {"descriptionTextEdit", true},
                       {"pushButtonClose", true}};
}

} // namespace

// Fails the test with the program's standard error when it did not end on its own.
#define VERIFY_RAN(run)                                                                            \
    do {                                                                                           \
        QVERIFY2((run).finished, qPrintable((run).errors));                                        \
        QVERIFY2((run).probeLoaded, qPrintable((run).errors));                                     \
    } while (false)

// Compares the exit code and shows the program's standard error when it differs.
#define COMPARE_EXIT(run, expected)                                                                \
    QVERIFY2((run).exitCode == (expected),                                                         \
             qPrintable(QStringLiteral("exit code %1, expected %2; standard error:\n%3")           \
                            .arg((run).exitCode)                                                   \
                            .arg(expected)                                                         \
                            .arg((run).errors)))

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    // Accented arguments would reach the program as other bytes under another codec; 106 is the
    // registered number of UTF-8. When this function fails, Qt Test runs none of the test
    // functions.
    void initTestCase()
    {
        // QProcess hands arguments over in the locale's encoding, like a host program would.
        QVERIFY2(QTextCodec::codecForLocale()->mibEnum() == 106, "run this test in a UTF-8 locale");
    }

    void init()
    {
        dumps.reset(new QTemporaryDir);
        QVERIFY(dumps->isValid());
        dumpPath = dumps->filePath(QStringLiteral("crash-1.dmp"));
        touch(dumpPath);
        // The program started inherits the store's folder.
        store =
            ownPendingStoreIn(dumps->filePath(QStringLiteral("state")), CRASHREPORTER_PROGRAM_NAME);
    }

    void argumentCount_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("five") << 5;
        QTest::newRow("six") << 6;
        QTest::newRow("seven") << 7;
        QTest::newRow("eight") << 8;
        QTest::newRow("nine") << 9;
    }
    void argumentCount()
    {
        QFETCH(int, count);
        // With the dump name missing the dialog would remove ".dmp"; it must not run at all.
        const QString nameless = dumps->filePath(QStringLiteral(".dmp"));
        touch(nameless);
        const QStringList all{
            "Orvane Studio",         "4.2.1", "Linux 6.1", "en", dumps->path(), "crash-1",
            "It froze while saving", "1",     "0"};
        const ReporterRun run = runReporter(all.mid(0, count));
        if (count < 6) {
            // The program ends before Qt starts, so before the probe loads.
            QVERIFY2(run.finished, qPrintable(run.errors));
            COMPARE_EXIT(run, 1);
            QVERIFY2(run.state.isEmpty(), "the dialog was shown");
            QVERIFY(QFile::exists(dumpPath));
            QVERIFY(QFile::exists(nameless));
            return;
        }
        VERIFY_RAN(run);
        COMPARE_EXIT(run, 0);
        QCOMPARE(run.state.value("visible").toBool(), true);
        QCOMPARE(run.state.value("title").toString(),
                 QString::fromUtf8(CRASHREPORTER_WINDOW_TITLE));
        QCOMPARE(run.state.value("iconNull").toBool(), false);
        QCOMPARE(run.state.value("program").toString(), QStringLiteral("Orvane Studio"));
        QCOMPARE(run.state.value("lineEdit").toString(), dumpPath);
        QCOMPARE(run.state.value("description").toString(),
                 count >= 7 ? QStringLiteral("It froze while saving") : QString());
        QCOMPARE(run.state.value("enabled").toObject(), enabledStates(count >= 8));
        QVERIFY(!QFile::exists(dumpPath));
        QVERIFY(QFile::exists(nameless));
    }

    // Too short a command line shows nothing and touches no file; standard error tells the
    // maker what the program expects, also where no window could be shown at all (a terminal
    // without a display, a package's smoke test).
    void usageLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("withoutDisplay");
        QTest::newRow("none") << QStringList{} << false;
        QTest::newRow("five") << QStringList{"Orvane Studio", "4.2.1", "Linux 6.1", "en", "DIR"}
                              << false;
        QTest::newRow("help") << QStringList{"--help"} << false;
        QTest::newRow("help with a product") << QStringList{"--help", "Orvane Studio"} << false;
        QTest::newRow("help without a display") << QStringList{"--help"} << true;
        QTest::newRow("five without a display")
            << QStringList{"Orvane Studio", "4.2.1", "Linux 6.1", "en", "DIR"} << true;
        QTest::newRow("Qt's platform option without a display")
            << QStringList{"-platform", "xcb", "Orvane Studio"} << true;
    }
    void usageLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withoutDisplay);
        arguments.replaceInStrings(QRegularExpression(QStringLiteral("^DIR$")), dumps->path());
        RunOptions options;
        options.withoutDisplay = withoutDisplay;
        const ReporterRun run = runReporter(arguments, options);
        QVERIFY2(run.finished, qPrintable(run.errors)); // the probe loads with Qt, if at all
        COMPARE_EXIT(run, 1);
        QVERIFY2(run.state.isEmpty(), "the dialog was shown");
        QVERIFY(QFile::exists(dumpPath));
        const QStringList lines =
            run.errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                .filter(QRegularExpression(QStringLiteral("^(?!crashreporter-probe: )")));
        QCOMPARE(lines, QStringList{QStringLiteral(
                            "usage: " CRASHREPORTER_BINARY " PRODUCT VERSION OS LANGUAGE "
                            "DUMP_DIRECTORY DUMP_NAME [DESCRIPTION [UPLOAD_FLAG]]")});
    }

    void qtOptionsAreRemovedFirst_data()
    {
        QTest::addColumn<QStringList>("arguments"); // DIR stands for the dump directory
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("uploadsAllowed");
        QTest::newRow("option with a value among six")
            << QStringList{"Orvane Studio", "4.2.1", "Linux", "-style",
                           "fusion",        "en",    "DIR",   "crash-1"}
            << 0 << QString() << false;
        QTest::newRow("platform option first")
            << QStringList{"-platform", "offscreen", "Orvane Studio", "4.2.1",
                           "Linux",     "en",        "DIR",           "crash-1"}
            << 0 << QString() << false;
        QTest::newRow("option without a value before the description")
            << QStringList{"Orvane Studio", "4.2.1",    "Linux",  "en", "DIR",
                           "crash-1",       "-reverse", "Typing", "1"}
            << 0 << QStringLiteral("Typing") << true;
        QTest::newRow("options do not count")
            << QStringList{"Orvane Studio", "4.2.1", "-style", "fusion", "Linux", "en", "DIR"} << 1
            << QString() << false;
    }
    void qtOptionsAreRemovedFirst()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, description);
        QFETCH(bool, uploadsAllowed);
        arguments.replaceInStrings(QRegularExpression(QStringLiteral("^DIR$")), dumps->path());
        const ReporterRun run = runReporter(arguments);
        VERIFY_RAN(run);
        COMPARE_EXIT(run, exitCode);
        if (exitCode != 0) {
            QVERIFY(run.state.isEmpty());
            return;
        }
        QCOMPARE(run.state.value("program").toString(), QStringLiteral("Orvane Studio"));
        QCOMPARE(run.state.value("lineEdit").toString(), dumpPath);
        QCOMPARE(run.state.value("description").toString(), description);
        QCOMPARE(run.state.value("enabled").toObject(), enabledStates(uploadsAllowed));
        QVERIFY(!QFile::exists(dumpPath));
    }

    // The flag is read where the program starts, so only its start shows it: any decimal
    // integer but zero allows uploads, anything else disables them (an absent flag is the
    // "seven" row of argumentCount).
    void uploadFlag_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("uploadsAllowed");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("-1") << "-1" << true;
        QTest::newRow("007") << "007" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("1.0") << "1.0" << false;
        QTest::newRow("0x1") << "0x1" << false;
        QTest::newRow("above int range") << "2147483648" << false;
    }
    void uploadFlag()
    {
        QFETCH(QString, flag);
        QFETCH(bool, uploadsAllowed);
        const ReporterRun run = runReporter(
            {"Orvane Studio", "4.2.1", "Linux", "en", dumps->path(), "crash-1", "", flag});
        VERIFY_RAN(run);
        COMPARE_EXIT(run, 0);
        QCOMPARE(run.state.value("enabled").toObject(), enabledStates(uploadsAllowed));
    }

    // The ways to close are the dialog's own (tst_reporter); here the real program ends.
    void closingEndsTheProgramAndRemovesTheReport()
    {
        const ReporterRun run = runReporter(
            {"Orvane Studio", "4.2.1", "Linux", "en", dumps->path(), "crash-1", "", "1"});
        VERIFY_RAN(run);
        COMPARE_EXIT(run, 0);
        QVERIFY(!QFile::exists(dumpPath));
    }

    void missingReportFileIsNoError()
    {
        QVERIFY(QFile::remove(dumpPath));
        const ReporterRun run = runReporter(
            {"Orvane Studio", "4.2.1", "Linux", "en", dumps->path(), "crash-1", "", "1"});
        VERIFY_RAN(run);
        COMPARE_EXIT(run, 0);
        QCOMPARE(run.state.value("lineEdit").toString(), dumpPath);
    }

    void accentedDumpDirectory()
    {
        const QString directory = dumps->filePath(QStringLiteral("Rapports d'incident é à ü ß"));
        QVERIFY(QDir().mkpath(directory));
        const QString accentedDump = directory + QStringLiteral("/café-1.dmp");
        touch(accentedDump);
        const ReporterRun run = runReporter(
            {"Éditeur", "4.2.1", "Linux", "en", directory, "café-1", "Ça a planté", "1"});
        VERIFY_RAN(run);
        COMPARE_EXIT(run, 0);
        QCOMPARE(run.state.value("program").toString(), QStringLiteral("Éditeur"));
        QCOMPARE(run.state.value("lineEdit").toString(), accentedDump);
        QCOMPARE(run.state.value("description").toString(), QStringLiteral("Ça a planté"));
        QVERIFY(!QFile::exists(accentedDump));
    }

    void failedUploadNamesItsReasonOnStandardError_data()
    {
        QTest::addColumn<bool>("dumpPresent");
        QTest::addColumn<int>("serverStatus"); // 0: no server of the test's
        QTest::addColumn<QString>("line");
        QTest::newRow("missing report file")
            << false << 0
            << QStringLiteral("crashreporter: upload failed (unreadable-file): the report file "
                              "cannot be read (<dump>: No such file or directory)");
        QTest::newRow("server refusing the report")
            << true << 404
            << QStringLiteral("crashreporter: upload failed (status): the server answered with "
                              "status 404");
    }
    void failedUploadNamesItsReasonOnStandardError()
    {
        QFETCH(bool, dumpPresent);
        QFETCH(int, serverStatus);
        QFETCH(QString, line);
        if (!dumpPresent)
            QVERIFY(QFile::remove(dumpPath));
        std::unique_ptr<ScriptedHttpServer> server;
        if (serverStatus != 0) {
            // The program only ever sends to the URL it was built with.
            const QUrl builtIn(QStringLiteral(CRASHREPORTER_REPORT_URL));
            if (builtIn.scheme() != QLatin1String("http") ||
                builtIn.host() != QLatin1String("127.0.0.1"))
                QSKIP("the built-in report URL is not a local http one");
            server = std::make_unique<ScriptedHttpServer>(
                ScriptedHttpServer::Script(ScriptedHttpServer::reply(serverStatus, "refused")),
                static_cast<std::uint16_t>(builtIn.port(80)));
        }
        RunOptions options;
        options.closeHow = QStringLiteral("upload");
        const ReporterRun run = runReporter(
            {"Orvane Studio", "4.2.1", "Linux", "en", dumps->path(), "crash-1", "", "1"}, options);
        VERIFY_RAN(run);
        COMPARE_EXIT(run, 0);
        QCOMPARE(run.boxes, QStringList{QStringLiteral(
                                "The server seems to be down. Please "
                                "send the report to " CRASHREPORTER_SUPPORT_EMAIL ".")});
        const QStringList lines =
            run.errors.split(QLatin1Char('\n'))
                .filter(QRegularExpression(QStringLiteral("^crashreporter: ")));
        QStringList expected{QString(line).replace(QStringLiteral("<dump>"), dumpPath)};
        // A build with the pending store moves a report it could not send there; one that keeps
        // unsent reports names the one it kept.
        const bool pending = CRASHREPORTER_PENDING_REPORTS && dumpPresent;
        const bool kept = CRASHREPORTER_KEEP_UNSENT_REPORTS && dumpPresent && !pending;
        const QStringList stored = pendingDumps(store);
        QCOMPARE(stored.size(), pending ? 1 : 0);
        if (kept)
            expected << QStringLiteral("crashreporter: the report was not sent and stays at ") +
                            dumpPath;
        if (pending)
            expected << QStringLiteral("crashreporter: the report was not sent and waits at ") +
                            stored[0] + QStringLiteral(" for a later attempt");
        QCOMPARE(lines, expected);
        QCOMPARE(QFile::exists(dumpPath), kept);
        if (server)
            QCOMPARE(server->requests().size(), std::size_t(1));
    }

private:
    std::unique_ptr<QTemporaryDir> dumps;
    QString dumpPath;
    QString store; // the pending store's folder, in dumps
};

// The test needs no GUI application of its own, because the dialog lives in the process it starts.
QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"

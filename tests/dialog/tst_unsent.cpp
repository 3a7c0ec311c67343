// SPDX-License-Identifier: MIT
// What becomes of the report when the dialog closes, after uploads that went through, failed
// or were never tried. The test is built twice, against the build's own setting of
// CRASHREPORTER_KEEP_UNSENT_REPORTS and against the opposite, each with its own dialog library.
// A build with CRASHREPORTER_PENDING_REPORTS moves every unsent report of the table into the
// pending store instead, none being refused as it is; tst_pending tries the store's cases.
// The report's sidecar goes with it in every case.
#include "BuildSettings.h"
#include "MessageBoxCloser.h"
#include "OwnPendingStore.h"
#include "QtTestFiles.h"
#include "ReporterArguments.h"
#include "StandardErrorCapture.h"
#include "TestFiles.h"
#include "UploadAttempt.h"
#include "WidgetLookup.h"
#include "ZCrashReporter.h"

#include <LocalNetwork.h>
#include <ScriptedHttpServer.h>

#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <memory>
#include <vector>

// Lets Qt Test carry the vector as a data column. It has to come before the first addColumn or
// QFETCH that uses the type.
Q_DECLARE_METATYPE(std::vector<int>)

class UnsentReportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { bypassProxies(); }

    void reportAtClose_data()
    {
        QTest::addColumn<std::vector<int>>("answers"); // the server's status for each press
        QTest::addColumn<bool>("unsent");
        QTest::newRow("never tried") << std::vector<int>{} << false;
        QTest::newRow("sent") << std::vector<int>{200} << false;
        QTest::newRow("failed") << std::vector<int>{500} << true;
        QTest::newRow("refused (404)") << std::vector<int>{404} << true;
        QTest::newRow("refused twice") << std::vector<int>{400, 503} << true;
        QTest::newRow("failed, then sent") << std::vector<int>{500, 200} << false;
    }
    void reportAtClose()
    {
        QFETCH(std::vector<int>, answers);
        QFETCH(bool, unsent);
        const auto work = workFolderWithDumps();
        const WorkingDirectory inWork(work->path().toStdString());
        const QString dumps = work->filePath(QStringLiteral("dumps"));
        const QString report = dumps + QStringLiteral("/crash-7.dmp");
        touch(report);
        // The host's sidecar goes wherever the report goes.
        const QString sidecar = dumps + QStringLiteral("/crash-7.extra");
        const QByteArray annotations = "{\"channel\": \"beta\"}";
        writeAll(sidecar, annotations);
        const QString store =
            ownPendingStoreIn(work->filePath(QStringLiteral("state")), CRASHREPORTER_PROGRAM_NAME);
        ScriptedHttpServer server;
        ReporterArguments arguments;
        arguments.dumpDirectory = dumps;
        arguments.dumpName = QStringLiteral("crash-7");
        arguments.uploadTarget = uploadTargetAt(server.url("/upload.php"));

        StandardErrorCapture standardError;
        {
            const auto reporter = makeReporter(arguments);
            for (const int status : answers) {
                server.setScript(ScriptedHttpServer::reply(status, "Thank you.\n"));
                MessageBoxCloser closer;
                QVERIFY(clickUploadAndWait(reporter.get()));
                QVERIFY(closer.seen().has_value());
            }
            QCOMPARE(server.requests().size(), answers.size());
        }
        const bool pending = CRASHREPORTER_PENDING_REPORTS && unsent;
        const bool kept = CRASHREPORTER_KEEP_UNSENT_REPORTS && unsent && !pending;
        QCOMPARE(QFile::exists(report), kept);
        QCOMPARE(QFile::exists(sidecar), kept);
        const QStringList stored = pendingDumps(store);
        QCOMPARE(stored.size(), pending ? 1 : 0);
        if (pending) {
            QString storedSidecar = stored[0];
            storedSidecar.replace(QRegularExpression(QStringLiteral("\\.dmp$")),
                                  QStringLiteral(".extra"));
            QCOMPARE(readAll(storedSidecar), annotations);
        }
        QStringList expected;
        if (kept)
            expected << QStringLiteral("crashreporter: the report was not sent and stays at ") +
                            report;
        if (pending) {
            QCOMPARE(readAll(stored[0]), QByteArray("MDMP"));
            expected << QStringLiteral("crashreporter: the report was not sent and waits at ") +
                            stored[0] + QStringLiteral(" for a later attempt");
        }
        // The failures' own lines are the upload's business.
        const QStringList lines =
            QString::fromStdString(standardError.text())
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                .filter(QRegularExpression(QStringLiteral("^(?!crashreporter: upload failed )")));
        QCOMPARE(lines, expected);
    }
};

QTEST_MAIN(UnsentReportTest)
#include "tst_unsent.moc"

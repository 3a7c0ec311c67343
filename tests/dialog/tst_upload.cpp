// The Upload button end to end in-process: the dialog sends its report to a real receiver on
// a free port, shows the reply or the one warning, and counts successes in the checkpoint
// file of the working directory.
#include "BuildSettings.h"
#include "MessageBoxCloser.h"
#include "QtTestFiles.h"
#include "TestFiles.h"
#include "TestReceiver.h"
#include "WidgetLookup.h"
#include "ZCrashReporter.h"

#include <LocalNetwork.h>
#include <ReportDispatcher.h>
#include <ScriptedHttpServer.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <memory>

namespace {

const QString productName = QStringLiteral("Orvane Studio");
const QString dumpName = QStringLiteral("3f2a9c1e");
// Zero bytes, CR LF and a delimiter look-alike: the dump must arrive untouched.
const char dumpLiteral[] = "MDMP\x93\xa7\0\0\r\n-----------------------------0\xff";
const QByteArray dumpBytes(dumpLiteral, sizeof dumpLiteral - 1);
const QString warningText = QStringLiteral(
    "The server seems to be down. Please send the report to " CRASHREPORTER_SUPPORT_EMAIL ".");

} // namespace

class UploadTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> work;
    std::unique_ptr<WorkingDirectory> inWork;
    std::unique_ptr<TestReceiver> collector;

    QString dumpDirectory() const { return work->filePath(QStringLiteral("dumps")); }
    QString dumpPath() const { return dumpDirectory() + QLatin1Char('/') + dumpName + ".dmp"; }

    std::unique_ptr<ZCrashReporter> makeReporter(const std::string &url,
                                                 const QString &description = QString())
    {
        UploadTarget target = UploadTarget::builtIn();
        target.reportUrl = QString::fromStdString(url).toStdU16String();
        target.transfer.connectTimeoutSeconds = 5;
        target.transfer.stallTimeoutSeconds = 5;
        return std::make_unique<ZCrashReporter>(
            productName, QStringLiteral("2.4.1"), QStringLiteral("Linux 6.1 x86_64"),
            QStringLiteral("en"), dumpDirectory(), dumpName, description, true, target);
    }

    // Presses Upload and returns the box it brought up; a missing box fails the test.
    MessageBoxCloser::Seen pressUpload(ZCrashReporter &reporter)
    {
        MessageBoxCloser closer;
        child<QPushButton>(&reporter, "uploadButton")->click();
        if (!closer.seen())
            qFatal("Upload showed no message box");
        if (closer.boxesSeen() != 1)
            qFatal("Upload showed %d message boxes", closer.boxesSeen());
        return *closer.seen();
    }

    // The report folder the receiver named in its reply.
    QString storedReport(const QString &reply) const
    {
        const auto match = QRegularExpression(QStringLiteral("received as (\\S+)\\.")).match(reply);
        if (!match.hasMatch())
            return QString();
        return collector->storageDir() + QLatin1Char('/') + match.captured(1);
    }

    QString todayLine() const { return QString::number(currentUtcDayNumber()); }

private slots:
    void initTestCase() { bypassProxies(); }

    void init()
    {
        work = workFolderWithDumps();
        writeAll(dumpPath(), dumpBytes);
        // The checkpoint file lies in the working directory, as it does for the program.
        inWork = std::make_unique<WorkingDirectory>(work->path().toStdString());
        collector = std::make_unique<TestReceiver>();
        std::string error;
        QVERIFY2(collector->start(work->filePath(QStringLiteral("reports")), &error),
                 error.c_str());
    }

    void cleanup()
    {
        collector.reset();
        inWork.reset();
        work.reset();
    }

    void sendsTheReportAndShowsTheReply()
    {
        auto reporter = makeReporter(collector->uploadUrl());
        child<QLineEdit>(reporter.get(), "lineEditEmail")
            ->setText(QStringLiteral("  jane@example.org "));
        child<QTextEdit>(reporter.get(), "descriptionTextEdit")
            ->setPlainText(QStringLiteral("Exporting the scene.\n\nIt closed at 80%."));

        const auto box = pressUpload(*reporter);
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, QStringLiteral("Report upload"));
        QVERIFY(box.okIsTheDefaultButton);
        QVERIFY(box.cursorRestored);
        QVERIFY2(box.text.startsWith(QStringLiteral("Thank you.")), qPrintable(box.text));

        const QString report = storedReport(box.text);
        QVERIFY2(!report.isEmpty(), qPrintable(box.text));
        QCOMPARE(readAll(report + "/upload_file_minidump.dmp"), dumpBytes);
        QCOMPARE(readAll(report + "/fields/prod.txt"), productName.toUtf8());
        QCOMPARE(readAll(report + "/fields/ver.txt"), QByteArray("2.4.1"));
        QCOMPARE(readAll(report + "/fields/os.txt"), QByteArray("Linux 6.1 x86_64"));
        QCOMPARE(readAll(report + "/fields/comments_.txt"),
                 QByteArray("  jane@example.org \nExporting the scene.\n\nIt closed at 80%."));

        QVERIFY(!child<QPushButton>(reporter.get(), "uploadButton")->isEnabled());
        QVERIFY(child<QLineEdit>(reporter.get(), "lineEditEmail")->isEnabled());
        QVERIFY(child<QTextEdit>(reporter.get(), "descriptionTextEdit")->isEnabled());
        QVERIFY(child<QPushButton>(reporter.get(), "pushButtonClose")->isEnabled());
        QCOMPARE(readAll(QStringLiteral("checkpoint")),
                 QByteArray::fromStdString(
                     textFileBytes("GBP1\n" + todayLine().toStdString() + "\n1\n")));
    }

    void everySuccessIsCountedInTheCheckpointFile()
    {
        writeAll(QStringLiteral("checkpoint"), "GBP1\n" + todayLine().toUtf8() + "\n5\n");
        for (const char *count : {"6", "7"}) {
            writeAll(dumpPath(), dumpBytes); // the previous dialog deleted it as it went
            auto reporter = makeReporter(collector->uploadUrl());
            QCOMPARE(pressUpload(*reporter).icon, QMessageBox::Information);
            QCOMPARE(readAll(QStringLiteral("checkpoint")),
                     QByteArray::fromStdString(textFileBytes("GBP1\n" + todayLine().toStdString() +
                                                             "\n" + count + "\n")));
        }
    }

    void commentsText_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QByteArray>("comments");
        QTest::newRow("nothing typed") << QString() << QString() << QByteArray("\n");
        QTest::newRow("spaces kept")
            << QStringLiteral(" a@b.c  ") << QStringLiteral(" x ") << QByteArray(" a@b.c  \n x ");
        QTest::newRow("rich description as plain text")
            << QStringLiteral("a@b.c") << QStringLiteral("<p>It <b>crashed</b></p><p>again</p>")
            << QByteArray("a@b.c\nIt crashed\nagain");
        QTest::newRow("non-ASCII as UTF-8")
            << QStringLiteral("zoë@example.org") << QStringLiteral("Ça a planté")
            << QByteArray("zo\xc3\xab@example.org\n\xc3\x87"
                          "a a plant\xc3\xa9");
    }

    void commentsText()
    {
        QFETCH(QString, email);
        QFETCH(QString, description);
        QFETCH(QByteArray, comments);
        auto reporter = makeReporter(collector->uploadUrl(), description);
        child<QLineEdit>(reporter.get(), "lineEditEmail")->setText(email);
        const auto box = pressUpload(*reporter);
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(readAll(storedReport(box.text) + "/fields/comments_.txt"), comments);
    }

    void emptyReplyStillCountsAsSent()
    {
        ScriptedHttpServer server(ScriptedHttpServer::Script(ScriptedHttpServer::reply(200, "")));
        auto reporter = makeReporter(server.url("/upload.php"));
        const auto box = pressUpload(*reporter);
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.text, QString());
        QVERIFY(!child<QPushButton>(reporter.get(), "uploadButton")->isEnabled());
    }

    void failureShowsTheWarningAndAllowsAnotherTry_data()
    {
        QTest::addColumn<int>("status"); // 0: nothing listens
        QTest::addColumn<bool>("dumpPresent");
        QTest::newRow("refused form (400)") << 400 << true;
        QTest::newRow("server error (500)") << 500 << true;
        QTest::newRow("unreachable port") << 0 << true;
        QTest::newRow("missing report file") << 200 << false;
    }

    void failureShowsTheWarningAndAllowsAnotherTry()
    {
        QFETCH(int, status);
        QFETCH(bool, dumpPresent);
        if (!dumpPresent)
            QVERIFY(QFile::remove(dumpPath()));
        auto server = std::make_unique<ScriptedHttpServer>(
            ScriptedHttpServer::Script{ScriptedHttpServer::reply(status, "refused\n")});
        const std::string url = server->url("/upload.php");
        if (status == 0)
            server.reset(); // the port is free again, so the connection is refused

        auto reporter = makeReporter(url);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            const auto box = pressUpload(*reporter);
            QCOMPARE(box.icon, QMessageBox::Warning);
            QCOMPARE(box.title, QStringLiteral("Report upload"));
            QCOMPARE(box.text, warningText);
            QVERIFY(box.okIsTheDefaultButton);
            QVERIFY(box.cursorRestored);
            QVERIFY(child<QPushButton>(reporter.get(), "uploadButton")->isEnabled());
            // Each press is a whole new attempt; a missing dump never reaches the network.
            if (server)
                QCOMPARE(server->requests().size(), std::size_t(dumpPresent ? attempt : 0));
        }
        QVERIFY(!QFile::exists(QStringLiteral("checkpoint")));
    }

    void heldReturnKeyUploadsOnce()
    {
        ScriptedHttpServer server(
            ScriptedHttpServer::Script(ScriptedHttpServer::reply(500, "broken\n")));
        auto reporter = makeReporter(server.url("/upload.php"));
        auto *upload = child<QPushButton>(reporter.get(), "uploadButton");
        reporter->show();
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));

        // Return held down: one real press, then the key's auto-repeat every 30 ms, delivered
        // wherever the focus is, the warning box included, as the window system would.
        const auto keyTarget = [&]() -> QWidget * {
            QWidget *window = QApplication::activeModalWidget();
            if (!window)
                return upload;
            return window->focusWidget() ? window->focusWidget() : window;
        };
        int repeats = 0;
        QTimer repeat;
        QObject::connect(&repeat, &QTimer::timeout, [&] {
            for (const QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
                QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
                QApplication::sendEvent(keyTarget(), &key);
            }
            if (++repeats == 40)
                repeat.stop();
        });
        MessageBoxCloser answersAnyBoxLeftOpen(30000);
        repeat.start(30);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(upload, &press);
        QTRY_VERIFY_WITH_TIMEOUT(!repeat.isActive(), 20000);

        QCOMPARE(server.requests().size(), std::size_t(1));
        QVERIFY(upload->isEnabled());
        // A new press after the key came up is a new attempt.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(upload, &release);
        QApplication::sendEvent(upload, &press);
        QCOMPARE(server.requests().size(), std::size_t(2));
    }
};

QTEST_MAIN(UploadTest)
#include "tst_upload.moc"

// SPDX-License-Identifier: MIT
// The Upload button end to end in-process: the dialog sends its report to a real receiver on
// a free port, shows the reply or the one warning, and counts successes in the checkpoint
// file of the working directory.
#include "BuildSettings.h"
#include "HeldKeyFilter.h"
#include "MessageBoxCloser.h"
#include "QtTestFiles.h"
#include "ReporterArguments.h"
#include "TestFiles.h"
#include "TestReceiver.h"
#include "UploadAttempt.h"
#include "WidgetLookup.h"
#include "WindowSystemClock.h"
#include "XKeyboard.h"
#include "ZCrashReporter.h"

#include <LocalNetwork.h>
#include <ReportDispatcher.h>
#include <ScriptedHttpServer.h>
#include <Sockets.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTranslator>

#include <cstdint>
#include <memory>
#include <string>

namespace {

const QString productName = QStringLiteral("Orvane Studio");
const QString dumpName = QStringLiteral("3f2a9c1e");
// Zero bytes, CR LF and a delimiter look-alike: the dump must arrive untouched.
const char dumpLiteral[] = "MDMP\x93\xa7\0\0\r\n-----------------------------0\xff";
const QByteArray dumpBytes(dumpLiteral, sizeof dumpLiteral - 1);
// For the tests whose tallies go past any limit a build may set; the limit has its own test.
constexpr int noDailyLimit = -1;
const QString warningText = QStringLiteral(
    "The server seems to be down. Please send the report to " CRASHREPORTER_SUPPORT_EMAIL ".");

// Marks the texts of the ZCrashReporter context and leaves every other context to Qt.
class ReporterTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "ZCrashReporter") != 0)
            return QString();
        return QStringLiteral("[ZCrashReporter]") + QString::fromUtf8(sourceText);
    }
    bool isEmpty() const override { return false; }
};

// Every core busy for as long as the object lives, which is when the toolkit misses repeats.
class BusyCores
{
public:
    bool start()
    {
        stress.start(QStringLiteral("stress-ng"), {"--cpu", "4", "--timeout", "90s", "--quiet"});
        return stress.waitForStarted();
    }
    ~BusyCores()
    {
        stress.terminate();
        if (!stress.waitForFinished(10000))
            stress.kill();
        stress.waitForFinished();
    }

private:
    QProcess stress;
};

// Sees every key event before the dialog does: counts the presses of the held key that reach
// one window, a box or the dialog (each once, by its time stamp, however far it travels up),
// and the marker's release.
class KeyWatch : public QObject
{
public:
    explicit KeyWatch(int key) : key_(key) {}
    QPointer<QWidget> window;
    int repeatsOnWindow = 0;
    bool markerSeen = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (type == QEvent::KeyRelease && key->key() == Qt::Key_Shift)
            markerSeen = true;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (type == QEvent::KeyPress && key->key() == key_ && window && widget &&
            widget->window() == window && key->timestamp() != lastCounted) {
            lastCounted = key->timestamp();
            ++repeatsOnWindow;
        }
        return false;
    }

private:
    const int key_;
    ulong lastCounted = 0;
};

/// Counts the presses that reach it past the application's filters.
class PressCounter : public QWidget
{
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent *) override { ++presses; }
};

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

    // With the build's daily limit unless a test counts past it.
    std::unique_ptr<ZCrashReporter>
    makeReporter(const std::string &url, const QString &description = QString(),
                 int dailyLimit = UploadTarget::builtIn().dailyLimit)
    {
        ReporterArguments arguments;
        arguments.productName = productName;
        arguments.productVersion = QStringLiteral("2.4.1");
        arguments.operatingSystem = QStringLiteral("Linux 6.1 x86_64");
        arguments.dumpDirectory = dumpDirectory();
        arguments.dumpName = dumpName;
        arguments.description = description;
        arguments.uploadTarget = uploadTargetAt(url);
        arguments.uploadTarget.transfer.connectTimeoutSeconds = 5;
        arguments.uploadTarget.transfer.stallTimeoutSeconds = 5;
        arguments.uploadTarget.dailyLimit = dailyLimit;
        return ::makeReporter(arguments);
    }

    // Presses Upload and returns the box it brought up; a missing box fails the test.
    MessageBoxCloser::Seen pressUpload(ZCrashReporter &reporter)
    {
        MessageBoxCloser closer;
        if (!clickUploadAndWait(&reporter))
            qFatal("the upload attempt did not end");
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

    // A host's sidecar through the real receiver: its annotation among the summary's other
    // parts, its attachment stored byte for byte.
    void storesTheHostsAnnotationsAndAttachment()
    {
        const QString log = work->filePath(QStringLiteral("session \u00e9.log"));
        const QByteArray logBytes("12:00:01 export started\r\n\0\xff", 27);
        writeAll(log, logBytes);
        QJsonObject sidecar{{QStringLiteral("build_id"), QStringLiteral("4711-beta")},
                            {QStringLiteral("attachments"), log}};
        writeAll(dumpDirectory() + QLatin1Char('/') + dumpName + QStringLiteral(".extra"),
                 QJsonDocument(sidecar).toJson());
        auto reporter = makeReporter(collector->uploadUrl());
        const auto box = pressUpload(*reporter);
        const QString report = storedReport(box.text);
        QVERIFY2(!report.isEmpty(), qPrintable(box.text));

        QCOMPARE(readAll(report + "/upload_file_minidump.dmp"), dumpBytes);
        QCOMPARE(readAll(report + "/attachments/1.bin"), logBytes);
        const QJsonArray others =
            QJsonDocument::fromJson(readAll(report + "/report.json"))["otherParts"].toArray();
        QCOMPARE(others.size(), 2);
        QCOMPARE(others[0]["name"].toString(), QStringLiteral("build_id"));
        QCOMPARE(others[0]["value"].toString(), QStringLiteral("4711-beta"));
        QCOMPARE(others[1]["name"].toString(), QStringLiteral("attachment_session__.log"));
        QCOMPARE(others[1]["clientFilename"].toString(), log);
        QCOMPARE(others[1]["file"].toString(), QStringLiteral("attachments/1.bin"));
    }

    void everySuccessIsCountedInTheCheckpointFile()
    {
        writeAll(QStringLiteral("checkpoint"), "GBP1\n" + todayLine().toUtf8() + "\n5\n");
        for (const char *count : {"6", "7"}) {
            writeAll(dumpPath(), dumpBytes); // the previous dialog deleted it as it went
            auto reporter = makeReporter(collector->uploadUrl(), QString(), noDailyLimit);
            QCOMPARE(pressUpload(*reporter).icon, QMessageBox::Information);
            QCOMPARE(readAll(QStringLiteral("checkpoint")),
                     QByteArray::fromStdString(textFileBytes("GBP1\n" + todayLine().toStdString() +
                                                             "\n" + count + "\n")));
        }
    }

    // The build's CRASHREPORTER_DAILY_UPLOAD_LIMIT holds back a report once the day's tally
    // has reached it, before anything goes out; without a limit any tally sends.
    void dailyLimitOfTheBuild_data()
    {
        QTest::addColumn<int>("tally");
        QTest::addColumn<bool>("sent");
        const bool limited = CRASHREPORTER_DAILY_UPLOADS != -1;
        const int limit = limited ? CRASHREPORTER_DAILY_UPLOADS : 1000000;
        QTest::newRow("one below the limit") << limit - 1 << true;
        QTest::newRow("at the limit") << limit << !limited;
    }

    void dailyLimitOfTheBuild()
    {
        QFETCH(int, tally);
        QFETCH(bool, sent);
        ScriptedHttpServer server(ScriptedHttpServer::Script(ScriptedHttpServer::reply(200, "")));
        const std::string today = todayLine().toStdString();
        const std::string held = "GBP1\n" + today + "\n" + std::to_string(tally) + "\n";
        writeAll(QStringLiteral("checkpoint"), QByteArray::fromStdString(held));
        auto reporter = makeReporter(server.url("/upload.php"));
        const auto box = pressUpload(*reporter);
        QCOMPARE(box.icon, sent ? QMessageBox::Information : QMessageBox::Warning);
        QCOMPARE(server.requests().size(), std::size_t(sent ? 1 : 0));
        const std::string counted =
            textFileBytes("GBP1\n" + today + "\n" + std::to_string(tally + 1) + "\n");
        QCOMPARE(readAll(QStringLiteral("checkpoint")),
                 QByteArray::fromStdString(sent ? counted : held));
    }

    void commentsText_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QByteArray>("comments");
        // clang-format off
        QTest::newRow("nothing typed")                  << QString()                         << QString()                                              << QByteArray("\n");
        QTest::newRow("spaces kept")                    << QStringLiteral(" a@b.c  ")        << QStringLiteral(" x ")                                  << QByteArray(" a@b.c  \n x ");
        QTest::newRow("rich description as plain text") << QStringLiteral("a@b.c")           << QStringLiteral("<p>It <b>crashed</b></p><p>again</p>") << QByteArray("a@b.c\nIt crashed\nagain");
        QTest::newRow("non-ASCII as UTF-8")             << QStringLiteral("zoë@example.org") << QStringLiteral("Ça a planté")                          << QByteArray("zo\xc3\xab@example.org\n\xc3\x87" "a a plant\xc3\xa9");
        // clang-format on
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

    // The server was down, the user tries again: the second press reads the tally afresh,
    // counts once on top of what another reporter wrote meanwhile, and Upload is then done.
    void failureThenSuccessOnTheSameDialog()
    {
        // As the file holds it: in the platform's text mode.
        const auto tally = [this](int count) {
            return QByteArray::fromStdString(textFileBytes("GBP1\n" + todayLine().toStdString() +
                                                           "\n" + std::to_string(count) + "\n"));
        };
        writeAll(QStringLiteral("checkpoint"), tally(5));
        const std::uint16_t port = testSockets::unusedLoopbackPort(); // nothing listens yet
        auto reporter = makeReporter("http://127.0.0.1:" + std::to_string(port) + "/upload.php",
                                     QString(), noDailyLimit);
        auto *upload = child<QPushButton>(reporter.get(), "uploadButton");

        QCOMPARE(pressUpload(*reporter).text, warningText);
        QVERIFY(upload->isEnabled());
        QCOMPARE(readAll(QStringLiteral("checkpoint")), tally(5));

        writeAll(QStringLiteral("checkpoint"), tally(8)); // another reporter's success meanwhile
        ScriptedHttpServer server(
            ScriptedHttpServer::Script(ScriptedHttpServer::reply(200, "stored at last")), port);
        const auto box = pressUpload(*reporter);
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.text, QStringLiteral("stored at last"));
        QCOMPARE(server.requests().size(), std::size_t(1));
        QCOMPARE(readAll(QStringLiteral("checkpoint")), tally(9));

        QVERIFY(!upload->isEnabled());
        const MessageBoxCloser closer;
        QTest::mouseClick(upload, Qt::LeftButton);
        QTest::keyClick(upload, Qt::Key_Space);
        QCOMPARE(closer.boxesSeen(), 0);
        QCOMPARE(server.requests().size(), std::size_t(1));
    }

    void closeAfterASuccessEndsTheDialog()
    {
        auto reporter = makeReporter(collector->uploadUrl());
        reporter->show();
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));
        QCOMPARE(pressUpload(*reporter).icon, QMessageBox::Information);
        QVERIFY(reporter->isVisible());

        const MessageBoxCloser closer;
        QTest::mouseClick(child<QPushButton>(reporter.get(), "pushButtonClose"), Qt::LeftButton);
        QVERIFY(!reporter->isVisible());
        QCOMPARE(reporter->result(), int(QDialog::Rejected));
        QCOMPARE(closer.boxesSeen(), 0);
        reporter.reset();
        QVERIFY(!QFile::exists(dumpPath()));
        QCOMPARE(readAll(QStringLiteral("checkpoint")),
                 QByteArray::fromStdString(
                     textFileBytes("GBP1\n" + todayLine().toStdString() + "\n1\n")));
    }

    void messageBoxTextsGoThroughTheTranslator_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("success: the reply as it came") << 200 << QMessageBox::Information << QStringLiteral("stored");
        QTest::newRow("failure: the warning")          << 500 << QMessageBox::Warning     << QStringLiteral("[ZCrashReporter]") + warningText;
        // clang-format on
    }
    void messageBoxTextsGoThroughTheTranslator()
    {
        QFETCH(int, status);
        QFETCH(QMessageBox::Icon, icon);
        QFETCH(QString, text);
        ScriptedHttpServer server(
            ScriptedHttpServer::Script(ScriptedHttpServer::reply(status, "stored")));
        auto reporter = makeReporter(server.url("/upload.php"));
        ReporterTranslator translator;
        QCoreApplication::installTranslator(&translator);
        const auto box = pressUpload(*reporter);
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(box.icon, icon);
        QCOMPARE(box.title, QStringLiteral("[ZCrashReporter]Report upload"));
        QCOMPARE(box.text, text);
    }

    // Return presses the button on its press, Space on its release.
    void heldKeyUploadsOnce_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("Return") << int(Qt::Key_Return) << QStringLiteral("\r");
        QTest::newRow("Enter") << int(Qt::Key_Enter) << QStringLiteral("\r");
        QTest::newRow("Space") << int(Qt::Key_Space) << QStringLiteral(" ");
    }
    void heldKeyUploadsOnce()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        ScriptedHttpServer server(
            ScriptedHttpServer::Script(ScriptedHttpServer::reply(500, "broken\n")));
        auto reporter = makeReporter(server.url("/upload.php"));
        auto *upload = child<QPushButton>(reporter.get(), "uploadButton");
        reporter->show();
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));

        // The key held down: one real press, then a repeat every 30 ms, each a release and a
        // press with one time stamp and no repeat flag, as X11 mostly delivers them; delivered
        // wherever the focus is, the warning box included.
        const auto keyTarget = [&]() -> QWidget * {
            QWidget *window = QApplication::activeModalWidget();
            if (!window)
                return upload;
            return window->focusWidget() ? window->focusWidget() : window;
        };
        const auto sendKey = [&](QEvent::Type type, ulong timestamp) {
            QKeyEvent event(type, key, Qt::NoModifier, text);
            event.setTimestamp(timestamp);
            QApplication::sendEvent(keyTarget(), &event);
        };
        ulong clock = 1000;
        int repeats = 0;
        QTimer repeat;
        QObject::connect(&repeat, &QTimer::timeout, [&] {
            clock += 30;
            sendKey(QEvent::KeyRelease, clock);
            sendKey(QEvent::KeyPress, clock);
            if (++repeats == 40)
                repeat.stop();
        });
        MessageBoxCloser answersAnyBoxLeftOpen(30000);
        repeat.start(30);
        sendKey(QEvent::KeyPress, clock);
        QTRY_VERIFY_WITH_TIMEOUT(!repeat.isActive(), 20000);

        QCOMPARE(server.requests().size(), std::size_t(1));
        QVERIFY(upload->isEnabled());
        // A new press after the key came up is a new attempt.
        QVERIFY(pressUploadAndWait(reporter.get(), [&] {
            sendKey(QEvent::KeyRelease, clock + 10);
            sendKey(QEvent::KeyPress, clock + 500);
            sendKey(QEvent::KeyRelease, clock + 520);
        }));
        QCOMPARE(server.requests().size(), std::size_t(2));
    }

    // The text boxes are where a held key is meant to repeat: one line or space per repeat.
    void heldKeyStillTypesIntoTheTextBoxes_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        // clang-format off
        QTest::newRow("Return in the description") << "descriptionTextEdit" << int(Qt::Key_Return) << "\n\n\n\n";
        QTest::newRow("Space in the description")  << "descriptionTextEdit" << int(Qt::Key_Space)  << "    ";
        QTest::newRow("Space in the e-mail box")   << "lineEditEmail"       << int(Qt::Key_Space)  << "    ";
        // clang-format on
    }
    void heldKeyStillTypesIntoTheTextBoxes()
    {
        QFETCH(QString, box);
        QFETCH(int, key);
        QFETCH(QString, typed);
        auto reporter = makeReporter(collector->uploadUrl());
        auto *target = child<QWidget>(reporter.get(), box.toLatin1().constData());
        reporter->show();
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));
        const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
        const auto sendKey = [&](QEvent::Type type, ulong timestamp) {
            QKeyEvent event(type, key, Qt::NoModifier, text);
            event.setTimestamp(timestamp);
            QApplication::sendEvent(target, &event);
        };
        sendKey(QEvent::KeyPress, 1000);
        for (const ulong repeatAt : {1660, 1700, 1740}) {
            sendKey(QEvent::KeyRelease, repeatAt);
            sendKey(QEvent::KeyPress, repeatAt);
        }
        const auto *line = qobject_cast<QLineEdit *>(target);
        QCOMPARE(line ? line->text() : qobject_cast<QTextEdit *>(target)->toPlainText(), typed);
    }

    // Each way a window system marks a held key or a press from before the window was shown,
    // and the press that only looks like one.
    void heldKeyFilterJudgesOnePress_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<bool>("releasedBefore"); // a release of the key comes first
        QTest::addColumn<ulong>("releasedAt");
        QTest::addColumn<ulong>("pressedAt");
        QTest::addColumn<ulong>("shownAt"); // the window system's time at the show; 0: unknown
        QTest::addColumn<bool>("delivered");
        // clang-format off
        QTest::newRow("first press")                   << int(Qt::Key_Return) << false << false << 0ul    << 1000ul        << 0ul          << true;
        QTest::newRow("repeat flag")                   << int(Qt::Key_Return) << true  << false << 0ul    << 1000ul        << 0ul          << false;
        QTest::newRow("repeat flag, keypad")           << int(Qt::Key_Enter)  << true  << false << 0ul    << 1000ul        << 0ul          << false;
        QTest::newRow("X11 pair, keypad")              << int(Qt::Key_Enter)  << false << true  << 1030ul << 1030ul        << 0ul          << false;
        QTest::newRow("pressed again later")           << int(Qt::Key_Enter)  << false << true  << 1030ul << 1500ul        << 0ul          << true;
        QTest::newRow("untimed pair")                  << int(Qt::Key_Return) << false << true  << 0ul    << 0ul           << 0ul          << true;
        QTest::newRow("untimed pair, keypad")          << int(Qt::Key_Enter)  << false << true  << 0ul    << 0ul           << 0ul          << true;
        QTest::newRow("Escape, first press")           << int(Qt::Key_Escape) << false << false << 0ul    << 1000ul        << 0ul          << true;
        QTest::newRow("Escape, repeat flag")           << int(Qt::Key_Escape) << true  << false << 0ul    << 1000ul        << 0ul          << false;
        QTest::newRow("Escape, X11 pair")              << int(Qt::Key_Escape) << false << true  << 1030ul << 1030ul        << 0ul          << false;
        QTest::newRow("Escape, pressed again later")   << int(Qt::Key_Escape) << false << true  << 1030ul << 1500ul        << 0ul          << true;
        QTest::newRow("Escape before the show")        << int(Qt::Key_Escape) << false << false << 0ul    << 1000ul        << 2000ul       << false;
        QTest::newRow("Return before the show")        << int(Qt::Key_Return) << false << false << 0ul    << 1000ul        << 2000ul       << false;
        QTest::newRow("Escape after the show")         << int(Qt::Key_Escape) << false << false << 0ul    << 2500ul        << 2000ul       << true;
        QTest::newRow("Escape at the show")            << int(Qt::Key_Escape) << false << false << 0ul    << 2000ul        << 2000ul       << true;
        QTest::newRow("untimed, the show known")       << int(Qt::Key_Escape) << false << false << 0ul    << 0ul           << 2000ul       << true;
        QTest::newRow("before the show, X time wraps") << int(Qt::Key_Escape) << false << false << 0ul    << 0xfffffff0ul  << 0x10ul       << false;
        QTest::newRow("after the show, X time wraps")  << int(Qt::Key_Escape) << false << false << 0ul    << 0x10ul        << 0xfffffff0ul << true;
        // clang-format on
    }
    void heldKeyFilterJudgesOnePress()
    {
        QFETCH(int, key);
        QFETCH(bool, autoRepeat);
        QFETCH(bool, releasedBefore);
        QFETCH(ulong, releasedAt);
        QFETCH(ulong, pressedAt);
        QFETCH(ulong, shownAt);
        QFETCH(bool, delivered);
        PressCounter target;
        HeldKeyFilter filter(&target, [shownAt]() -> std::optional<unsigned long> {
            if (shownAt == 0)
                return std::nullopt;
            return shownAt;
        });
        qApp->installEventFilter(&filter);
        target.show();
        const auto sendKey = [&](QEvent::Type type, bool repeat, ulong timestamp) {
            QKeyEvent event(type, key, Qt::NoModifier, QStringLiteral("\r"), repeat);
            event.setTimestamp(timestamp);
            QApplication::sendEvent(&target, &event);
        };
        if (releasedBefore)
            sendKey(QEvent::KeyRelease, false, releasedAt);
        sendKey(QEvent::KeyPress, autoRepeat, pressedAt);
        qApp->removeEventFilter(&filter);
        QCOMPARE(target.presses, delivered ? 1 : 0);
    }

    // The same through the window system: xdotool holds a key down on the focused Upload
    // button of the real window while every core is busy, which is when Qt's xcb backend fails
    // to flag most repeats. Run under Xvfb with the xcb platform; elsewhere there is no window
    // system to ask.
    void heldKeyUnderX11_data()
    {
        QTest::addColumn<QString>("xdotoolKey");
        QTest::addColumn<int>("qtKey");
        // Return's box comes with its first press and takes the repeats that follow; Space's
        // comes with the first release Qt does not flag, which may be the real one, so Space
        // is held for a time instead.
        QTest::addColumn<int>("repeatsOnTheBox");
        QTest::addColumn<int>("holdMilliseconds");
        QTest::newRow("Return") << QStringLiteral("Return") << int(Qt::Key_Return) << 25 << 0;
        QTest::newRow("Enter") << QStringLiteral("KP_Enter") << int(Qt::Key_Enter) << 25 << 0;
        QTest::newRow("Space") << QStringLiteral("space") << int(Qt::Key_Space) << 0 << 10000;
    }
    void heldKeyUnderX11()
    {
        QFETCH(QString, xdotoolKey);
        QFETCH(int, qtKey);
        QFETCH(int, repeatsOnTheBox);
        QFETCH(int, holdMilliseconds);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the xcb platform (the CTest runs it under Xvfb)");
        ScriptedHttpServer server(
            ScriptedHttpServer::Script(ScriptedHttpServer::reply(500, "broken\n")));
        auto reporter = makeReporter(server.url("/upload.php"));
        child<QPushButton>(reporter.get(), "uploadButton")->setFocus();
        reporter->show();
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));
        XKeyboard keyboard(xdotoolKey);
        QVERIFY(keyboard.focus(*reporter));

        BusyCores busy;
        QVERIFY2(busy.start(), "stress-ng did not start");
        KeyWatch keys(qtKey);
        qApp->installEventFilter(&keys);

        // The box's own event loop is the one that turns while the key is held, so the steps
        // run from a timer: hold until the box has had its share of repeats, let the key up,
        // and once a marker key typed after it has come through (so every repeat before it
        // has too), look at the box and close it with a real press.
        enum class Step
        {
            Holding,
            Releasing,
            Done
        } step = Step::Holding;
        bool boxStayedOpen = false;
        bool boxClosedByForce = false;
        std::size_t postsWhileHeld = 0;
        QElapsedTimer held;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (step == Step::Holding) {
                if (box && !keys.window && keyboard.focus(*box))
                    keys.window = box;
                if ((keys.repeatsOnWindow < repeatsOnTheBox ||
                     !held.hasExpired(holdMilliseconds)) &&
                    !held.hasExpired(30000))
                    return;
                keyboard.up();
                keyboard.typeMarker();
                step = Step::Releasing;
                held.restart();
            } else if (step == Step::Releasing) {
                // A box that came with the release did not have the keyboard: the marker went
                // to the blocked dialog and is typed again on the box.
                if (box && !keys.window && keyboard.focus(*box)) {
                    keys.window = box;
                    keys.markerSeen = false;
                    keyboard.typeMarker();
                    return;
                }
                // A build with the progress display shows the box once its worker has the
                // answer, which may be after the marker. A marker or a box that never comes
                // fails the test below instead of hanging it.
                if ((!keys.markerSeen || !box) && !held.hasExpired(20000))
                    return;
                boxStayedOpen = box && box == keys.window;
                postsWhileHeld = server.requests().size();
                if (box)
                    keyboard.press(); // a new press after the release closes it
                step = Step::Done;
                held.restart();
            } else if (step == Step::Done) {
                // A box the press did not close fails the test below instead of hanging it.
                if (box && held.hasExpired(10000)) {
                    boxClosedByForce = true;
                    box->reject();
                }
                if (!box)
                    watch.stop();
            }
        });
        held.start();
        watch.start(20);
        keyboard.down();
        QTRY_VERIFY_WITH_TIMEOUT(!watch.isActive(), 60000);
        qApp->removeEventFilter(&keys);
        QCOMPARE(step, Step::Done);

        QCOMPARE(postsWhileHeld, std::size_t(1));
        QVERIFY(boxStayedOpen);
        QVERIFY2(
            keys.repeatsOnWindow >= repeatsOnTheBox,
            qPrintable(QStringLiteral("%1 repeats reached the box").arg(keys.repeatsOnWindow)));
        QVERIFY2(!boxClosedByForce, "the press after the release did not close the box");
        QCOMPARE(server.requests().size(), std::size_t(1));

        // Back on the dialog, a new press is a new attempt.
        QVERIFY(keyboard.focus(*reporter));
        MessageBoxCloser answersTheSecondWarning;
        keyboard.press();
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), std::size_t(2), 10000);
        QTRY_VERIFY(answersTheSecondWarning.seen().has_value());
    }

    // Escape hammered at a frozen program: held since before the dialog was shown, it must not
    // close the dialog as it appears, nor may a press stamped before the show or one flagged as
    // a repeat, all on the X server's clock; a new press closes it. Every core is busy, so
    // that Qt's xcb backend leaves most repeats unflagged.
    void heldEscapeUnderX11()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the xcb platform (the CTest runs it under Xvfb)");
        auto reporter = makeReporter(collector->uploadUrl());
        const std::optional<unsigned long> beforeTheShow = windowSystemTime();
        QVERIFY(beforeTheShow.has_value());
        BusyCores busy;
        QVERIFY2(busy.start(), "stress-ng did not start");
        XKeyboard keyboard(QStringLiteral("Escape"));
        keyboard.down();
        // Past the server's delay before the first repeat (660 ms unless told otherwise).
        QTest::qWait(1000);

        KeyWatch keys(Qt::Key_Escape);
        keys.window = reporter.get();
        qApp->installEventFilter(&keys);
        reporter->show();
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));
        QVERIFY(keyboard.focus(*reporter));
        QTRY_VERIFY_WITH_TIMEOUT(keys.repeatsOnWindow >= 25 || !reporter->isVisible(), 30000);
        QVERIFY2(reporter->isVisible(), "the held Escape closed the dialog");
        keyboard.up();
        keyboard.typeMarker();
        QTRY_VERIFY_WITH_TIMEOUT(keys.markerSeen, 20000);
        qApp->removeEventFilter(&keys);
        QVERIFY2(reporter->isVisible(), "the held Escape closed the dialog");

        const auto sendEscape = [&](bool repeat, ulong timestamp) {
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, Qt::Key_Escape, Qt::NoModifier, QString(), repeat);
                event.setTimestamp(timestamp);
                QApplication::sendEvent(reporter->focusWidget(), &event);
            }
        };
        sendEscape(false, *beforeTheShow);
        QVERIFY2(reporter->isVisible(), "an Escape from before the show closed the dialog");
        const std::optional<unsigned long> now = windowSystemTime();
        QVERIFY(now.has_value());
        sendEscape(true, *now);
        QVERIFY2(reporter->isVisible(), "a repeated Escape closed the dialog");

        keyboard.press();
        QTRY_VERIFY_WITH_TIMEOUT(!reporter->isVisible(), 10000);
        QCOMPARE(reporter->result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(UploadTest)
#include "tst_upload.moc"

// SPDX-License-Identifier: MIT
// The window of `--send-pending`, driven by keys: Send tries each report due once, with its own
// record's words and product identity, and the store and the list say what became of each
// after each way an attempt ends; Not now and Delete; the choice to send without asking.
#include "AutoSendConsent.h"
#include "BuildSettings.h"
#include "DialogLanguage.h"
#include "MessageBoxCloser.h"
#include "OwnPendingStore.h"
#include "PendingReportsWindow.h"
#include "PendingSend.h"
#include "PendingStore.h"
#include "QtTestFiles.h"
#include "ReporterArguments.h"
#include "TestFiles.h"
#include "UploadAttempt.h"
#include "WidgetLookup.h"
#include "ZCrashReporter.h"

#include <LocalNetwork.h>
#include <ScriptedHttpServer.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <memory>

namespace {

const std::int64_t longAgo = 1700000000; // 2023-11-14

/// A store in a temporary folder holding one report, whose record is what a dialog of another
/// product kept after attempts failed attempts.
struct StoreWithReport
{
    std::unique_ptr<QTemporaryDir> work = workFolderWithDumps();
    std::string folder = work->filePath(QStringLiteral("pending")).toStdString();
    PendingStore store{folder, {}};

    explicit StoreWithReport(int attempts = 1, std::int64_t notBefore = 0)
    {
        PendingRecord record;
        record.textFields = {
            {"comments_", "me@example.org\nIt froze at \xc2\xabSave\xc2\xbb.\nTwice."},
            {"os", "Linux"},
            {"prod", "Kestrel Paint"},
            {"ver", "0.9"}};
        record.fileFieldName = "upload_file_minidump";
        record.fileName = "/home/j\xc3\xa4ne/crashes/k-1.dmp";
        record.firstAttempt = record.lastAttempt = longAgo;
        record.attempts = attempts;
        record.lastFailure = "connect";
        record.notBefore = notBefore;
        const QString dump = work->filePath(QStringLiteral("k-1.dmp"));
        writeFile(dump.toStdString(), "MDMP kestrel");
        StoreOptions options;
        options.now = [] { return longAgo; };
        PendingStore keeper(folder, options);
        if (keeper.keep(dump.toStdString(), record).result != KeepOutcome::Result::Kept)
            qFatal("the report could not be kept");
    }
    UploadTarget target(const ScriptedHttpServer &server) const
    {
        UploadTarget target = uploadTargetAt(server.url("/upload.php"));
        target.checkpointPath = work->filePath(QStringLiteral("checkpoint")).toStdU16String();
        return target;
    }
};

std::string answer(const std::string &how)
{
    if (how == "503 later")
        return ScriptedHttpServer::reply(503, "busy", "Retry-After: 120\r\n");
    if (how == "429 later")
        return ScriptedHttpServer::reply(429, "slow down", "Retry-After: 3600\r\n");
    return ScriptedHttpServer::reply(std::stoi(how), "Thank you.\n");
}

/// The window over pending's store, shown, sending to target.
std::unique_ptr<PendingReportsWindow> shownWindow(PendingStore &store, const UploadTarget &target)
{
    auto window =
        std::make_unique<PendingReportsWindow>(store, store.list(), QStringLiteral("en"), target);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qFatal("the pending window was not shown");
    return window;
}

QString statusOf(const PendingReportsWindow &window, int row = 0)
{
    return child<QTreeWidget>(const_cast<PendingReportsWindow *>(&window), "reportList")
        ->topLevelItem(row)
        ->text(PendingReportsWindow::StatusColumn);
}

/// Waits until the attempt of row has ended: its status is no longer empty nor "Sending".
bool attemptEnded(const PendingReportsWindow &window, int row = 0)
{
    return QTest::qWaitFor([&] {
        const QString status = statusOf(window, row);
        return !status.isEmpty() && !status.startsWith(QStringLiteral("Sending"));
    });
}

/// The request's body with its boundary, drawn afresh for each attempt, taken out.
std::string withoutBoundary(const std::string &request)
{
    const std::size_t head = request.find("\r\n\r\n");
    std::string body = request.substr(head + 4);
    const std::size_t end = body.find("\r\n");
    const std::string boundary = body.substr(0, end);
    for (std::size_t at = body.find(boundary); at != std::string::npos;
         at = body.find(boundary, at))
        body.replace(at, boundary.size(), "BOUNDARY");
    return body;
}

} // namespace

class PendingWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { bypassProxies(); }

    // Each way an attempt ends, and what becomes of the report; Return presses Send, the
    // default button, with the focus where the window puts it.
    void sendEndsEachWay_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("attemptsBefore");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("notBefore"); // the kept record has a not-before time
        QTest::addColumn<QString>("status");
        QTest::newRow("down") << "down" << 1 << true << false << "Not sent; kept for later";
        QTest::newRow("503, Retry-After")
            << "503 later" << 1 << true << true << "Not sent; kept for later, not before";
        QTest::newRow("429, Retry-After")
            << "429 later" << 1 << true << true << "Not sent; kept for later, not before";
        QTest::newRow("500") << "500" << 1 << true << false << "Not sent; kept for later";
        QTest::newRow("413") << "413" << 1 << false << false << "Refused by the server; removed";
        QTest::newRow("400") << "400" << 1 << false << false << "Refused by the server; removed";
        QTest::newRow("500, last attempt") << "500" << CRASHREPORTER_PENDING_MAX_ATTEMPTS - 1
                                           << false << false << "Not sent after";
        QTest::newRow("200") << "200" << 1 << false << false << "Sent";
    }
    void sendEndsEachWay()
    {
        QFETCH(QString, answer);
        QFETCH(int, attemptsBefore);
        QFETCH(bool, kept);
        QFETCH(bool, notBefore);
        QFETCH(QString, status);
        StoreWithReport pending(attemptsBefore);
        std::unique_ptr<ScriptedHttpServer> server = std::make_unique<ScriptedHttpServer>();
        UploadTarget target = pending.target(*server);
        if (answer == QLatin1String("down"))
            server.reset(); // nobody listens at its port any more
        else
            server->setScript(::answer(answer.toStdString()));

        const auto windowShown = shownWindow(pending.store, target);
        PendingReportsWindow &window = *windowShown;
        QTest::keyClick(window.focusWidget(), Qt::Key_Return);
        QVERIFY(attemptEnded(window));
        QVERIFY2(statusOf(window).startsWith(status), qPrintable(statusOf(window)));

        const std::vector<PendingReport> left = pending.store.list();
        QCOMPARE(left.size(), kept ? 1u : 0u);
        if (kept) {
            QCOMPARE(left[0].record.attempts, attemptsBefore + 1);
            QCOMPARE(left[0].record.notBefore > longAgo, notBefore);
        }
        // The one sent counts in the checkpoint, the others do not.
        QCOMPARE(readAll(QString::fromStdU16String(target.checkpointPath)).isEmpty(),
                 answer != QLatin1String("200"));
        // One attempt a run: Send is spent.
        QVERIFY(!child<QPushButton>(&window, "sendButton")->isEnabled());
        if (server)
            QCOMPARE(server->requests().size(), 1u);
    }

    // A report whose dialog upload failed goes out from the window with the words, the
    // product identity and the file part's name of its dialog, byte for byte.
    void sentAsTheDialogSentIt()
    {
        const auto work = workFolderWithDumps();
        const WorkingDirectory inWork(work->path().toStdString());
        const QString folder = ownPendingStoreIn(work->filePath(QStringLiteral("st\u00e4te")),
                                                 CRASHREPORTER_PROGRAM_NAME);
        const QString dumps = work->filePath(QStringLiteral("dumps"));
        writeFile((dumps + QStringLiteral("/crash-7.dmp")).toStdString(), "MDMP the dump");
        ScriptedHttpServer server(answer("500"));
        ReporterArguments arguments;
        arguments.dumpDirectory = dumps;
        arguments.dumpName = QStringLiteral("crash-7");
        arguments.uploadTarget = uploadTargetAt(server.url("/upload.php"));
        {
            const auto reporter = makeReporter(arguments);
            child<QLineEdit>(reporter.get(), "lineEditEmail")
                ->setText(QStringLiteral("me@example.org"));
            child<QTextEdit>(reporter.get(), "descriptionTextEdit")
                ->setPlainText(QStringLiteral("It crashed at \u00abSave\u00bb.\nTwice."));
            MessageBoxCloser closer;
            QVERIFY(clickUploadAndWait(reporter.get()));
        }
        PendingStore store(folder.toStdString());
        QCOMPARE(store.list().size(), 1u);

        server.setScript(answer("200"));
        const auto windowShown = shownWindow(store, uploadTargetAt(server.url("/upload.php")));
        PendingReportsWindow &window = *windowShown;
        QTest::keyClick(window.focusWidget(), Qt::Key_Return);
        QVERIFY(attemptEnded(window));
        QCOMPARE(statusOf(window), QStringLiteral("Sent"));
        const std::vector<std::string> requests = server.requests();
        QCOMPARE(requests.size(), 2u);
        QCOMPARE(withoutBoundary(requests[1]), withoutBoundary(requests[0]));
        QVERIFY(requests[1].find("name=\"prod\"\r\n\r\nOrvane Studio\r\n") != std::string::npos);
        QVERIFY(store.list().empty());
    }

    // The list shows each report's own record; one not yet due is listed, not sent.
    void notDueIsListedNotSent()
    {
        StoreWithReport pending(1, currentUtcSeconds() + 3600);
        ScriptedHttpServer server(answer("200"));
        const auto windowShown = shownWindow(pending.store, pending.target(server));
        PendingReportsWindow &window = *windowShown;
        const QTreeWidgetItem *row = child<QTreeWidget>(&window, "reportList")->topLevelItem(0);
        QCOMPARE(row->text(PendingReportsWindow::ProductColumn),
                 QStringLiteral("Kestrel Paint 0.9"));
        QCOMPARE(row->text(PendingReportsWindow::DescriptionColumn),
                 QStringLiteral("It froze at \u00abSave\u00bb."));
        QVERIFY(!row->text(PendingReportsWindow::NotBeforeColumn).isEmpty());
        QVERIFY(!row->text(PendingReportsWindow::SizeColumn).isEmpty());
        QTest::keyClick(window.focusWidget(), Qt::Key_Return);
        QVERIFY(attemptEnded(window));
        QVERIFY2(statusOf(window).startsWith(QStringLiteral("Not sent: not before")),
                 qPrintable(statusOf(window)));
        QCOMPARE(server.requests().size(), 0u);
        QCOMPARE(pending.store.list().size(), 1u);
    }

    // Tab goes through the window in reading order; Delete (Space on it) removes the report,
    // Escape is Not now and keeps what is left.
    void keysDeleteAndNotNow()
    {
        StoreWithReport pending;
        ScriptedHttpServer server(answer("200"));
        const auto windowShown = shownWindow(pending.store, pending.target(server));
        PendingReportsWindow &window = *windowShown;
        QList<QWidget *> order{child<QTreeWidget>(&window, "reportList")};
        if (CRASHREPORTER_OFFER_AUTO_SEND)
            order << child<QCheckBox>(&window, "alwaysSend");
        order << child<QPushButton>(&window, "deleteButton")
              << child<QPushButton>(&window, "sendButton")
              << child<QPushButton>(&window, "notNowButton");
        for (QWidget *expected : order) {
            QCOMPARE(window.focusWidget(), expected);
            QVERIFY(!expected->accessibleName().isEmpty());
            QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(window.focusWidget(), order.first());
        // Back to Delete and press it.
        QTest::keyClick(window.focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(window.focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(window.focusWidget(), Qt::Key_Backtab);
        QCOMPARE(window.focusWidget(), child<QPushButton>(&window, "deleteButton"));
        QTest::keyClick(window.focusWidget(), Qt::Key_Space);
        QCOMPARE(statusOf(window), QStringLiteral("Deleted"));
        QVERIFY(pending.store.list().empty());

        StoreWithReport other;
        const auto laterShown = shownWindow(other.store, other.target(server));
        PendingReportsWindow &later = *laterShown;
        QTest::keyClick(later.focusWidget(), Qt::Key_Escape);
        QVERIFY(!later.isVisible());
        QCOMPARE(other.store.list().size(), 1u);
        QCOMPARE(server.requests().size(), 0u);
    }

    // In each language the build holds, the window's texts are translated and fit, at its start
    // size and as far as the user can shrink it.
    void windowFitsInEachLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("send"); // Send's text there
        QTest::addColumn<bool>("smallest");
        for (const bool smallest : {false, true}) {
            const char *const size = smallest ? ", smallest" : "";
            QTest::addRow("source texts%s", size) << "en"
                                                  << "Send" << smallest;
            QTest::addRow("German%s", size) << "de"
                                            << "Senden" << smallest;
            QTest::addRow("French%s", size) << "fr"
                                            << "Envoyer" << smallest;
        }
    }
    void windowFitsInEachLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, send);
        QFETCH(bool, smallest);
        const DialogLanguage dialogLanguage(language);
        if (language != QLatin1String("en") && dialogLanguage.catalogue() != language)
            QSKIP("this build holds no catalogue for the language");
        StoreWithReport pending(1, currentUtcSeconds() + 3600);
        ScriptedHttpServer server;
        PendingReportsWindow window(pending.store, pending.store.list(), language,
                                    pending.target(server));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle() == QLatin1String("Orvane crash reporter"),
                 language == QLatin1String("en"));
        QCOMPARE(child<QPushButton>(&window, "sendButton")->text(), send);
        if (smallest) {
            window.resize(window.minimumSize());
            QTRY_COMPARE(window.size(), window.minimumSize());
            window.layout()->activate();
        }
        for (const QWidget *widget : window.findChildren<QWidget *>()) {
            const auto *const label = qobject_cast<const QLabel *>(widget);
            if (!label && !qobject_cast<const QAbstractButton *>(widget))
                continue;
            if (!widget->isVisible())
                continue;
            // Wrapped text is held to its width, as in the crash dialog.
            const QSize needed = label && label->wordWrap()
                                     ? QSize(label->minimumSizeHint().width(),
                                             smallest ? 0 : label->heightForWidth(label->width()))
                                     : widget->minimumSizeHint();
            QVERIFY2(widget->width() >= needed.width() && widget->height() >= needed.height(),
                     qPrintable(widget->objectName()));
            QVERIFY2(window.rect().contains(widget->geometry()), qPrintable(widget->objectName()));
        }
        // The start size shows each column whole.
        if (!smallest) {
            const QTreeWidget *list = child<QTreeWidget>(&window, "reportList");
            QVERIFY(list->header()->length() <= list->viewport()->width());
        }
    }

    // The choice to send without asking is noted only when the user ticks it and sends; a run
    // with it sends what is due and leaves what is not.
    void alwaysSendChoice()
    {
        if (!CRASHREPORTER_OFFER_AUTO_SEND)
            QSKIP("the build does not offer to send without asking");
        for (const bool ticked : {false, true}) {
            StoreWithReport pending;
            ScriptedHttpServer server(answer("200"));
            const auto windowShown = shownWindow(pending.store, pending.target(server));
            PendingReportsWindow &window = *windowShown;
            if (ticked)
                child<QCheckBox>(&window, "alwaysSend")->click();
            QTest::keyClick(window.focusWidget(), Qt::Key_Return);
            QVERIFY(attemptEnded(window));
            QCOMPARE(AutoSendConsent(pending.folder).given(), ticked);
        }

        StoreWithReport due;
        ScriptedHttpServer server(answer("200"));
        sendDueReports(due.store, due.store.list(), due.target(server));
        QVERIFY(due.store.list().empty());
        StoreWithReport waiting(1, currentUtcSeconds() + 3600);
        sendDueReports(waiting.store, waiting.store.list(), waiting.target(server));
        QCOMPARE(waiting.store.list().size(), 1u);
        QCOMPARE(server.requests().size(), 1u);
    }
};

QTEST_MAIN(PendingWindowTest)
#include "tst_pendingwindow.moc"

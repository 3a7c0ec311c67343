// SPDX-License-Identifier: MIT
// The wait at Upload against a receiver that reads slowly. Built once with this build's
// settings and once with the progress display switched on, so both ways are tested in every
// build: with the display the window goes on repainting, shows the body going out and can
// cancel; without it the dialog runs no event loop until the dispatch has returned.
#include "BackgroundUpload.h"
#include "BuildSettings.h"
#include "DialogLanguage.h"
#include "MessageBoxCloser.h"
#include "OwnPendingStore.h"
#include "QtTestFiles.h"
#include "ReporterArguments.h"
#include "TestFiles.h"
#include "WidgetLookup.h"
#include "XKeyboard.h"
#include "ZCrashReporter.h"

#include <LocalNetwork.h>
#include <ReportDispatcher.h>
#include <ScriptedHttpServer.h>
#ifndef _WIN32
#include <StandardErrorCapture.h>
#endif

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace {

const QString dumpName = QStringLiteral("5e77a0c2");
constexpr int dumpBytes = 5 * 1024 * 1024;
// 16 KiB every 62 ms: about 256 KiB/s, so the dump takes some 20 s to go out.
constexpr int slowReadPauseMilliseconds = 62;
// A cancel is to end the attempt within a second; the rest is room for a busy two-core machine.
constexpr int cancelMilliseconds = 1000;
constexpr int cancelMarginMilliseconds = 1000;

const std::string thanks = "thanks, received";

// Bytes that no compression shrinks much, so the body is as long as the dump.
QByteArray noisyDump()
{
    QByteArray bytes(dumpBytes, '\0');
    std::uint32_t state = 0x2545F491u;
    for (char &byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

ScriptedHttpServer::Script slowReader()
{
    ScriptedHttpServer::Script script(ScriptedHttpServer::reply(200, thanks));
    script.readPauseMilliseconds = slowReadPauseMilliseconds;
    return script;
}

// Counts the paint events of one widget.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The layout under top that holds widget itself, or null.
QLayout *layoutHolding(QLayout *top, QWidget *widget)
{
    if (top->indexOf(widget) >= 0)
        return top;
    for (int index = 0; index < top->count(); ++index) {
        if (QLayout *inner = top->itemAt(index)->layout()) {
            if (QLayout *holding = layoutHolding(inner, widget))
                return holding;
        }
    }
    return nullptr;
}

// Runs the event loop until done() holds or the time is up; true when done() ended it.
template <typename Done> bool waitUntil(Done done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.hasExpired(milliseconds))
            return false;
        QTest::qWait(10);
    }
    return true;
}

// The ways a press of Upload can reach it while an attempt runs.
enum class SecondPress
{
    SpaceOnUpload, // the key where a window that is not the active one kept the focus
    Click,         // a click() of the button, as a mnemonic or an accessibility tool makes it
    ClickedSignal, // the button's signal itself, which reaches the slot past any button state
};

// The ways a user presses Cancel.
enum class CancelPress
{
    SpaceOnCancel,
    MouseClick,
    Click, // click(), as a mnemonic or an accessibility tool makes it
};

} // namespace

Q_DECLARE_METATYPE(SecondPress)
Q_DECLARE_METATYPE(CancelPress)

class UploadProgressTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> work;
    std::unique_ptr<WorkingDirectory> inWork;
    std::unique_ptr<ScriptedHttpServer> server;
    QString store; // the pending store's folder, in work

    QString dumpPath() const
    {
        return work->filePath(QStringLiteral("dumps")) + QLatin1Char('/') + dumpName + ".dmp";
    }

    std::unique_ptr<ZCrashReporter> makeReporter(const QString &language = QStringLiteral("en"))
    {
        ReporterArguments arguments;
        arguments.language = language;
        arguments.dumpDirectory = work->filePath(QStringLiteral("dumps"));
        arguments.dumpName = dumpName;
        arguments.uploadTarget = uploadTargetAt(server->url("/upload.php"));
        arguments.uploadTarget.transfer.connectTimeoutSeconds = 10;
        // What the slow receiver holds buffered of a cancelled attempt it reads to its end
        // before it takes the next connection.
        arguments.uploadTarget.transfer.stallTimeoutSeconds = 60;
        auto reporter = ::makeReporter(arguments);
        reporter->show();
        return reporter;
    }

    static bool uploadRunning(ZCrashReporter &reporter)
    {
        return child<QPushButton>(&reporter, "cancelButton")->isVisible();
    }

    // Presses Upload and waits until part of the body has gone out, but not all of it.
    static void startUpload(ZCrashReporter &reporter)
    {
        auto *progress = child<QProgressBar>(&reporter, "uploadProgress");
        child<QPushButton>(&reporter, "uploadButton")->click();
        QVERIFY(uploadRunning(reporter));
        QVERIFY(waitUntil([&] { return progress->value() > 0; }, 10000));
        QVERIFY(progress->value() < progress->maximum());
    }

    // Starts an attempt by Space on Upload in the active window, so that the focus is on Cancel.
    static void startUploadByKeyboard(ZCrashReporter &reporter)
    {
        QVERIFY(QTest::qWaitForWindowExposed(&reporter));
        reporter.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&reporter));
        auto *upload = child<QPushButton>(&reporter, "uploadButton");
        upload->setFocus();
        QTest::keyClick(upload, Qt::Key_Space);
        QVERIFY(uploadRunning(reporter));
    }

    static void pressCancel(ZCrashReporter &reporter, CancelPress press)
    {
        auto *cancel = child<QPushButton>(&reporter, "cancelButton");
        switch (press) {
        case CancelPress::SpaceOnCancel:
            QTest::keyClick(cancel, Qt::Key_Space);
            break;
        case CancelPress::MouseClick:
            QTest::mouseClick(cancel, Qt::LeftButton);
            break;
        case CancelPress::Click:
            cancel->click();
            break;
        }
    }

    static bool checkpointWritten() { return QFile::exists(QStringLiteral("checkpoint")); }

private slots:
    void initTestCase() { bypassProxies(); }

    void init()
    {
        work = workFolderWithDumps();
        writeAll(dumpPath(), noisyDump());
        store =
            ownPendingStoreIn(work->filePath(QStringLiteral("state")), CRASHREPORTER_PROGRAM_NAME);
        inWork = std::make_unique<WorkingDirectory>(work->path().toStdString());
        server = std::make_unique<ScriptedHttpServer>(slowReader());
    }

    void cleanup()
    {
        server.reset();
        inWork.reset();
        work.reset();
    }

    // Without the display the dispatch blocks the event loop: a zero timer queued before the
    // press fires only once the receiver has the whole request, in the reply box's loop.
    void noEventLoopRunsDuringTheUpload()
    {
        if (CRASHREPORTER_UPLOAD_PROGRESS)
            QSKIP("the upload runs beside the event loop in this build");
        // Half a megabyte at the slow rate: two seconds in which a running loop would fire it.
        writeAll(dumpPath(), noisyDump().left(512 * 1024));
        const auto reporter = makeReporter();
        int requestsWhenFired = -1;
        QTimer::singleShot(0, [&] { requestsWhenFired = int(server->requests().size()); });
        MessageBoxCloser closer(60000);
        child<QPushButton>(reporter.get(), "uploadButton")->click();
        QVERIFY(closer.seen());
        QCOMPARE(closer.seen()->icon, QMessageBox::Information);
        QCOMPARE(requestsWhenFired, 1);
    }

    // The window repaints while the body goes out at 256 KiB/s, the display rises, Cancel ends
    // the attempt within a second with nothing counted and no box, and Upload then succeeds.
    void progressRisesAndCancelEndsTheAttempt()
    {
        if (!CRASHREPORTER_UPLOAD_PROGRESS)
            QSKIP("the upload blocks the window in this build");
        const auto reporter = makeReporter();
        auto *progress = child<QProgressBar>(reporter.get(), "uploadProgress");
        auto *upload = child<QPushButton>(reporter.get(), "uploadButton");
        auto *cancel = child<QPushButton>(reporter.get(), "cancelButton");
        const PaintCounter painted(progress);
        MessageBoxCloser closer(60000);
#ifndef _WIN32
        auto errors = std::make_unique<StandardErrorCapture>();
#endif
        startUpload(*reporter);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!upload->isVisible());

        const int first = progress->value();
        const int paintsBefore = painted.paints;
        QVERIFY(waitUntil([&] { return progress->value() > first; }, 10000));
        QVERIFY2(painted.paints > paintsBefore, "the progress display was not repainted");
        QVERIFY(uploadRunning(*reporter));
        // Cancel takes no click within the double-click time of the press of Upload.
        QTest::qWait(QApplication::doubleClickInterval());

        QElapsedTimer clock;
        clock.start();
        cancel->click();
        const bool ended = waitUntil([&] { return upload->isVisible(); },
                                     cancelMilliseconds + cancelMarginMilliseconds);
        const qint64 took = clock.elapsed();
        QVERIFY2(ended, "the attempt went on past the cancel");
        QVERIFY2(took <= cancelMilliseconds + cancelMarginMilliseconds,
                 qPrintable(QString::number(took)));
        qInfo("the cancel took %lld ms", static_cast<long long>(took));
        QVERIFY(upload->isEnabled());
        QVERIFY(!cancel->isVisible());
        QVERIFY(!progress->isVisible());
        QTest::qWait(200);
        QCOMPARE(closer.boxesSeen(), 0);
        QVERIFY(!checkpointWritten());
#ifndef _WIN32
        const std::string written = errors->text();
        errors.reset();
        QVERIFY2(written.find("upload failed (cancelled)") != std::string::npos, written.c_str());
#endif

        // The receiver has read what it holds of the cancelled request by the time it takes
        // the next one; no request of the attempt came through whole.
        server->setScript(ScriptedHttpServer::Script(ScriptedHttpServer::reply(200, thanks)));
        upload->click();
        QVERIFY(waitUntil([&] { return closer.seen().has_value(); }, 60000));
        QCOMPARE(closer.seen()->icon, QMessageBox::Information);
        QCOMPARE(closer.seen()->text, QString::fromStdString(thanks));
        QVERIFY(!upload->isEnabled());
        QVERIFY(checkpointWritten());
        const auto requests = server->requests();
        QCOMPARE(requests.size(), std::size_t(2));
        QVERIFY(requests[0].size() < std::size_t(dumpBytes));
        QVERIFY(requests[1].size() > std::size_t(dumpBytes));
    }

    // Closing the window mid-upload cancels the attempt first and returns promptly; the report
    // was not sent, so a build with the pending store moves it there, and one that keeps unsent
    // reports keeps it.
    void closingMidUploadCancelsIt()
    {
        if (!CRASHREPORTER_UPLOAD_PROGRESS)
            QSKIP("the upload blocks the window in this build");
        auto reporter = makeReporter();
        MessageBoxCloser closer(60000);
        startUpload(*reporter);
        if (QTest::currentTestFailed())
            return;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(reporter->close());
        const qint64 took = clock.elapsed();
        QVERIFY2(took <= cancelMilliseconds + cancelMarginMilliseconds,
                 qPrintable(QString::number(took)));
        QVERIFY(!uploadRunning(*reporter));
        reporter.reset();
        QTest::qWait(200);
        QCOMPARE(closer.boxesSeen(), 0);
        QVERIFY(!checkpointWritten());
        const QByteArray dump = noisyDump();
        const QStringList stored = pendingDumps(store);
        QCOMPARE(stored.size(), CRASHREPORTER_PENDING_REPORTS ? 1 : 0);
        if (CRASHREPORTER_PENDING_REPORTS)
            QVERIFY(readAll(stored[0]) == dump);
        QCOMPARE(QFile::exists(dumpPath()),
                 CRASHREPORTER_KEEP_UNSENT_REPORTS && !CRASHREPORTER_PENDING_REPORTS);
    }

    // A held Return and a double click on Upload each start one attempt, which they do not
    // cancel either.
    void oneAttemptPerPress_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("held Return") << false;
        QTest::newRow("double click") << true;
    }
    void oneAttemptPerPress()
    {
        if (!CRASHREPORTER_UPLOAD_PROGRESS)
            QSKIP("the upload blocks the window in this build");
        QFETCH(bool, doubleClick);
        const auto reporter = makeReporter();
        auto *upload = child<QPushButton>(reporter.get(), "uploadButton");
        auto *email = child<QLineEdit>(reporter.get(), "lineEditEmail");
        MessageBoxCloser closer(60000);
        if (doubleClick) {
            // The second click of the pair lands on whatever took Upload's place: Cancel.
            const QPoint spot = upload->mapTo(reporter.get(), upload->rect().center());
            QTest::mouseClick(upload, Qt::LeftButton, {}, upload->rect().center());
            // Lays Cancel out in Upload's place, well within the double-click time even on a
            // busy machine.
            QApplication::processEvents();
            QWidget *under = reporter->childAt(spot);
            QCOMPARE(under, child<QPushButton>(reporter.get(), "cancelButton"));
            const QPoint there = under->mapFrom(reporter.get(), spot);
            QTest::mouseDClick(under, Qt::LeftButton, {}, there);
            QTest::mouseRelease(under, Qt::LeftButton, {}, there);
        } else {
            email->setFocus();
            QTest::keyPress(email, Qt::Key_Return);
            for (int repeat = 0; repeat < 5; ++repeat) {
                QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
                QApplication::sendEvent(email, &again);
            }
            QTest::keyRelease(email, Qt::Key_Return);
        }
        QVERIFY(uploadRunning(*reporter));
        QTest::qWait(1500);
        QVERIFY2(uploadRunning(*reporter), "the attempt was cancelled");
        QCOMPARE(server->connectionCount(), 1);
        QCOMPARE(closer.boxesSeen(), 0);
    }

    // A second start while a job runs is ignored: the running job keeps its progress and its
    // cancel, and the second job never runs. A thread started over a running one would end
    // the program.
    void backgroundUploadRunsOneJobAtATime()
    {
        BackgroundUpload upload;
        std::atomic<bool> release{false};
        std::atomic<int> jobsRun{0};
        bool finished = false;
        connect(&upload, &BackgroundUpload::finished, this, [&] { finished = true; });
        upload.start([&](UploadProgress &progress) {
            ++jobsRun;
            progress.bodyBytes = 7;
            while (!release && !progress.cancelRequested)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            UploadOutcome outcome;
            outcome.result = DispatchResult::Sent;
            return outcome;
        });
        QVERIFY(waitUntil([&] { return jobsRun == 1; }, 10000));
        upload.cancel();
        upload.start([&](UploadProgress &) {
            ++jobsRun;
            return UploadOutcome();
        });
        QVERIFY(upload.isRunning());
        QCOMPARE(upload.progress().bodyBytes, std::uint64_t(7));
        QVERIFY(upload.progress().cancelRequested);
        QVERIFY(waitUntil([&] { return finished; }, 10000));
        QCOMPARE(jobsRun.load(), 1);
        QCOMPARE(upload.outcome().result, DispatchResult::Sent);
    }

    // Upload pressed by the keyboard is hidden and disabled while its attempt runs, and the
    // focus is on Cancel, never on Close, whether or not the window is the active one; a
    // further press of Upload in any way starts nothing, and the running attempt goes on.
    void pressDuringAnAttemptStartsNoOther_data()
    {
        QTest::addColumn<bool>("windowActive");
        QTest::addColumn<SecondPress>("press");
        // clang-format off
        QTest::newRow("active, Space on Upload")     << true  << SecondPress::SpaceOnUpload;
        QTest::newRow("inactive, Space on Upload")   << false << SecondPress::SpaceOnUpload;
        QTest::newRow("inactive, click()")           << false << SecondPress::Click;
        QTest::newRow("inactive, the clicked signal") << false << SecondPress::ClickedSignal;
        // clang-format on
    }
    void pressDuringAnAttemptStartsNoOther()
    {
        if (!CRASHREPORTER_UPLOAD_PROGRESS)
            QSKIP("the upload blocks the window in this build");
        QFETCH(bool, windowActive);
        QFETCH(SecondPress, press);
        const auto reporter = makeReporter();
        auto *upload = child<QPushButton>(reporter.get(), "uploadButton");
        auto *cancel = child<QPushButton>(reporter.get(), "cancelButton");
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));
        QWidget elsewhere;
        if (windowActive) {
            reporter->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(reporter.get()));
        } else {
            elsewhere.show();
            elsewhere.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
            QVERIFY(!reporter->isActiveWindow());
        }
        MessageBoxCloser closer(60000);
        upload->setFocus();
        QTest::keyClick(upload, Qt::Key_Space);
        QVERIFY(uploadRunning(*reporter));
        const bool uploadDisabled = !upload->isVisible() && !upload->isEnabled();
        QWidget *const focusAtTheStart = reporter->focusWidget();

        switch (press) {
        case SecondPress::SpaceOnUpload:
            QTest::keyClick(upload, Qt::Key_Space);
            break;
        case SecondPress::Click:
            upload->click();
            break;
        case SecondPress::ClickedSignal:
            emit upload->clicked();
            break;
        }
        QTest::qWait(1500);
        QVERIFY2(uploadRunning(*reporter), "the attempt was cancelled");
        QVERIFY(reporter->isVisible());
        QVERIFY(uploadDisabled);
        QCOMPARE(focusAtTheStart, cancel);
        QCOMPARE(reporter->focusWidget(), cancel);
        QCOMPARE(server->connectionCount(), 1);
        QCOMPARE(closer.boxesSeen(), 0);
    }

    // The same through the X server, as it was seen: no window manager, the pointer over the
    // dialog, so the window is not the active one and the keys go where the focus was left.
    // Tab twice from the address reaches Upload, Space starts the attempt, and a second Space a
    // second later lands on Cancel, not on a hidden Upload: one attempt, cancelled, the dialog
    // still there, and the focus back on Upload.
    void secondSpaceUnderX11()
    {
        if (!CRASHREPORTER_UPLOAD_PROGRESS)
            QSKIP("the upload blocks the window in this build");
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the xcb platform (the CTest runs it under Xvfb)");
        const auto reporter = makeReporter();
        auto *upload = child<QPushButton>(reporter.get(), "uploadButton");
        auto *cancel = child<QPushButton>(reporter.get(), "cancelButton");
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));
        MessageBoxCloser closer(60000);
        XKeyboard keyboard(QStringLiteral("space"));
        QVERIFY(keyboard.pointAt(*reporter));
        keyboard.type({QStringLiteral("Tab"), QStringLiteral("Tab")});
        keyboard.press();
        QVERIFY(waitUntil([&] { return uploadRunning(*reporter); }, 10000));
        QWidget *const focusAtTheStart = reporter->focusWidget();
        QTest::qWait(1000);
        keyboard.press();
        QVERIFY2(waitUntil([&] { return upload->isVisible(); },
                           cancelMilliseconds + cancelMarginMilliseconds + 2000),
                 "the second Space did not cancel the attempt");
        QVERIFY(reporter->isVisible());
        QCOMPARE(focusAtTheStart, cancel);
        QCOMPARE(reporter->focusWidget(), upload);
        QCOMPARE(server->connectionCount(), 1);
        QCOMPARE(closer.boxesSeen(), 0);
    }

    // Text typed while an attempt runs would be shown but never sent: the boxes are read-only
    // until the attempt has ended, and editable again afterwards.
    void fieldsAreReadOnlyDuringAnAttempt()
    {
        if (!CRASHREPORTER_UPLOAD_PROGRESS)
            QSKIP("the upload blocks the window in this build");
        const auto reporter = makeReporter();
        auto *email = child<QLineEdit>(reporter.get(), "lineEditEmail");
        auto *description = child<QTextEdit>(reporter.get(), "descriptionTextEdit");
        auto *upload = child<QPushButton>(reporter.get(), "uploadButton");
        MessageBoxCloser closer(60000);
        startUpload(*reporter);
        if (QTest::currentTestFailed())
            return;
        const QString descriptionBefore = description->toPlainText();
        QTest::keyClicks(email, QStringLiteral("late"));
        QTest::keyClicks(description, QStringLiteral("late"));
        QCOMPARE(email->text(), QString());
        QCOMPARE(description->toPlainText(), descriptionBefore);
        QTest::qWait(QApplication::doubleClickInterval());
        child<QPushButton>(reporter.get(), "cancelButton")->click();
        QVERIFY(waitUntil([&] { return upload->isVisible(); },
                          cancelMilliseconds + cancelMarginMilliseconds));
        QVERIFY(!email->isReadOnly());
        QVERIFY(!description->isReadOnly());
        QTest::keyClicks(email, QStringLiteral("a@b.example"));
        QCOMPARE(email->text(), QStringLiteral("a@b.example"));
    }

    // While an attempt runs Cancel stands where Upload was in the Tab order: after the
    // description, before Close, so that Shift+Tab from Cancel never lands on Close.
    void cancelTakesUploadsPlaceInTheTabOrder()
    {
        if (!CRASHREPORTER_UPLOAD_PROGRESS)
            QSKIP("the upload blocks the window in this build");
        const auto reporter = makeReporter();
        auto *description = child<QTextEdit>(reporter.get(), "descriptionTextEdit");
        auto *cancel = child<QPushButton>(reporter.get(), "cancelButton");
        auto *close = child<QPushButton>(reporter.get(), "pushButtonClose");
        MessageBoxCloser closer(60000);
        startUploadByKeyboard(*reporter);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(reporter->focusWidget(), cancel);
        QTest::keyClick(cancel, Qt::Key_Backtab);
        QCOMPARE(reporter->focusWidget(), description);
        QTest::keyClick(description, Qt::Key_Tab);
        QCOMPARE(reporter->focusWidget(), cancel);
        QTest::keyClick(cancel, Qt::Key_Tab);
        // The privacy link and Details, where the build shows them, stand before Close.
        QWidget *next = close;
        for (const char *name : {"detailsButton", "privacyLink"})
            if (QWidget *shown = reporter->findChild<QWidget *>(QLatin1String(name)))
                next = shown;
        QCOMPARE(reporter->focusWidget(), next);
        QVERIFY(uploadRunning(*reporter));
    }

    // However Cancel is pressed, the attempt ends and the focus is on Upload, where the next
    // Space starts the next attempt. A press right after Upload that is not the second half of
    // a double click is taken once the double-click time has passed.
    void cancelEndsTheAttemptAndUploadTakesTheFocus_data()
    {
        QTest::addColumn<CancelPress>("press");
        QTest::addColumn<bool>("insideTheDoubleClickTime");
        // clang-format off
        QTest::newRow("Space on Cancel")               << CancelPress::SpaceOnCancel << false;
        QTest::newRow("mouse click on Cancel")         << CancelPress::MouseClick    << false;
        QTest::newRow("Space on Cancel, at once")      << CancelPress::SpaceOnCancel << true;
        QTest::newRow("click() at once")               << CancelPress::Click         << true;
        // clang-format on
    }
    void cancelEndsTheAttemptAndUploadTakesTheFocus()
    {
        if (!CRASHREPORTER_UPLOAD_PROGRESS)
            QSKIP("the upload blocks the window in this build");
        QFETCH(CancelPress, press);
        QFETCH(bool, insideTheDoubleClickTime);
        const auto reporter = makeReporter();
        auto *upload = child<QPushButton>(reporter.get(), "uploadButton");
        MessageBoxCloser closer(60000);
        startUploadByKeyboard(*reporter);
        if (QTest::currentTestFailed())
            return;
        if (!insideTheDoubleClickTime)
            QTest::qWait(QApplication::doubleClickInterval());
        pressCancel(*reporter, press);
        QVERIFY2(waitUntil([&] { return upload->isVisible(); },
                           QApplication::doubleClickInterval() + cancelMilliseconds +
                               cancelMarginMilliseconds),
                 "the cancel was dropped");
        QCOMPARE(reporter->focusWidget(), upload);
        QVERIFY(reporter->isVisible());
        QCOMPARE(server->connectionCount(), 1);
        QCOMPARE(closer.boxesSeen(), 0);
    }

    // The progress row does not widen the window: its room is there from the start. Where
    // the other rows leave the window no wider than the buttons' row, a row that needs more
    // during an attempt widens the window for good.
    void windowKeepsItsSizeAcrossAnAttempt()
    {
        if (!CRASHREPORTER_UPLOAD_PROGRESS)
            QSKIP("the upload blocks the window in this build");
        const auto reporter = makeReporter();
        auto *upload = child<QPushButton>(reporter.get(), "uploadButton");
        QLayout *const buttons = layoutHolding(reporter->layout(), upload);
        QVERIFY(buttons);
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));
        QApplication::processEvents();
        const QSize before = reporter->size();
        const int buttonsWidthBefore = buttons->minimumSize().width();
        MessageBoxCloser closer(60000);
        startUpload(*reporter);
        if (QTest::currentTestFailed())
            return;
        QApplication::processEvents();
        QVERIFY2(buttons->minimumSize().width() <= buttonsWidthBefore,
                 qPrintable(QStringLiteral("%1 > %2")
                                .arg(buttons->minimumSize().width())
                                .arg(buttonsWidthBefore)));
        QCOMPARE(reporter->size(), before);
        QTest::qWait(QApplication::doubleClickInterval());
        child<QPushButton>(reporter.get(), "cancelButton")->click();
        QVERIFY(waitUntil([&] { return upload->isVisible(); },
                          cancelMilliseconds + cancelMarginMilliseconds));
        QApplication::processEvents();
        QCOMPARE(reporter->size(), before);
    }

    // The numbers of the progress follow the dialog's language, as its words do: a decimal
    // comma in German and French. Run by the build with their catalogues.
    void progressTextInTheDialogsLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("German") << "de"
                                << R"(^\d+,\d\d\s\S+ von 5,0\d\s\S+ gesendet$)";
        QTest::newRow("French") << "fr"
                                << R"(^\d+,\d\d\s\S+ sur 5,0\d\s\S+ envoyés$)";
    }
    void progressTextInTheDialogsLanguage()
    {
        if (!CRASHREPORTER_UPLOAD_PROGRESS)
            QSKIP("the upload blocks the window in this build");
        QFETCH(QString, language);
        QFETCH(QString, text);
        const DialogLanguage dialogLanguage(language);
        if (dialogLanguage.catalogue() != language)
            QSKIP("this build holds no catalogue for the language");
        const auto reporter = makeReporter(language);
        MessageBoxCloser closer(60000);
        startUpload(*reporter);
        if (QTest::currentTestFailed())
            return;
        const QString shown = child<QProgressBar>(reporter.get(), "uploadProgress")->text();
        QVERIFY2(QRegularExpression(text).match(shown).hasMatch(), qPrintable(shown));
    }

    // Once the whole body is out and the receiver takes its time to answer, the display is
    // full and says that the server has the word. A cancel then may come after the server
    // stored the report: the display stays and says so, rather than leaving the user to think
    // nothing went.
    void displayWhileTheServerAnswers_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("answered") << false;
        QTest::newRow("cancelled") << true;
    }
    void displayWhileTheServerAnswers()
    {
        if (!CRASHREPORTER_UPLOAD_PROGRESS)
            QSKIP("the upload blocks the window in this build");
        QFETCH(bool, cancelled);
        // Read at once, answered one byte every 100 ms: some seven seconds of waiting, long
        // enough for a loaded machine to show the full display before the answer is whole.
        server->setScript(
            ScriptedHttpServer::Script::trickle(ScriptedHttpServer::reply(200, thanks), 100));
        const auto reporter = makeReporter();
        auto *progress = child<QProgressBar>(reporter.get(), "uploadProgress");
        auto *upload = child<QPushButton>(reporter.get(), "uploadButton");
        MessageBoxCloser closer(60000);
        upload->click();
        QVERIFY(uploadRunning(*reporter));
        QVERIFY2(waitUntil([&] { return progress->value() == progress->maximum(); }, 20000),
                 qPrintable(QString::number(progress->value())));
        QVERIFY(uploadRunning(*reporter));
        QCOMPARE(progress->text(), QStringLiteral("Waiting for the server"));
        if (!cancelled) {
            QVERIFY(waitUntil([&] { return closer.seen().has_value(); }, 60000));
            QCOMPARE(closer.seen()->icon, QMessageBox::Information);
            QCOMPARE(closer.seen()->text, QString::fromStdString(thanks));
            return;
        }
        QTest::qWait(QApplication::doubleClickInterval());
        child<QPushButton>(reporter.get(), "cancelButton")->click();
        QVERIFY(waitUntil([&] { return upload->isVisible(); },
                          cancelMilliseconds + cancelMarginMilliseconds));
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->text(),
                 QStringLiteral("Cancelled; the report may already have arrived"));
        QCOMPARE(closer.boxesSeen(), 0);
    }
};

QTEST_MAIN(UploadProgressTest)
#include "tst_uploadprogress.moc"

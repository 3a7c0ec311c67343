// SPDX-License-Identifier: MIT
// What becomes of the report at close in a build with CRASHREPORTER_PENDING_REPORTS: after an
// attempt that did not send it moves into the user's pending store with the user's words;
// declined, sent or refused as it is, it goes as without the store.
#include "BuildSettings.h"
#include "MessageBoxCloser.h"
#include "OwnPendingStore.h"
#include "PendingStore.h"
#include "QtTestFiles.h"
#include "ReporterArguments.h"
#include "StandardErrorCapture.h"
#include "TestFiles.h"
#include "UploadAttempt.h"
#include "WidgetLookup.h"
#include "ZCrashReporter.h"

#include <LocalNetwork.h>
#include <ReportDispatcher.h>
#include <ScriptedHttpServer.h>

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// Runs one crash dialog per data row and checks where its dump ends up after the dialog is
// destroyed. Each string in a row's answers stands for one press of Upload and selects either a
// scripted HTTP reply, a dead port or a tally already at the limit. The dialog must be gone before
// anything is checked, because its end decides the report's fate. The checks then go from the dump
// file to the captured standard error, and for a stored report on to the record that PendingStore
// lists. The metatype declaration lets a data column hold the vector of answers.
Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {

const char *const down = "down"; // an answer that is no server at all
// Today's tally already at the daily limit: nothing goes out.
const char *const overLimit = "over limit";
// Used both as the target's limit and as the count written to the checkpoint file, so the two
// always meet exactly.
constexpr int dailyLimit = 3;

// Takes only strings that begin with a status number: std::stoi would throw on the words of down
// and overLimit, so the press loop keeps those two away from here.
std::string answer(const std::string &how)
{
    // Needs its own branch because std::stoi("503 later") also yields 503, but that reply would
    // lack the Retry-After header the row depends on.
    if (how == "503 later")
        return ScriptedHttpServer::reply(503, "busy", "Retry-After: 120\r\n");
    return ScriptedHttpServer::reply(std::stoi(how), "Thank you.\n");
}

} // namespace

class PendingReportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { bypassProxies(); }

    void reportAtClose_data()
    {
        QTest::addColumn<std::vector<std::string>>("answers"); // for each press
        QTest::addColumn<bool>("uploadsAllowed");
        QTest::addColumn<bool>("storeWritable");
        QTest::addColumn<QString>("fate"); // "store", "stays" or "gone"
        QTest::addColumn<QString>("line"); // what standard error says of it
        using Answers = std::vector<std::string>;
        QTest::newRow("server error") << Answers{"500"} << true << true << "store"
                                      << "waits at";
        QTest::newRow("server down") << Answers{down} << true << true << "store"
                                     << "waits at";
        QTest::newRow("busy, later") << Answers{"503 later"} << true << true << "store"
                                     << "waits at";
        QTest::newRow("over the daily limit") << Answers{overLimit} << true << true << "store"
                                              << "waits at";
        // One press reaches the server and one is held back, so the record must show 2 - 1 = 1
        // attempt while its last failure is that of the limit.
        QTest::newRow("failed, then over the limit")
            << Answers{"500", overLimit} << true << true << "store"
            << "waits at";
        QTest::newRow("refused as it is") << Answers{"413"} << true << true << "gone"
                                          << "refuses the report as it is";
        // The last answer decides: a refusal followed by a plain failure is stored, with both
        // presses counted as attempts.
        QTest::newRow("refused, then failed") << Answers{"413", "500"} << true << true << "store"
                                              << "waits at";
        QTest::newRow("store unwritable") << Answers{"500"} << true << false << "stays"
                                          << "cannot be kept in the pending store";
        QTest::newRow("never tried") << Answers{} << true << true << "gone"
                                     << "";
        QTest::newRow("uploads refused") << Answers{} << false << true << "gone"
                                         << "";
        QTest::newRow("sent") << Answers{"200"} << true << true << "gone"
                              << "";
        QTest::newRow("failed, then sent") << Answers{"500", "200"} << true << true << "gone"
                                           << "";
    }
    void reportAtClose()
    {
        QFETCH(std::vector<std::string>, answers);
        QFETCH(bool, uploadsAllowed);
        QFETCH(bool, storeWritable);
        QFETCH(QString, fate);
        QFETCH(QString, line);
        const auto work = workFolderWithDumps();
        // The checkpoint file is written below by a relative name, so the working directory has to
        // be the temporary folder.
        const WorkingDirectory inWork(work->path().toStdString());
        const QString dumps = work->filePath(QStringLiteral("dumps"));
        const QString report = dumps + QStringLiteral("/crash-7.dmp");
        writeFile(report.toStdString(), "MDMP the dump");
        // A state folder under a plain file cannot be made.
        const QString state = work->filePath(QStringLiteral("st\u00e4te"));
        if (!storeWritable)
            touch(state);
        const std::string folder =
            ownPendingStoreIn(state, CRASHREPORTER_PROGRAM_NAME).toStdString();
        // Stops the test if the store would lie outside the temporary state folder, before any
        // dialog can put a report there.
        QVERIFY(QString::fromStdString(folder).startsWith(state));

        ScriptedHttpServer server;
        // The port of a server that has gone: nobody listens there.
        std::uint16_t closedPort = 0;
        {
            // The server lives only to the end of this block; its port number is kept after it has
            // closed.
            const ScriptedHttpServer gone;
            closedPort = gone.port();
        }
        // Read from the first answer alone and valid for the whole row, since the upload target is
        // fixed before the dialog is made. A row therefore cannot mix down with scripted answers.
        const bool serverDown = !answers.empty() && answers[0] == down;
        const auto held = std::count(answers.begin(), answers.end(), overLimit);
        ReporterArguments arguments;
        arguments.dumpDirectory = dumps;
        arguments.dumpName = QStringLiteral("crash-7");
        arguments.uploadsAllowed = uploadsAllowed;
        arguments.uploadTarget = uploadTargetAt(
            serverDown ? "http://127.0.0.1:" + std::to_string(closedPort) + "/upload.php"
                       : server.url("/upload.php"));
        arguments.uploadTarget.dailyLimit = dailyLimit;
        // Starts before the dialog exists and is read after it is destroyed, so that what is
        // written at close is captured too.
        StandardErrorCapture standardError;
        {
            // Destroyed at the end of this block, which is the close under test; everything that
            // checks the outcome stands after the block.
            const auto reporter = makeReporter(arguments);
            child<QLineEdit>(reporter.get(), "lineEditEmail")
                ->setText(QStringLiteral("me@example.org"));
            child<QTextEdit>(reporter.get(), "descriptionTextEdit")
                ->setPlainText(QStringLiteral("It crashed at \u00abSave\u00bb.\nTwice."));
            for (const std::string &how : answers) {
                // Each press reads the tally afresh.
                if (how == overLimit)
                    writeFile("checkpoint", "GBP1\n" + std::to_string(currentUtcDayNumber()) +
                                                "\n" + std::to_string(dailyLimit) + "\n");
                else if (!serverDown)
                    server.setScript(answer(how));
                // A new closer for each press, made before the click, so that seen() speaks of
                // this press's message box and not of an earlier one.
                MessageBoxCloser closer;
                QVERIFY(clickUploadAndWait(reporter.get()));
                QVERIFY(closer.seen().has_value());
            }
        }
        const std::string said = standardError.text();
        // Only "stays" leaves the dump in its folder; for "store" it must have moved away, not
        // been copied.
        QCOMPARE(QFile::exists(report), fate == QLatin1String("stays"));
        // A row without an expected line demands silence about the store, rather than accepting
        // whatever was written.
        if (line.isEmpty()) {
            QVERIFY2(said.find("pending") == std::string::npos &&
                         said.find("not kept") == std::string::npos,
                     said.c_str());
        } else {
            QVERIFY2(said.find(line.toStdString()) != std::string::npos, said.c_str());
        }

        PendingStore store(folder);
        const std::vector<PendingReport> reports = store.list();
        QCOMPARE(reports.size(), fate == QLatin1String("store") ? 1u : 0u);
        // The record checks below are for "store" rows only. Each of those has at least one
        // answer, so answers.back() is valid from here on.
        if (reports.empty()) {
            return;
        }
        const PendingRecord &record = reports[0].record;
        using Fields = std::vector<std::pair<std::string, std::string>>;
        // The comparison covers order as well as content. The e-mail address comes first in
        // comments_, followed by a line break and the description with its own line break intact.
        QCOMPARE(record.textFields,
                 (Fields{{"comments_", "me@example.org\nIt crashed at \u00abSave\u00bb.\nTwice."},
                         {"os", "Linux"},
                         {"prod", "Orvane Studio"},
                         {"ver", "4.2.1"}}));
        QCOMPARE(record.fileFieldName, std::string("upload_file_minidump"));
        // The record keeps the dump's original full path, although the file itself now lies in the
        // store.
        QCOMPARE(record.fileName, report.toStdString());
        // Held back by the limit, nothing went out: no attempt, and the next UTC day first.
        QCOMPARE(record.attempts, int(answers.size() - held));
        QCOMPARE(readFile(store.dumpPath(reports[0].id)), std::string("MDMP the dump"));
        // Zero means no waiting time; only a Retry-After reply or the daily limit as the last
        // answer may set one.
        QCOMPARE(record.notBefore != 0,
                 answers.back() == "503 later" || answers.back() == overLimit);
        if (answers.back() == overLimit) {
            const std::int64_t now = currentUtcSeconds();
            // UTC days are 86400 seconds long, so a multiple of that is a midnight. At 100 seconds
            // past one midnight, the expected time is the next, 86300 seconds ahead.
            QCOMPARE(record.notBefore % 86400, std::int64_t(0));
            QVERIFY(record.notBefore > now && record.notBefore <= now + 86400);
        }
        const std::map<std::string, std::string> kinds{{down, "connect"},
                                                       {"503 later", "rate-limited"},
                                                       {"413", "too-large"},
                                                       {overLimit, "over-daily-limit"}};
        // An answer without an entry in the map, such as "500", must be recorded under the general
        // kind "status".
        QCOMPARE(record.lastFailure,
                 kinds.count(answers.back()) ? kinds.at(answers.back()) : std::string("status"));
    }
};

QTEST_MAIN(PendingReportTest)
#include "tst_pending.moc"

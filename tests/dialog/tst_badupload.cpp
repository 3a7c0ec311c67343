// SPDX-License-Identifier: MIT
// Upload with a report file and a checkpoint file that are not what they should be. Each row
// must end in its one message box, with no crash: a report that cannot be read is a failure
// before anything is sent; a checkpoint that cannot be read or written changes nothing about
// a success. Run as root, the program first drops to the unprivileged user "nobody", since
// root reads and writes whatever the file modes say.
#include "MessageBoxCloser.h"
#include "QtTestFiles.h"
#include "TestFiles.h"
#include "ZCrashReporter.h"

#include <LocalNetwork.h>
#include <ScriptedHttpServer.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace {

const QString dumpName = QStringLiteral("crash-1");
const QString reply = QStringLiteral("Thank you, report 42 received.");

bool unprivileged()
{
    return ::geteuid() != 0;
}

void makeReadOnly(const QString &path)
{
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                         QFileDevice::ReadOther | QFileDevice::ExeOther))
        qFatal("cannot make %s read-only", qPrintable(path));
}

} // namespace

class BadUploadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { bypassProxies(); }

    void init()
    {
        work = workFolderWithDumps();
        QVERIFY(QDir(work->path()).mkdir(QStringLiteral("run")));
        writeAll(dumpPath(), "MDMP\x01\x00\xff");
        inWork =
            std::make_unique<WorkingDirectory>(work->filePath(QStringLiteral("run")).toStdString());
        server = std::make_unique<ScriptedHttpServer>(
            ScriptedHttpServer::Script{ScriptedHttpServer::reply(200, reply.toStdString()),
                                       ScriptedHttpServer::Ending::Close});
    }

    void cleanup()
    {
        server.reset();
        inWork.reset();
        for (const char *name : {"run", "run/locked", "dumps"})
            QFile::setPermissions(work->filePath(QLatin1String(name)),
                                  QFileDevice::Permissions(0x7700));
        work.reset();
    }

    void endsInItsMessageBox_data()
    {
        // The upload target's checkpoint path is relative to the working directory WORK/run.
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("checkpointPath");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("needsUnprivileged");

        QTest::newRow("dump directory that does not exist") << "missing directory"
                                                            << "checkpoint" << false << false;
        QTest::newRow("dump that is a directory") << "folder dump"
                                                  << "checkpoint" << false << false;
        QTest::newRow("unreadable dump") << "unreadable dump"
                                         << "checkpoint" << false << true;
        QTest::newRow("checkpoint that is a directory") << "folder checkpoint"
                                                        << "checkpoint" << true << false;
        QTest::newRow("checkpoint in a directory that cannot be written")
            << "locked checkpoint"
            << "locked/checkpoint" << true << true;
        QTest::newRow("read-only working directory") << "read-only working directory"
                                                     << "checkpoint" << true << true;
    }
    void endsInItsMessageBox()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, checkpointPath);
        QFETCH(bool, sent);
        QFETCH(bool, needsUnprivileged);
        if (needsUnprivileged && !unprivileged())
            QSKIP("running as root without setpriv: root reads and writes whatever the modes say");

        QString dumpDirectory = work->filePath(QStringLiteral("dumps"));
        const QString run = work->filePath(QStringLiteral("run"));
        if (setUp == QLatin1String("missing directory")) {
            dumpDirectory = work->filePath(QStringLiteral("no such folder"));
        } else if (setUp == QLatin1String("folder dump")) {
            QVERIFY(QFile::remove(dumpPath()));
            QVERIFY(QDir().mkdir(dumpPath()));
        } else if (setUp == QLatin1String("unreadable dump")) {
            QVERIFY(QFile::setPermissions(dumpPath(), {}));
        } else if (setUp == QLatin1String("folder checkpoint")) {
            QVERIFY(QDir(run).mkdir(QStringLiteral("checkpoint")));
        } else if (setUp == QLatin1String("locked checkpoint")) {
            QVERIFY(QDir(run).mkdir(QStringLiteral("locked")));
            makeReadOnly(run + QStringLiteral("/locked"));
        } else if (setUp == QLatin1String("read-only working directory")) {
            makeReadOnly(run);
        }
        const QStringList before = QDir(run).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        UploadTarget target;
        target.reportUrl = QString::fromStdString(server->url("/upload.php")).toStdU16String();
        target.checkpointPath = checkpointPath.toStdU16String();
        target.transfer.connectTimeoutSeconds = 5;
        target.transfer.stallTimeoutSeconds = 5;
        auto reporter = std::make_unique<ZCrashReporter>(
            QStringLiteral("Orvane Studio"), QStringLiteral("4.2.1"), QStringLiteral("Linux"),
            QStringLiteral("en"), dumpDirectory, dumpName, QString(), true, target);
        auto *upload = reporter->findChild<QPushButton *>(QStringLiteral("uploadButton"));
        QVERIFY(upload);

        {
            MessageBoxCloser closer;
            upload->click();
            QVERIFY2(closer.seen(), "Upload showed no message box");
            QCOMPARE(closer.boxesSeen(), 1);
            QCOMPARE(closer.seen()->icon, sent ? QMessageBox::Information : QMessageBox::Warning);
            if (sent)
                QCOMPARE(closer.seen()->text, reply);
        }
        QCOMPARE(upload->isEnabled(), !sent);
        // A report that cannot be read is never sent: no connection at all.
        QCOMPARE(server->connectionCount(), sent ? 1 : 0);
        // Nothing new in the working directory: a checkpoint that could not be written is
        // neither created nor left half-written beside its place.
        QCOMPARE(QDir(run).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        if (setUp == QLatin1String("folder checkpoint"))
            QVERIFY(QFileInfo(run + QStringLiteral("/checkpoint")).isDir());
        if (setUp == QLatin1String("locked checkpoint"))
            QVERIFY(QDir(run + QStringLiteral("/locked")).isEmpty());

        // The dialog removes the report file as it goes, unless it is a directory.
        reporter.reset();
        QCOMPARE(QFileInfo::exists(dumpDirectory + QLatin1Char('/') + dumpName + ".dmp"),
                 setUp == QLatin1String("folder dump"));
    }

private:
    QString dumpPath() const
    {
        return work->filePath(QStringLiteral("dumps/")) + dumpName + ".dmp";
    }

    std::unique_ptr<QTemporaryDir> work;
    std::unique_ptr<ScriptedHttpServer> server;
    std::unique_ptr<WorkingDirectory> inWork;
};

int main(int argc, char **argv)
{
    if (::geteuid() == 0) {
        // Start again as "nobody"; where setpriv is missing, carry on as root (and skip).
        std::vector<char *> again{const_cast<char *>("setpriv"),
                                  const_cast<char *>("--reuid=65534"),
                                  const_cast<char *>("--regid=65534"),
                                  const_cast<char *>("--clear-groups"), const_cast<char *>("--")};
        again.insert(again.end(), argv, argv + argc);
        again.push_back(nullptr);
        ::unsetenv("XDG_RUNTIME_DIR"); // Qt refuses a runtime directory another user owns
        ::execvp("setpriv", again.data());
    }
    QApplication application(argc, argv);
    BadUploadTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_badupload.moc"

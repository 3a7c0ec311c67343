// SPDX-License-Identifier: MIT
// Upload with a report file and a checkpoint file that are not what they should be. Each row
// must end in its one message box, with no crash: a report that cannot be read is a failure
// before anything is sent; a checkpoint that cannot be read or written changes nothing about
// a success. Run as root, the program first drops to the unprivileged user "nobody", since
// root reads and writes whatever the file modes say.
#include "BuildSettings.h"
#include "MessageBoxCloser.h"
#include "QtTestFiles.h"
#include "ReporterArguments.h"
#include "TestFiles.h"
#include "UploadAttempt.h"
#include "ZCrashReporter.h"

#include <LocalNetwork.h>
#include <ScriptedHttpServer.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <cstdlib>
#include <functional>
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

/// Where a row's set-up works: the dialog reads the report from dumpDirectory, and its
/// working directory, where the checkpoint goes, is run.
struct Places
{
    QString dumpDirectory;
    QString dumpPath;
    QString run;
};

/// What a row changes before Upload is pressed; it fails the test when it cannot.
using SetUp = std::function<void(Places &)>;

void missingDumpDirectory(Places &at)
{
    at.dumpDirectory += QStringLiteral("/no such folder");
}

void folderDump(Places &at)
{
    QVERIFY(QFile::remove(at.dumpPath));
    QVERIFY(QDir().mkdir(at.dumpPath));
}

void unreadableDump(Places &at)
{
    QVERIFY(QFile::setPermissions(at.dumpPath, {}));
}

void folderCheckpoint(Places &at)
{
    QVERIFY(QDir(at.run).mkdir(QStringLiteral("checkpoint")));
}

void lockedCheckpointFolder(Places &at)
{
    QVERIFY(QDir(at.run).mkdir(QStringLiteral("locked")));
    makeReadOnly(at.run + QStringLiteral("/locked"));
}

void readOnlyWorkingDirectory(Places &at)
{
    makeReadOnly(at.run);
}

/// Every file and folder under path, folders marked with a trailing '/'.
QStringList everythingUnder(const QString &path)
{
    QStringList names;
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next().mid(path.size() + 1);
        names << (it.fileInfo().isDir() ? name + QLatin1Char('/') : name);
    }
    names.sort();
    return names;
}

} // namespace

Q_DECLARE_METATYPE(SetUp)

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
        QTest::addColumn<SetUp>("setUp");
        QTest::addColumn<QString>("checkpointPath");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("needsUnprivileged");
        QTest::addColumn<bool>("dumpStays"); // a report that is a folder is not removed

        // clang-format off
        QTest::newRow("dump directory that does not exist")                << SetUp(missingDumpDirectory)     << "checkpoint"        << false << false << false;
        QTest::newRow("dump that is a directory")                          << SetUp(folderDump)               << "checkpoint"        << false << false << true;
        QTest::newRow("unreadable dump")                                   << SetUp(unreadableDump)           << "checkpoint"        << false << true  << false;
        QTest::newRow("checkpoint that is a directory")                    << SetUp(folderCheckpoint)         << "checkpoint"        << true  << false << false;
        QTest::newRow("checkpoint in a directory that cannot be written")  << SetUp(lockedCheckpointFolder)   << "locked/checkpoint" << true  << true  << false;
        QTest::newRow("read-only working directory")                       << SetUp(readOnlyWorkingDirectory) << "checkpoint"        << true  << true  << false;
        // clang-format on
    }
    void endsInItsMessageBox()
    {
        QFETCH(SetUp, setUp);
        QFETCH(QString, checkpointPath);
        QFETCH(bool, sent);
        QFETCH(bool, needsUnprivileged);
        QFETCH(bool, dumpStays);
        if (needsUnprivileged && !unprivileged())
            QSKIP("running as root without setpriv: root reads and writes whatever the modes say");

        Places at{work->filePath(QStringLiteral("dumps")), dumpPath(),
                  work->filePath(QStringLiteral("run"))};
        setUp(at);
        if (QTest::currentTestFailed())
            return;
        const QStringList before = everythingUnder(at.run);
        const QString reportPath = at.dumpDirectory + QLatin1Char('/') + dumpName + ".dmp";
        const bool reportThere = QFileInfo::exists(reportPath);

        ReporterArguments arguments;
        arguments.dumpDirectory = at.dumpDirectory;
        arguments.dumpName = dumpName;
        arguments.uploadTarget = uploadTargetAt(server->url("/upload.php"));
        arguments.uploadTarget.checkpointPath = checkpointPath.toStdU16String();
        arguments.uploadTarget.transfer.connectTimeoutSeconds = 5;
        arguments.uploadTarget.transfer.stallTimeoutSeconds = 5;
        auto reporter = makeReporter(arguments);
        auto *upload = reporter->findChild<QPushButton *>(QStringLiteral("uploadButton"));
        QVERIFY(upload);

        {
            MessageBoxCloser closer;
            QVERIFY(clickUploadAndWait(reporter.get()));
            QVERIFY2(closer.seen(), "Upload showed no message box");
            QCOMPARE(closer.boxesSeen(), 1);
            QCOMPARE(closer.seen()->icon, sent ? QMessageBox::Information : QMessageBox::Warning);
            if (sent)
                QCOMPARE(closer.seen()->text, reply);
        }
        QCOMPARE(upload->isEnabled(), !sent);
        // A report that cannot be read is never sent: no connection at all.
        QCOMPARE(server->connectionCount(), sent ? 1 : 0);
        // Nothing new or changed in the working directory: a checkpoint that could not be
        // written is neither created nor left half-written beside its place, and a folder in
        // its place stays a folder.
        QCOMPARE(everythingUnder(at.run), before);

        // The dialog removes the report file as it goes, unless it is a directory or the build
        // keeps a report that was not sent.
        reporter.reset();
        QCOMPARE(QFileInfo::exists(reportPath),
                 reportThere && (dumpStays || (CRASHREPORTER_KEEP_UNSENT_REPORTS && !sent)));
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

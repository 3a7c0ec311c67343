// SPDX-License-Identifier: MIT
// The real crashreporter binary given command lines and files that a careless or broken host
// could hand it. None may crash it: each shows the dialog with what the bytes say, closes
// with exit code 0 and removes the report file exactly when its path names it.
#include "QtTestFiles.h"
#include "ReporterRun.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

#include <functional>
#include <memory>

namespace {

// Linux takes no single argument longer than this (MAX_ARG_STRLEN, with its terminator).
constexpr int longestArgument = 128 * 1024 - 1;

/// The program reads its arguments as UTF-8; these are the bytes of the argument as given.
QString asProgramReadsIt(const QString &argument)
{
    return QString::fromUtf8(argument.toLatin1());
}

/// What a row prepares in work before the run, beside the report file WORK/crash-1.dmp, given
/// the arguments the program gets; it fails the test when it cannot.
using SetUp = std::function<void(const QTemporaryDir &work, const QStringList &arguments,
                                 RunOptions &options)>;

void nothingMore(const QTemporaryDir &, const QStringList &, RunOptions &) {}

void dumpInTheNamedDirectory(const QTemporaryDir &, const QStringList &arguments, RunOptions &)
{
    QVERIFY(QDir().mkpath(arguments[4]));
    touch(arguments[4] + QStringLiteral("/crash-1.dmp"));
}

void folderDump(const QTemporaryDir &work, const QStringList &, RunOptions &)
{
    QVERIFY(QDir().mkpath(work.filePath(QStringLiteral("folder.dmp"))));
}

void unreadableDump(const QTemporaryDir &work, const QStringList &, RunOptions &options)
{
    QVERIFY(QFile::setPermissions(work.filePath(QStringLiteral("crash-1.dmp")), {}));
    options.unprivileged = true;
}

void readOnlyWorkingDirectory(const QTemporaryDir &work, const QStringList &, RunOptions &options)
{
    options.workingDirectory = work.filePath(QStringLiteral("read-only"));
    QVERIFY(QDir().mkpath(options.workingDirectory));
    QVERIFY(QFile::setPermissions(options.workingDirectory,
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadOther | QFileDevice::ExeOther));
    options.unprivileged = true;
}

} // namespace

Q_DECLARE_METATYPE(SetUp)

class BadArgumentsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Arguments go out through the locale's codec: with Latin-1 each character is one
        // byte, so a row can hand over any bytes, invalid UTF-8 included.
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    }

    void init()
    {
        work = std::make_unique<QTemporaryDir>();
        QVERIFY(work->isValid());
        // Open to the unprivileged user of some rows, who must be able to remove the report.
        QVERIFY(QFile::setPermissions(work->path(), QFileDevice::Permissions(0x7777)));
        touch(work->filePath(QStringLiteral("crash-1.dmp")));
    }

    void cleanup()
    {
        // Back to modes that let the temporary directory go.
        QFile::setPermissions(work->filePath(QStringLiteral("read-only")),
                              QFileDevice::Permissions(0x7777));
        work.reset();
    }

    void startsShowsAndCloses_data()
    {
        // WORK stands for the temporary directory; the dump is WORK/crash-1.dmp unless a row
        // changes it. "remaining" is the file or folder that must still be there afterwards,
        // "removed" the one that must be gone.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<SetUp>("setUp");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<QString>("removed");

        const QStringList plain{"Orvane Studio", "4.2.1",   "Linux",    "fr",
                                "WORK",          "crash-1", "It froze", "1"};
        QStringList invalidTexts = plain;
        invalidTexts[0] = QStringLiteral("Orvane \xff\xfe Studio \xc3");
        invalidTexts[1] = QStringLiteral("4.\xc0\xaf");
        invalidTexts[6] = QStringLiteral("It \xed\xa0\x80 froze \xf4\x90\x80\x80");
        QStringList invalidDirectory = plain;
        invalidDirectory[4] = QStringLiteral("WORK/caf\xe9 \xff");
        QStringList huge = plain;
        for (const int position : {0, 1, 2, 3, 6})
            huge[position] = QString(longestArgument, QLatin1Char("abcdefg"[position]));
        huge << QString(longestArgument, QLatin1Char('x')) << QString(longestArgument, 'y')
             << QString(longestArgument, 'z') << QString(longestArgument, 'w'); // ignored
        QStringList missingDirectory = plain;
        missingDirectory[4] = QStringLiteral("WORK/no such folder");
        QStringList dumpIsAFolder = plain;
        dumpIsAFolder[5] = QStringLiteral("folder");

        // The path the program forms from an invalid directory names another file, so the
        // real one stays. Removing needs only the directory's permission, not the file's.
        // clang-format off
        QTest::newRow("invalid UTF-8 in the texts")                       << invalidTexts     << SetUp(nothingMore)              << QString()                                   << "WORK/crash-1.dmp";
        QTest::newRow("invalid UTF-8 in the dump directory")              << invalidDirectory << SetUp(dumpInTheNamedDirectory)  << QStringLiteral("WORK/caf\xe9 \xff/crash-1.dmp") << QString();
        QTest::newRow("1 MiB of arguments, each as long as Linux allows") << huge             << SetUp(nothingMore)              << QString()                                   << "WORK/crash-1.dmp";
        QTest::newRow("dump directory that does not exist")               << missingDirectory << SetUp(nothingMore)              << "WORK/crash-1.dmp"                          << QString();
        QTest::newRow("dump that is a directory")                         << dumpIsAFolder    << SetUp(folderDump)               << "WORK/folder.dmp"                           << QString();
        QTest::newRow("unreadable dump")                                  << plain            << SetUp(unreadableDump)           << QString()                                   << "WORK/crash-1.dmp";
        QTest::newRow("read-only working directory")                      << plain            << SetUp(readOnlyWorkingDirectory) << QString()                                   << "WORK/crash-1.dmp";
        // clang-format on
    }
    void startsShowsAndCloses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(SetUp, setUp);
        QFETCH(QString, remaining);
        QFETCH(QString, removed);
        arguments.replaceInStrings(QRegularExpression(QStringLiteral("^WORK")), work->path());
        remaining.replace(QRegularExpression(QStringLiteral("^WORK")), work->path());
        removed.replace(QRegularExpression(QStringLiteral("^WORK")), work->path());

        RunOptions options;
        setUp(*work, arguments, options);
        if (QTest::currentTestFailed())
            return;
        if (options.unprivileged && !canRunUnprivileged())
            QSKIP("running as root without setpriv: root reads and writes whatever the modes say");

        const ReporterRun run = runReporter(arguments, options);
        QVERIFY2(run.finished && run.probeLoaded, qPrintable(run.errors.left(4000)));
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors.left(4000)));
        QCOMPARE(run.state.value("visible").toBool(), true);
        QCOMPARE(run.state.value("program").toString(), asProgramReadsIt(arguments[0]));
        QCOMPARE(run.state.value("description").toString(), asProgramReadsIt(arguments[6]));
        QCOMPARE(run.state.value("lineEdit").toString(),
                 asProgramReadsIt(arguments[4] + QLatin1Char('/') + arguments[5] + ".dmp"));
        if (!remaining.isEmpty())
            QVERIFY2(QFileInfo::exists(remaining), qPrintable(remaining));
        if (!removed.isEmpty())
            QVERIFY2(!QFileInfo::exists(removed), qPrintable(removed));
    }

private:
    std::unique_ptr<QTemporaryDir> work;
};

QTEST_GUILESS_MAIN(BadArgumentsTest)
#include "tst_badarguments.moc"

// SPDX-License-Identifier: MIT
// The launcher starts the real crashreporter binary, from a test and from inside a real
// SIGSEGV handler. The probe goes into the reporter only through the environment that the
// launcher was prepared with, and reports what the program received.
#include "ArgumentCases.h"
#include "LauncherHandle.h"
#include "ReporterRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

extern char **environ;

// Failed comparisons show the text, not its UTF-16 units.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

const QString probeReportName = QStringLiteral("probe.txt");
const QString runtimeName = QStringLiteral("runtime"); // Qt's runtime folder, mode 0700

// The probe's report, Qt's runtime folder and the user's state go into the test's folder: the
// tests start reporters at once, and in a build with the pending store one that found another's
// window open in a shared state folder would keep its report instead of showing its dialog.
std::vector<std::pair<std::string, std::string>> probeVariables(const QString &work)
{
    return {{"QT_QPA_PLATFORM", "offscreen"},
            {"LC_ALL", "C.UTF-8"},
            {"XDG_RUNTIME_DIR", QDir(work).filePath(runtimeName).toStdString()},
            {"XDG_STATE_HOME", QDir(work).filePath(QStringLiteral("state")).toStdString()},
            {"LD_PRELOAD", probePreload().toStdString()},
            {"CRASHREPORTER_PROBE_REPORT", QDir(work).filePath(probeReportName).toStdString()},
            {"CRASHREPORTER_PROBE_CLOSE", "button"}};
}

// The test's own environment, with the probe's variables in place of any it had.
std::vector<std::string> reporterEnvironment(const QString &work)
{
    const auto variables = probeVariables(work);
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const bool replaced =
            std::any_of(variables.begin(), variables.end(), [&text](const auto &variable) {
                return text.rfind(variable.first + "=", 0) == 0;
            });
        if (!replaced)
            environment.push_back(text);
    }
    for (const auto &[name, value] : variables)
        environment.push_back(name + "=" + value);
    return environment;
}

std::vector<const char *> pointers(const std::vector<std::string> &texts, bool nullEnded)
{
    std::vector<const char *> list;
    for (const std::string &text : texts)
        list.push_back(text.c_str());
    if (nullEnded)
        list.push_back(nullptr);
    return list;
}

// Prepared with the environment given, or with a copy of the process's own for a null one.
Launcher prepare(const std::vector<std::string> &arguments, const QString &workingDirectory,
                 const std::vector<std::string> *environment)
{
    const std::vector<const char *> argumentList = pointers(arguments, false);
    const std::vector<const char *> environmentList =
        environment ? pointers(*environment, true) : std::vector<const char *>();
    const std::string binary = reporterBinary().toStdString();
    const std::string directory = workingDirectory.toStdString();
    crashreporter_launch_setup setup = {};
    setup.reporter_path = binary.c_str();
    setup.working_directory = directory.c_str();
    setup.arguments = argumentList.data();
    setup.argument_count = argumentList.size();
    setup.environment = environment ? environmentList.data() : nullptr;
    crashreporter_launcher *made = nullptr;
    const crashreporter_launch_status status = crashreporter_launcher_prepare(&setup, &made);
    EXPECT_EQ(status, CRASHREPORTER_LAUNCH_OK) << crashreporter_launch_status_text(status);
    return Launcher(made);
}

class ReporterLaunch : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        ASSERT_TRUE(QDir(work.path()).mkdir(runtimeName));
        ASSERT_TRUE(QFile::setPermissions(work.filePath(runtimeName),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // The report file the arguments name, made so that its removal shows the reporter ran
    // to its end in the prepared working directory.
    QString makeReportFile(const std::vector<std::string> &arguments) const
    {
        const QString directory = work.filePath(fromUtf8(arguments[4]));
        EXPECT_TRUE(QDir().mkpath(directory));
        const QString path = directory + QLatin1Char('/') + fromUtf8(arguments[5]) + ".dmp";
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    ReporterRun readRun() const
    {
        ReporterRun run;
        QFile file(work.filePath(probeReportName));
        if (file.open(QIODevice::ReadOnly))
            readProbeLines(QString::fromUtf8(file.readAll()), run);
        return run;
    }

    // What the dialog shows and the process it runs in, against the arguments it was given.
    void expectReceived(const ReporterRun &run, const std::vector<std::string> &arguments) const
    {
        ASSERT_TRUE(run.probeLoaded) << "the probe never ran: the environment did not arrive";
        ASSERT_FALSE(run.state.isEmpty()) << "the dialog was not shown";
        const QJsonArray received = run.state.value("arguments").toArray();
        ASSERT_EQ(received.size(), static_cast<int>(arguments.size()) + 1);
        for (size_t i = 0; i < arguments.size(); ++i) {
            EXPECT_EQ(received.at(static_cast<int>(i) + 1).toString(), fromUtf8(arguments[i]))
                << "argument " << i + 1;
        }
        EXPECT_EQ(run.state.value("program").toString(), fromUtf8(arguments[0]));
        EXPECT_EQ(run.state.value("lineEdit").toString(),
                  fromUtf8(arguments[4]) + QLatin1Char('/') + fromUtf8(arguments[5]) + ".dmp");
        EXPECT_EQ(run.state.value("description").toString(),
                  arguments.size() > 6 ? fromUtf8(arguments[6]) : QString());
        const bool uploads = arguments.size() > 7 && fromUtf8(arguments[7]).toInt() != 0;
        EXPECT_EQ(run.state.value("enabled").toObject().value("uploadButton").toBool(), uploads);

        const QJsonObject process = run.state.value("process").toObject();
        EXPECT_EQ(process.value("workingDirectory").toString(), QDir(work.path()).canonicalPath());
        EXPECT_TRUE(process.value("sessionLeader").toBool());
        EXPECT_EQ(process.value("blockedSignals").toString(), QStringLiteral("0000000000000000"));
        for (const QJsonValue &target : process.value("descriptors").toObject())
            EXPECT_FALSE(target.toString().endsWith(hostOnly)) << "the host's descriptor leaked";
    }

    QTemporaryDir work;
    const QString hostOnly = QStringLiteral("host-only-descriptor");
};

class ArgumentRoundTrip : public ReporterLaunch, public testing::WithParamInterface<ArgumentCase>
{
};

TEST_P(ArgumentRoundTrip, ReachesTheDialogUnchanged)
{
    const std::vector<std::string> &arguments = GetParam().arguments;
    const QString reportFile = makeReportFile(arguments);
    const std::vector<std::string> environment = reporterEnvironment(work.path());
    Launcher launcher = prepare(arguments, work.path(), &environment);
    ASSERT_TRUE(launcher);

    // A descriptor the host holds without close-on-exec, as most programs hold theirs.
    const int held =
        ::open(work.filePath(hostOnly).toLocal8Bit().constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    const crashreporter_launch_status started = crashreporter_launcher_start(launcher.get());
    ::close(held);
    ASSERT_EQ(started, CRASHREPORTER_LAUNCH_OK)
        << crashreporter_launch_status_text(started) << ", error "
        << crashreporter_launcher_os_error(launcher.get());
    EXPECT_GT(crashreporter_launcher_process_id(launcher.get()), 0);

    int exitCode = -1;
    ASSERT_EQ(crashreporter_launcher_wait(launcher.get(), &exitCode), CRASHREPORTER_LAUNCH_OK);
    EXPECT_EQ(exitCode, 0);
    expectReceived(readRun(), arguments);
    EXPECT_FALSE(QFile::exists(reportFile));
}

INSTANTIATE_TEST_SUITE_P(Table, ArgumentRoundTrip, testing::ValuesIn(argumentCases()),
                         [](const auto &row) { return std::string(row.param.name); });

// --- A host that crashes: everything below runs in the death test's child. ---

crashreporter_launcher *crashLauncher;

// Async-signal-safe: write(2) of a fixed text and the digits of a small number.
void say(const char *text, int number)
{
    char digits[12];
    int at = sizeof digits;
    unsigned value =
        number < 0 ? 0u - static_cast<unsigned>(number) : static_cast<unsigned>(number);
    do {
        digits[--at] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && at > 1);
    if (number < 0)
        digits[--at] = '-';
    ssize_t ignored = ::write(STDERR_FILENO, text, std::char_traits<char>::length(text));
    ignored = ::write(STDERR_FILENO, digits + at, sizeof digits - at);
    ignored = ::write(STDERR_FILENO, "\n", 1);
    (void)ignored;
}

void onCrash(int)
{
    const crashreporter_launch_status started = crashreporter_launcher_start(crashLauncher);
    int exitCode = -1;
    if (started == CRASHREPORTER_LAUNCH_OK &&
        crashreporter_launcher_wait(crashLauncher, &exitCode) == CRASHREPORTER_LAUNCH_OK)
        say("crash handler: the reporter exited with code ", exitCode);
    else
        say("crash handler: the reporter did not start, status ", started);
    // Back from the handler the faulting store runs again and now ends the process.
    ::signal(SIGSEGV, SIG_DFL);
}

[[noreturn]] void crashWithHandler(const std::vector<std::string> &arguments,
                                   const QString &workingDirectory, bool closeStandardInput)
{
    for (const auto &[name, value] : probeVariables(workingDirectory))
        ::setenv(name.c_str(), value.c_str(), 1);
    crashLauncher = prepare(arguments, workingDirectory, nullptr).release();

    struct sigaction action = {};
    action.sa_handler = onCrash;
    sigemptyset(&action.sa_mask);
    // Blocked while the handler runs, as hosts do; the reporter must not start with it blocked.
    sigaddset(&action.sa_mask, SIGTERM);
    ::sigaction(SIGSEGV, &action, nullptr);
    // Closed, both must reach the reporter opened on /dev/null, not taken by its first files.
    if (closeStandardInput) {
        ::close(STDIN_FILENO);
        ::close(STDOUT_FILENO);
    }

    // A store into a page without access: a real fault that no sanitizer turns into a report.
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    void *page = ::mmap(nullptr, static_cast<size_t>(pageSize), PROT_NONE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    static_cast<volatile char *>(page)[0] = 1;
    ::_exit(3); // never reached
}

struct CrashingHost
{
    const char *name;
    bool standardInputClosed; // and standard output
};

std::ostream &operator<<(std::ostream &out, const CrashingHost &row)
{
    return out << row.name;
}

class CrashLaunch : public ReporterLaunch, public testing::WithParamInterface<CrashingHost>
{
};

TEST_P(CrashLaunch, StartsTheReporterFromInsideASigsegvHandler)
{
    const std::vector<std::string> &arguments = argumentCases().at(1).arguments; // spaces
    const QString reportFile = makeReportFile(arguments);
    EXPECT_EXIT(crashWithHandler(arguments, work.path(), GetParam().standardInputClosed),
                testing::KilledBySignal(SIGSEGV), "the reporter exited with code 0\n");
    const ReporterRun run = readRun();
    expectReceived(run, arguments);
    EXPECT_FALSE(QFile::exists(reportFile));
    if (GetParam().standardInputClosed) {
        // Closed ones read from and write to /dev/null, so that no file of the reporter's
        // takes their place.
        const QJsonObject descriptors =
            run.state.value("process").toObject().value("descriptors").toObject();
        EXPECT_EQ(descriptors.value("0").toString(), QStringLiteral("/dev/null"));
        EXPECT_EQ(descriptors.value("1").toString(), QStringLiteral("/dev/null"));
    }
}

// clang-format off
const CrashingHost crashingHosts[] = {
    {"standardDescriptorsOpen",      false},
    {"standardInputAndOutputClosed", true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, CrashLaunch, testing::ValuesIn(crashingHosts),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace

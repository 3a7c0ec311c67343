// SPDX-License-Identifier: MIT
#include "AcceptQueue.h"
#include "CollectorServer.h"
#include "CollectorServerFixture.h"
#include "CollectorTestSupport.h"
#include "RawConnection.h"
#include "Sockets.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <optional>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The crashcollector program run with its standard output and error on one pipe. Killed if a
// test leaves it running.
class RunningProgram
{
public:
    // Starts the program with workingDir as its current folder. A constructor can't return a
    // failure, so pid_ stays or becomes -1 and started() tells the test.
    RunningProgram(const std::vector<std::string> &arguments, const fs::path &workingDir)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        readEnd_ = fds[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Both streams go to the same pipe, so readLine and readAll see messages and errors alike,
        // in the order they were written.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        // The reading end belongs to the test alone; the program only writes.
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // Makes a relative --storage folder, and the default one, land inside the test's temporary
        // folder.
        posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
        // Owns the text that argv points into. It has to be complete before the pointers are
        // taken, because growing the vector could move the strings, and it must outlive the spawn
        // call.
        std::vector<std::string> words = {CRASHCOLLECTOR_PROGRAM};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        // The argument list has no length, so a null pointer has to end it.
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, CRASHCOLLECTOR_PROGRAM, &actions, nullptr, argv.data(), environ) !=
            0)
            pid_ = -1;
        // A failed spawn leaves the process number unspecified, hence the -1 set just before; the
        // actions are released either way.
        posix_spawn_file_actions_destroy(&actions);
        // The pipe ends only when no writer is left. If the test kept this copy open, readAll
        // would run to its full timeout even after the program had exited.
        close(fds[1]);
    }

    // Kills and then collects the program, so that no zombie stays behind. After exitCode has
    // collected it, pid_ is -1 and this part is skipped, so a process that has since been given
    // the same number is not hit.
    ~RunningProgram()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (readEnd_ >= 0)
            close(readEnd_);
    }

    bool started() const { return pid_ > 0; }

    /// The next line of output without its line feed; nullopt at the end of the output or
    /// when none came within timeout.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout)
    {
        // One deadline for the whole line, however many pieces it arrives in.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (buffered_.find('\n') == std::string::npos) {
            // A partial line stays in buffered_ on failure, so a later readLine or readAll still
            // returns it.
            if (!readSome(deadline))
                return std::nullopt;
        }
        const std::size_t end = buffered_.find('\n');
        std::string line = buffered_.substr(0, end);
        // Only the line and its line feed are taken out. If "a\nb" was read at once, this call
        // returns "a" and "b" waits for the next one.
        buffered_.erase(0, end + 1);
        return line;
    }

    /// All the output up to its end, or what came within timeout.
    std::string readAll(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // Runs until readSome reports the end of the output, an error or the deadline; the body is
        // empty because readSome does the collecting.
        while (readSome(deadline)) {
        }
        // Hands over the text and empties the buffer, including what earlier readLine calls left
        // there, so nothing is returned twice.
        return std::exchange(buffered_, std::string());
    }

    // For a started program that exitCode has not collected yet; after that, pid_ no longer names
    // it.
    void signal(int number) const { kill(pid_, number); }

    /// The exit code, or nullopt if the program did not exit normally within timeout.
    std::optional<int> exitCode(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        // With WNOHANG the call returns 0 while the program still runs, so the loop polls every 10
        // ms and can give up at the deadline.
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return std::nullopt;
            std::this_thread::sleep_for(10ms);
        }
        // The process has been collected and its number may be reused, so the destructor must not
        // signal it.
        pid_ = -1;
        // Death by a signal is not a normal exit and gives nullopt. The SIGKILL test below relies
        // on this, and the SIGTERM tests rely on 0 meaning that the program shut itself down.
        if (!WIFEXITED(status))
            return std::nullopt;
        return WEXITSTATUS(status);
    }

private:
    // Appends one chunk of output to buffered_, waiting no longer than the deadline. False means a
    // timeout, the end of the output or an error; callers don't tell these apart.
    bool readSome(std::chrono::steady_clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wanted{readEnd_, POLLIN, 0};
        // The remaining time is checked first because poll takes a negative timeout as waiting for
        // ever.
        if (left.count() <= 0 || poll(&wanted, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char chunk[4096];
        const ssize_t got = read(readEnd_, chunk, sizeof chunk);
        // Zero bytes after a successful poll means that every writing end is closed.
        if (got <= 0)
            return false;
        buffered_.append(chunk, static_cast<std::size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int readEnd_ = -1;
    // Output read from the pipe but not yet returned by readLine or readAll.
    std::string buffered_;
};

// Group 1 is the port and group 2 the storage folder. Tests that start on port 0 learn the port
// the system chose from here.
const std::regex listeningLine(
    "crashcollector: listening on http://127\\.0\\.0\\.1:([0-9]+)/upload\\.php, storing in (.+)");

// The parameter is the number of the signal that should stop the program.
class ProgramStops : public testing::TestWithParam<int>
{
};

TEST_P(ProgramStops, AfterServingOnSignal)
{
    TemporaryDirectory temporary;
    // Declared after the temporary folder and so destroyed before it: the program is gone by the
    // time its storage is. The other tests here keep the same order.
    RunningProgram program({"--port", "0", "--storage", "incoming"}, fs::path(temporary.path()));
    ASSERT_TRUE(program.started());
    // Waiting for this line also tells the test that the program is listening, so the upload below
    // needs no retry.
    const std::optional<std::string> first = program.readLine(20s);
    ASSERT_TRUE(first);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(*first, match, listeningLine)) << *first;
    // The folder was given as a relative name but is announced with its full path.
    EXPECT_EQ(fs::path(match[2].str()), fs::path(temporary.path()) / "incoming");

    httplib::Client http("127.0.0.1", std::stoi(match[1].str()));
    http.set_read_timeout(20);
    const std::string boundary = reporterBoundary();
    const httplib::Result result =
        http.Post("/upload.php",
                  reporterBody(boundary, {{"comments_", "\n"}, {"prod", "P"}, {"ver", "2"}},
                               "upload_file_minidump", "/x.dmp", std::string("\0\r\n", 3)),
                  multipartType(boundary).c_str());
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    const std::string id = idInReply(result->body);
    ASSERT_FALSE(id.empty()) << result->body;
    // The length is given because the dump starts with a zero byte, which would otherwise end the
    // string. Zero, carriage return and line feed are also the bytes that text handling would lose
    // or change.
    EXPECT_EQ(readFile(fs::path(temporary.path()) / "incoming" / id / "upload_file_minidump.dmp"),
              std::string("\0\r\n", 3));

    const std::optional<std::string> logged = program.readLine(20s);
    ASSERT_TRUE(logged);
    // The log line must carry the identifier the client was given, so a report can be found from
    // either side; the 3 bytes are the whole dump.
    EXPECT_TRUE(
        std::regex_match(*logged, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z stored " + id +
                                             " prod=\"P\" ver=\"2\" dump=3 bytes")))
        << *logged;

    program.signal(GetParam());
    // A signal left to its default action would end the program without an exit code, so 0 shows
    // that it was handled.
    EXPECT_EQ(program.exitCode(20s), 0);
}

// The generator names the cases after their signals; without it they would only be numbered.
INSTANTIATE_TEST_SUITE_P(Signals, ProgramStops, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int> &row) {
                             return row.param == SIGINT ? "SIGINT" : "SIGTERM";
                         });

TEST(Program, DropsAnUploadStillTricklingAfterTheStopGrace)
{
    TemporaryDirectory temporary;
    const fs::path storage = fs::path(temporary.path()) / "r";
    // The request timeout of 600 seconds keeps that limit out of play, so within the 20 second
    // wait only the 1 second grace can end the upload.
    RunningProgram program(
        {"--port", "0", "--storage", "r", "--stop-grace", "1", "--request-timeout", "600"},
        fs::path(temporary.path()));
    const std::optional<std::string> first = program.readLine(20s);
    ASSERT_TRUE(first);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(*first, match, listeningLine)) << *first;
    const std::string boundary = reporterBoundary();
    const std::string body = reporterBody(boundary, {{"prod", "P"}}, "upload_file_minidump",
                                          "/x.dmp", std::string(4096, 'd'));
    RawConnection connection(std::stoi(match[1].str()));
    // The header announces the full length but half of the body follows, so the upload stays
    // unfinished for as long as the connection is open.
    ASSERT_TRUE(connection.send(uploadHead(boundary, lengthHeader(body)) +
                                body.substr(0, body.size() / 2)));
    // Without this wait the signal could arrive before the upload had reached storage, and the
    // check for leftovers would prove nothing.
    ASSERT_TRUE(waitForFolders(storage, 1));

    program.signal(SIGTERM);
    EXPECT_EQ(program.exitCode(20s), 0);
    // The folder begun for the upload must be gone again.
    EXPECT_EQ(treeBelow(storage), std::vector<std::string>{});
}

TEST(Program, AnswersEveryCompleteUploadAtSigterm)
{
    TemporaryDirectory temporary;
    const fs::path storage = fs::path(temporary.path()) / "r";
    RunningProgram program({"--port", "0", "--storage", "r", "--stop-grace", "1"},
                           fs::path(temporary.path()));
    const std::optional<std::string> first = program.readLine(20s);
    ASSERT_TRUE(first);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(*first, match, listeningLine)) << *first;
    const int port = std::stoi(match[1].str());
    const std::string boundary = reporterBoundary();
    const std::string body = reporterBody(boundary, {{"prod", "P"}}, "upload_file_minidump",
                                          "/x.dmp", std::string(4096, 'd'));
    const std::string upload = uploadHead(boundary, lengthHeader(body)) + body;
    // 64 idle connections and 64 uploads stalled halfway, all taken in, then 20 complete
    // uploads.
    std::vector<std::unique_ptr<RawConnection>> held;
    // Each round opens an idle connection and then a second one, which back() names and which gets
    // half an upload.
    for (int i = 0; i < 64; ++i) {
        held.push_back(std::make_unique<RawConnection>(port));
        held.push_back(std::make_unique<RawConnection>(port));
        held.back()->send(upload.substr(0, upload.size() / 2));
    }
    // Makes sure the held connections are really with the program, so they compete with the
    // complete uploads when it stops.
    ASSERT_TRUE(waitUntilAllAccepted(port, 20s));
    // Only the stalled uploads have folders, so 64 and not 128 are expected.
    ASSERT_TRUE(waitForFolders(storage, 64));
    std::vector<std::unique_ptr<RawConnection>> complete;
    for (int i = 0; i < 20; ++i) {
        complete.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(complete.back()->send(upload));
    }
    // Sent without waiting for the complete uploads to be taken in, so some may still be queued in
    // the system and must be answered all the same.
    program.signal(SIGTERM);
    for (const auto &connection : complete) {
        const std::optional<RawReply> reply = connection->readReply(20s);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200) << reply->body;
    }
    EXPECT_EQ(program.exitCode(20s), 0);
    // Five entries for each of the 20 answered reports, 100 in all, which leaves no room for
    // remains of the 64 stalled ones.
    EXPECT_EQ(treeBelow(storage).size(), 20 * std::size_t{5});
}

// A 200 means the report is whole in its folder: killed the moment one comes, while other
// uploads are still arriving or being flushed, the receiver leaves every report it answered
// complete, its dump and fields byte for byte.
TEST(Program, ReportsAnsweredAreWholeWhenKilledRightAfterA200)
{
    TemporaryDirectory temporary;
    const fs::path storage = fs::path(temporary.path()) / "r";
    RunningProgram program({"--port", "0", "--storage", "r"}, fs::path(temporary.path()));
    const std::optional<std::string> first = program.readLine(20s);
    ASSERT_TRUE(first);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(*first, match, listeningLine)) << *first;
    const int port = std::stoi(match[1].str());
    // Many at once, so that many are answered together from one flush.
    constexpr int uploads = 64;
    // A separate dump for each upload, so content stored under the wrong report would be noticed.
    // The vector is filled before the threads start and only read by them.
    std::vector<std::string> dumps;
    for (int i = 0; i < uploads; ++i)
        dumps.push_back(randomBytes(64 * 1024, "\r\n--" + std::to_string(i)));
    std::mutex answeredMutex;
    // Shared by the client threads and guarded by answeredMutex until they are joined.
    std::vector<std::pair<int, std::string>> answered; ///< upload and report identifier
    std::atomic<bool> killed{false};
    std::vector<std::thread> clients;
    for (int i = 0; i < uploads; ++i)
        clients.emplace_back([&, i] {
            // The loop variable i is captured by value because it changes while the threads run;
            // everything else is shared by reference.
            const std::string boundary = reporterBoundary();
            const std::string body =
                reporterBody(boundary, ordinaryFields, "upload_file_minidump", "/x.dmp", dumps[i]);
            RawConnection connection(port);
            // One that starts after the kill finds nothing listening.
            if (!connection.connected() ||
                !connection.send(uploadHead(boundary, lengthHeader(body)) + body))
                return;
            const std::optional<RawReply> reply = connection.readReply(20s);
            // An upload cut off by the kill was never promised to be whole, so it is left out of
            // the checks.
            if (!reply || reply->status != 200)
                return;
            // exchange returns false to one thread only, so the signal is sent once. It goes out
            // before the lock is taken, to leave the program as little time as possible after its
            // first 200.
            if (!killed.exchange(true))
                program.signal(SIGKILL);
            const std::lock_guard<std::mutex> lock(answeredMutex);
            answered.emplace_back(i, idInReply(reply->body));
        });
    for (std::thread &client : clients)
        client.join();
    // With no answers the loop below would check nothing and pass.
    ASSERT_FALSE(answered.empty());
    // nullopt here stands for death by the signal; an exit code would mean the program had ended
    // by itself.
    EXPECT_EQ(program.exitCode(20s), std::nullopt) << "not killed";
    for (const auto &[upload, id] : answered) {
        ASSERT_FALSE(id.empty()) << upload;
        std::vector<std::string> entries;
        // Picks out this report's entries by the identifier their paths start with. Folders of
        // unanswered uploads may be incomplete and are not looked at.
        for (const std::string &entry : treeBelow(storage))
            if (entry.rfind(id, 0) == 0)
                entries.push_back(entry);
        EXPECT_EQ(entries, wholeReportIn(id)) << upload;
        // Compared inside EXPECT_TRUE so that a mismatch prints the upload's number and not two
        // binary dumps of 64 KiB.
        EXPECT_TRUE(readFile(storage / id / "upload_file_minidump.dmp") == dumps[upload]) << upload;
        for (const auto &[name, value] : ordinaryFields)
            EXPECT_EQ(readFile(storage / id / "fields" / (name + ".txt")), value) << upload;
        const nlohmann::json summary =
            nlohmann::json::parse(readFile(storage / id / "report.json"));
        EXPECT_EQ(summary["dump"]["size"], dumps[upload].size()) << upload;
    }
}

TEST(Program, StoresUnderReportsInWorkingFolderByDefault)
{
    TemporaryDirectory temporary;
    RunningProgram program({"--port", "0"}, fs::path(temporary.path()));
    const std::optional<std::string> first = program.readLine(20s);
    ASSERT_TRUE(first);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(*first, match, listeningLine)) << *first;
    EXPECT_EQ(fs::path(match[2].str()), fs::path(temporary.path()) / "reports");
    // The folder exists once the program listens, before any report has come.
    EXPECT_TRUE(fs::is_directory(fs::path(temporary.path()) / "reports"));
    program.signal(SIGTERM);
    EXPECT_EQ(program.exitCode(20s), 0);
}

TEST(Program, HelpSaysItListensOnLoopbackOnly)
{
    TemporaryDirectory temporary;
    RunningProgram program({"--help"}, fs::path(temporary.path()));
    // Reads until the program closes its output, so the exit code is usually there at once
    // afterwards.
    const std::string output = program.readAll(20s);
    EXPECT_EQ(program.exitCode(20s), 0);
    EXPECT_NE(output.find("It listens on 127.0.0.1 only"), std::string::npos) << output;
    EXPECT_NE(output.find("--max-size"), std::string::npos) << output;
    // Asking for help must not create the default reports folder.
    EXPECT_TRUE(treeBelow(fs::path(temporary.path())).empty());
}

// Which command lines are refused is CommandLine's table; this is what the program does then.
TEST(Program, ExitsWith2AndUsageOnAWrongCommandLine)
{
    TemporaryDirectory temporary;
    RunningProgram program({"--bogus"}, fs::path(temporary.path()));
    const std::string output = program.readAll(20s);
    EXPECT_EQ(program.exitCode(20s), 2);
    // The error has to come first, ahead of the usage text, with the argument quoted as it was
    // typed.
    EXPECT_EQ(output.rfind("crashcollector: unknown argument '--bogus'\n", 0), 0u) << output;
    EXPECT_NE(output.find("Usage: crashcollector"), std::string::npos) << output;
    EXPECT_TRUE(treeBelow(fs::path(temporary.path())).empty());
}

TEST(Program, ListensOnThePortItIsGiven)
{
    TemporaryDirectory temporary;
    // Found beforehand because this test is about a fixed port; a result of 0 or below is taken as
    // none found.
    const int port = testSockets::unusedLoopbackPort();
    ASSERT_GT(port, 0);
    RunningProgram program({"--port", std::to_string(port), "--storage", "r"},
                           fs::path(temporary.path()));
    const std::optional<std::string> first = program.readLine(20s);
    ASSERT_TRUE(first);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(*first, match, listeningLine)) << *first;
    EXPECT_EQ(match[1].str(), std::to_string(port));
    RawConnection connection(port);
    ASSERT_TRUE(connection.send("GET /upload.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    const std::optional<RawReply> reply = connection.readReply(20s);
    ASSERT_TRUE(reply);
    // Uploads are sent with POST, so a GET is refused with 405. That is enough to show the program
    // itself answers on this port.
    EXPECT_EQ(reply->status, 405);
    program.signal(SIGTERM);
    EXPECT_EQ(program.exitCode(20s), 0);
}

TEST(Program, ExitsWith1WhenThePortIsTaken)
{
    TemporaryDirectory temporary;
    CollectorServer::Settings settings;
    settings.storageDir = fs::path(temporary.path()) / "other";
    settings.log = [](const std::string &) {};
    // Holds the port from inside the test process. It lives until the end of the test, so the port
    // is still taken whenever the program tries it.
    CollectorServer occupant(settings);
    std::string error;
    ASSERT_TRUE(occupant.start(0, &error)) << error;
    RunningProgram program({"--port", std::to_string(occupant.port()), "--storage", "r"},
                           fs::path(temporary.path()));
    const std::string output = program.readAll(20s);
    // 1 stands for a failure to start and 2 for a wrong command line, so a script can tell them
    // apart.
    EXPECT_EQ(program.exitCode(20s), 1);
    EXPECT_NE(output.find("crashcollector: cannot listen on 127.0.0.1:" +
                          std::to_string(occupant.port())),
              std::string::npos)
        << output;
}

} // namespace

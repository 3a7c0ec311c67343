// SPDX-License-Identifier: MIT
// Many dispatches against a server that misbehaves in a seeded random way: every outcome must
// be the right DispatchResult, the checkpoint file must count exactly the sends, and nothing
// may be left open. Arguments: [dispatches] [threads] [seed] (defaults 1000 4 1); each thread
// has its own server, checkpoint file and share of the dispatches.
#include "Checkpoint.h"
#include "LocalNetwork.h"
#include "ReportDispatcher.h"
#include "ScriptedHttpServer.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Ending = ScriptedHttpServer::Ending;

// Runs dispatches on several threads and compares each outcome with the one that the drawn fault
// calls for. For every dispatch a thread draws a fault, gives its server the matching script,
// sends the report, and compares result, reply and running count. Threads share no results: each
// fills its own Tally, which the main thread reads after joining them. Open descriptors are
// counted before the threads start and after they end.
struct Settings
{
    int dispatches = 1000;
    int threads = 4;
    unsigned int seed = 1;
};

// Filled in by main before the tests run and only read from then on.
Settings settings;

// The values serve as indexes into the names in nameOf and the counts in Tally, so a new fault
// needs a name at the same position and a row in faultWeights, whose size sets the size of the
// counts.
enum class Fault
{
    Good,
    ClientError,
    ServerError,
    ResetMidRequest,
    ShortBody,
    Stall,
    Chunked,
    InvalidUtf8,
};

/// How often each fault comes, in parts of 100. Stalls cost a whole time-out each, so they
/// are kept rare enough for the run to stay short.
constexpr std::array<std::pair<Fault, int>, 8> faultWeights{{
    {Fault::Good, 30},
    {Fault::ClientError, 12},
    {Fault::ServerError, 12},
    {Fault::ResetMidRequest, 12},
    {Fault::ShortBody, 12},
    {Fault::Stall, 1},
    {Fault::Chunked, 11},
    {Fault::InvalidUtf8, 10},
}};

// The names stand in the order of the enumerators.
const char *nameOf(Fault fault)
{
    static const char *const names[] = {"good",       "4xx",   "5xx",     "reset mid-request",
                                        "short body", "stall", "chunked", "invalid UTF-8"};
    return names[static_cast<int>(fault)];
}

// What the server is to do, paired with what the dispatcher must then report.
struct Expectation
{
    ScriptedHttpServer::Script script;
    DispatchResult result;
    std::u16string reply; // for Sent
};

// Takes the generator by reference, so a status drawn here moves the thread's sequence on. Only
// the 4xx and 5xx faults draw.
Expectation expectationFor(Fault fault, std::mt19937 &random)
{
    // Both ends are included: 400 to 499 can give either of them.
    const auto status = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    switch (fault) {
    case Fault::Good:
        return {{ScriptedHttpServer::reply(200, "Report stored as #42"), Ending::Close},
                DispatchResult::Sent,
                u"Report stored as #42"};
    case Fault::ClientError: {
        // Only a proxy asks for proxy credentials: a 407 is no answer of the server's.
        const int code = status(400, 499);
        return {{ScriptedHttpServer::reply(code, "no"), Ending::Close},
                code == 407 ? DispatchResult::Failed : DispatchResult::Rejected,
                {}};
    }
    case Fault::ServerError:
        // A server error counts as Failed, where a 4xx other than 407 counts as Rejected.
        return {{ScriptedHttpServer::reply(status(500, 599), "down"), Ending::Close},
                DispatchResult::Failed,
                {}};
    case Fault::ResetMidRequest:
        return {{"", Ending::ResetMidRequest}, DispatchResult::Failed, {}};
    case Fault::ShortBody:
        // Promises 100 bytes and closes after 60. The status of 200 must not be enough for Sent.
        return {{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n" +
                     std::string(60, 'x'),
                 Ending::Close},
                DispatchResult::Failed,
                {}};
    case Fault::Stall:
        // The client has to give up by itself, after the stall time-out set in soak.
        return {{"", Ending::Stall}, DispatchResult::Failed, {}};
    case Fault::Chunked:
        // Chunks of 7 and 6 bytes, which join to "chunked reply" with no trace of the chunk sizes.
        return {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                 "7\r\nchunked\r\n6\r\n reply\r\n0\r\n\r\n",
                 Ending::Close},
                DispatchResult::Sent,
                u"chunked reply"};
    case Fault::InvalidUtf8:
        // None of the three bytes can be part of valid UTF-8 here, so each becomes one replacement
        // character. The report still counts as sent.
        return {{ScriptedHttpServer::reply(200, "ok \xFF\xC0\xAF end"), Ending::Close},
                DispatchResult::Sent,
                u"ok \uFFFD\uFFFD\uFFFD end"};
    }
    return {};
}

// Walks down the weights and takes each off the draw until the rest falls inside one. A draw of 45
// leaves 15 after Good and 3 after ClientError; 3 is below 12, so it gives ServerError.
Fault pickFault(std::mt19937 &random)
{
    int draw = std::uniform_int_distribution<int>(0, 99)(random);
    for (const auto &[fault, weight] : faultWeights) {
        if (draw < weight)
            return fault;
        draw -= weight;
    }
    // Not reached while the weights add up to 100.
    return Fault::Good;
}

// Widens byte by byte, which is right for ASCII alone.
std::u16string u16(const std::string &ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// The count also takes in the entries "." and ".." and the descriptor that reading the folder
// opens. They are the same in each call, so two counts can be compared, but one alone is too high.
// Gives 0 if the folder cannot be opened.
int openDescriptors()
{
    int count = 0;
    DIR *directory = ::opendir("/proc/self/fd");
    while (directory && ::readdir(directory))
        ++count;
    if (directory)
        ::closedir(directory);
    return count;
}

long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    // Takes a memory page as 4 KiB.
    return resident * 4;
}

/// What one thread saw; checked on the main thread.
struct Tally
{
    std::array<int, faultWeights.size()> faults{};
    int sent = 0;
    // -1 until the file has been read, which no number of sends can equal.
    int fileCount = -1;
    std::vector<std::string> mismatches;
};

// A fixed day given to the dispatchers as their clock, so midnight cannot fall into a run.
constexpr int today = 20240229;

// One thread's work. The folder, server and generator belong to this call, and tally is its only
// output.
void soak(int dispatches, unsigned int seed, const std::string &dump, Tally &tally)
{
    TemporaryDirectory dir;
    const std::u16string checkpoint = u16(dir.file("checkpoint"));
    ScriptedHttpServer server;
    const std::u16string url = u16(server.url("/upload.php"));
    const FormMap textFields{{u"prod", u"Soak"}, {u"ver", u"1.0"}, {u"comments_", u"\n"}};
    const FormMap fileFields{{u"upload_file_minidump", u16(dump)}};
    TransferOptions options;
    options.connectTimeoutSeconds = 5;
    // Each stall costs about this long.
    options.stallTimeoutSeconds = 1;
    // With the same seed and standard library, the same faults come in the same order.
    std::mt19937 random(seed);

    for (int i = 0; i < dispatches; ++i) {
        const Fault fault = pickFault(random);
        ++tally.faults[static_cast<std::size_t>(fault)];
        const Expectation expected = expectationFor(fault, random);
        // Set before the dispatch, so the server has its script when the request arrives.
        server.setScript(expected.script);
        // A new dispatcher each time, as each press of Upload makes: the tally passes from
        // one to the next only through the file.
        ReportDispatcher dispatcher(
            checkpoint, [] { return today; }, options);
        // A marker: it must still be there after any result but Sent.
        std::u16string reply = u"untouched";
        const DispatchResult result = dispatcher.dispatch(url, textFields, fileFields, &reply);
        if (result == DispatchResult::Sent)
            ++tally.sent;
        const std::u16string wantedReply =
            expected.result == DispatchResult::Sent ? expected.reply : u"untouched";
        // The folder starts without a checkpoint file, so after each dispatch the tally must equal
        // the sends so far. A failure must not raise it, nor may a new dispatcher start again from
        // 0.
        if (result != expected.result || reply != wantedReply ||
            dispatcher.tallyCount() != tally.sent)
            tally.mismatches.push_back("dispatch " + std::to_string(i) + " (" + nameOf(fault) +
                                       "): result " + std::to_string(static_cast<int>(result)) +
                                       ", tally " + std::to_string(dispatcher.tallyCount()) +
                                       ", sent so far " + std::to_string(tally.sent));
    }
    // Read afresh from the disk, apart from what the last dispatcher held in memory.
    const Checkpoint stored = Checkpoint::read(checkpoint);
    tally.fileCount = stored.count;
    // Without a send there need be no date in the file.
    if (tally.sent > 0 && stored.date != today)
        tally.mismatches.push_back("checkpoint date " + std::to_string(stored.date));
}

TEST(DispatchSoak, EveryFaultGivesItsResultAndTheTallyCountsExactlyTheSends)
{
    TemporaryDirectory dir;
    const std::string dump = dir.file("crash.dmp");
    std::string bytes(16 * 1024, '\0');
    std::mt19937 filler(settings.seed);
    for (char &c : bytes)
        c = static_cast<char>(filler());
    writeFile(dump, bytes);

    // One dispatch first, so that what libcurl opens once per process is open already.
    Tally warmUp;
    soak(1, settings.seed, dump, warmUp);
    // Taken after the first dispatch has cleaned up and before any worker starts.
    const int descriptorsBefore = openDescriptors();
    const long residentBefore = residentKiB();

    // Has its full size before the threads start, since they hold references to its elements and
    // growing it would move them.
    std::vector<Tally> tallies(static_cast<std::size_t>(settings.threads));
    std::vector<std::thread> workers;
    for (int t = 0; t < settings.threads; ++t) {
        // The first threads take the remainder: 1000 dispatches on 3 threads make 334, 333 and
        // 333.
        const int share = settings.dispatches / settings.threads +
                          (t < settings.dispatches % settings.threads ? 1 : 0);
        // Each thread gets its own seed, and none gets that of the first dispatch. std::ref is
        // needed because std::thread copies its arguments.
        workers.emplace_back(soak, share, settings.seed + 1 + static_cast<unsigned int>(t),
                             std::cref(dump), std::ref(tallies[static_cast<std::size_t>(t)]));
    }
    // After the joins the tallies can be read without a lock.
    for (std::thread &worker : workers)
        worker.join();

    int sent = 0;
    std::array<int, faultWeights.size()> faults{};
    for (const Tally &tally : tallies) {
        for (std::size_t f = 0; f < faults.size(); ++f)
            faults[f] += tally.faults[f];
        for (const std::string &mismatch : tally.mismatches)
            ADD_FAILURE() << mismatch;
        EXPECT_EQ(tally.fileCount, tally.sent);
        sent += tally.sent;
    }
    // A run without a single send would say nothing about the counting.
    EXPECT_GT(sent, 0);
    // By now every soak has returned, so its server and files should be closed.
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
    // Told, not judged: memory is left to LeakSanitizer in the sanitizer build.
    std::printf("%d dispatches on %d threads, %d sent; resident memory %ld KiB before, %ld after\n",
                settings.dispatches, settings.threads, sent, residentBefore, residentKiB());
    for (std::size_t f = 0; f < faults.size(); ++f)
        std::printf("  %-18s %d\n", nameOf(static_cast<Fault>(f)), faults[f]);
}

} // namespace

int main(int argc, char **argv)
{
    bypassProxies();
    // Takes GoogleTest's own options out of argv, so the positions used below hold just the
    // program's arguments.
    testing::InitGoogleTest(&argc, argv);
    if (argc > 1)
        settings.dispatches = std::atoi(argv[1]);
    // At least 1, because the share of each thread is found by dividing by this number.
    if (argc > 2)
        settings.threads = std::max(1, std::atoi(argv[2]));
    if (argc > 3)
        settings.seed = static_cast<unsigned int>(std::strtoul(argv[3], nullptr, 10));
    return RUN_ALL_TESTS();
}

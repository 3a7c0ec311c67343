// SPDX-License-Identifier: MIT
// Crowds of clients on one address, each upload on a connection of its own as the reporter
// sends it: with the default limits every one is stored and answered, none is cut off.
#include "CollectorServerFixture.h"
#include "OpenFileLimit.h"
#include "RawConnection.h"
#include "TestTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Crowd : testTable::Row
{
    std::size_t clients;
    std::size_t uploads; ///< in all, taken by whichever client is free
};

class ManyClients : public CollectorServerFixture, public testing::WithParamInterface<Crowd>
{
};

// A client closes each connection once answered and opens the next at once, faster than the
// receiver notices the close: connections still closing must not count against the address.
TEST_P(ManyClients, FromOneAddressAreEachAnswered)
{
    const Crowd &row = GetParam();
    // Each client's socket, the receiver's end of it and the part file it writes to.
    const std::uint64_t files = 3 * row.clients + 256;
    ASSERT_GE(raiseOpenFileLimit(files), files) << "too few file descriptors for the test";
    const std::string boundary = reporterBoundary();
    const std::string dump = randomBytes(1 << 20, "\r\n--");
    const std::string body =
        reporterBody(boundary, ordinaryFields, "upload_file_minidump", "/tmp/a.dmp", dump);
    const std::string upload = uploadHead(boundary, lengthHeader(body)) + body;

    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> stored{0};
    std::atomic<std::size_t> unanswered{0};
    std::mutex othersMutex;
    std::vector<std::string> others; ///< answers other than a stored report
    std::vector<std::thread> clients;
    for (std::size_t i = 0; i < row.clients; ++i)
        clients.emplace_back([&] {
            for (std::size_t n = next++; n < row.uploads; n = next++) {
                // From 127.0.0.1, the one address of the loopback the system picks; bound by
                // connect(), which may reuse a port still waiting out an earlier close.
                RawConnection connection(server_->port());
                // A reset shows as a failed send or no reply; either way there is no answer.
                connection.send(upload);
                const std::optional<RawReply> reply = connection.readReply(120s);
                if (!reply) {
                    ++unanswered;
                    continue;
                }
                const std::string id = idInReply(reply->body);
                std::error_code ec;
                if (reply->status == 200 && !id.empty() &&
                    fs::file_size(storage_ / id / "upload_file_minidump.dmp", ec) == dump.size()) {
                    ++stored;
                    // A gigabyte in all: only the reports in flight stay on disk.
                    fs::remove_all(storage_ / id, ec);
                    continue;
                }
                const std::lock_guard<std::mutex> lock(othersMutex);
                others.push_back(reply->head + reply->body);
            }
        });
    for (std::thread &client : clients)
        client.join();

    EXPECT_EQ(unanswered, 0u) << "uploads reset or closed without an answer";
    EXPECT_EQ(stored, row.uploads);
    EXPECT_EQ(others, std::vector<std::string>{});
    // Nothing refused or dropped, not even a connection at accept.
    std::vector<std::string> log = logLines();
    const auto isStored = [](const std::string &line) {
        return line.find(" stored ") != std::string::npos;
    };
    EXPECT_EQ(static_cast<std::size_t>(std::count_if(log.begin(), log.end(), isStored)),
              row.uploads);
    log.erase(std::remove_if(log.begin(), log.end(), isStored), log.end());
    EXPECT_EQ(log, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, ManyClients,
                         testing::Values(Crowd{{"clients250"}, 250, 1000},
                                         Crowd{{"clients1000"}, 1000, 1000}),
                         testTable::ByLabel());

} // namespace

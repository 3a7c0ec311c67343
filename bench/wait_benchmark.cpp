// SPDX-License-Identifier: MIT
// The wait at Upload: the time from the press until the reply, for each dump in a folder, sent
// through ReportDispatcher::dispatch to a receiver on 127.0.0.1 that reads the request at a
// fixed rate, as an uplink of that speed would take it. Built twice, with and without the
// gzip upload; scripts/bench-wait.sh runs both and puts them side by side.
//   wait_benchmark DUMP_FOLDER RATE_MBIT...
// Prints one line per dump and rate: dump file name, rate in Mbit/s, seconds until the reply,
// bytes the receiver read (head and body).
#include "Submission.h"
#include "Utf8Conversion.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

/// Reads one request at bytesPerSecond, answers 200, and tells how many bytes it read. Its
/// receive buffer is kept small, so the kernel holds little of the request ahead of it.
class RateLimitedReceiver
{
public:
    explicit RateLimitedReceiver(double bytesPerSecond) : rate_(bytesPerSecond)
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int small = 64 * 1024;
        setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        if (bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            listen(listener_, 1) != 0) {
            std::perror("wait_benchmark: listen");
            std::exit(2);
        }
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~RateLimitedReceiver()
    {
        thread_.join();
        close(listener_);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/upload.php"; }
    std::size_t bytesRead() const { return read_; }

private:
    static std::size_t declaredLength(const std::string &head)
    {
        std::string lower(head);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const std::size_t at = lower.find("\r\ncontent-length:");
        return at == std::string::npos ? 0 : std::strtoull(head.c_str() + at + 17, nullptr, 10);
    }

    void serve()
    {
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0)
            return;
        std::string request;
        std::size_t wanted = 0;
        const Clock::time_point start = Clock::now();
        char chunk[16 * 1024];
        for (;;) {
            const ssize_t n = recv(connection, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            request.append(chunk, static_cast<std::size_t>(n));
            const std::size_t headEnd = request.find("\r\n\r\n");
            if (wanted == 0 && headEnd != std::string::npos)
                wanted = headEnd + 4 + declaredLength(request.substr(0, headEnd + 2));
            // The bytes so far may not have come before this moment at the rate.
            std::this_thread::sleep_until(
                start + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(request.size() / rate_)));
            if (wanted != 0 && request.size() >= wanted)
                break;
        }
        read_ = request.size();
        const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
        close(connection);
    }

    const double rate_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<std::size_t> read_{0};
    std::thread thread_;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DUMP_FOLDER RATE_MBIT...\n", argv[0]);
        return 2;
    }
    std::vector<std::filesystem::path> dumps;
    for (const auto &entry : std::filesystem::directory_iterator(argv[1]))
        dumps.push_back(entry.path());
    std::sort(dumps.begin(), dumps.end());
    const FormMap textFields = {
        {u"prod", u"Orvane Studio"},
        {u"ver", u"4.2.1"},
        {u"os", u"Debian GNU/Linux 12"},
        {u"comments_", u"someone@example.com\nThe program stopped while I was exporting."},
    };
    for (const auto &dump : dumps) {
        for (int arg = 2; arg < argc; ++arg) {
            const double mbit = std::atof(argv[arg]);
            RateLimitedReceiver receiver(mbit * 1e6 / 8);
            const FormMap fileFields = {{u"upload_file_minidump", utf8ToUtf16(dump.string())}};
            ReportDispatcher dispatcher(u"");
            std::u16string reply;
            UploadFailure failure;
            const Clock::time_point pressed = Clock::now();
            const DispatchResult result = dispatcher.dispatch(
                utf8ToUtf16(receiver.url()), textFields, fileFields, &reply, &failure);
            const double seconds = std::chrono::duration<double>(Clock::now() - pressed).count();
            if (result != DispatchResult::Sent) {
                std::fprintf(stderr, "wait_benchmark: %s at %g Mbit/s: %s\n",
                             dump.filename().c_str(), mbit, describeFailure(failure).c_str());
                return 1;
            }
            std::printf("%s %g %.3f %zu\n", dump.filename().c_str(), mbit, seconds,
                        receiver.bytesRead());
            std::fflush(stdout);
        }
    }
    return 0;
}

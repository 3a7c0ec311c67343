// SPDX-License-Identifier: MIT
// Sends UPLOADS crash reports with a dump of DUMP_BYTES random bytes to
// http://127.0.0.1:PORT/upload.php from CLIENTS clients at once, each report on a connection
// of its own as the reporter sends it, and prints "SECONDS REQUESTS_PER_SECOND".
//   receiver_load PORT UPLOADS CLIENTS DUMP_BYTES
// Exits 0 when every upload was answered 200, 1 otherwise, 2 for wrong arguments.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

const char *const boundary = "---------------------------0123456789ABCDEF";

std::string textPart(const std::string &name, const std::string &value)
{
    return std::string("--") + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
           "\"\r\n\r\n" + value + "\r\n";
}

std::string uploadRequest(std::size_t dumpBytes)
{
    std::mt19937 generator(7);
    std::string dump(dumpBytes, '\0');
    for (char &byte : dump)
        byte = static_cast<char>(generator());
    const std::string body =
        textPart("prod", "Orvane Studio") + textPart("ver", "4.2.1") +
        textPart("os", "Debian GNU/Linux 12") + textPart("comments_", "stopped while exporting") +
        "--" + boundary +
        "\r\nContent-Disposition: form-data; name=\"upload_file_minidump\"; "
        "filename=\"a.dmp\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
        dump + "\r\n--" + boundary + "--\r\n";
    return std::string("POST /upload.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                       "Content-Type: multipart/form-data; boundary=") +
           boundary + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// Sends request on a new connection and reads the reply until the server closes; true for 200.
bool upload(int port, const std::string &request)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool sent =
        ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    for (std::size_t at = 0; sent && at < request.size();) {
        const ssize_t written = ::send(socket, request.data() + at, request.size() - at, 0);
        sent = written > 0;
        at += sent ? static_cast<std::size_t>(written) : 0;
    }
    std::string reply;
    char buffer[4096];
    for (ssize_t got = 1; sent && got > 0;) {
        got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got > 0)
            reply.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(socket);
    return reply.rfind("HTTP/1.1 200 ", 0) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s PORT UPLOADS CLIENTS DUMP_BYTES\n", argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const std::size_t uploads = std::strtoul(argv[2], nullptr, 10);
    const std::size_t clients = std::strtoul(argv[3], nullptr, 10);
    const std::string request = uploadRequest(std::strtoul(argv[4], nullptr, 10));

    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> failed{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < clients; ++i)
        threads.emplace_back([&] {
            while (next++ < uploads) {
                if (!upload(port, request))
                    ++failed;
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f %.1f\n", seconds, static_cast<double>(uploads) / seconds);
    if (failed != 0)
        std::fprintf(stderr, "receiver_load: %zu of %zu uploads not answered 200\n", failed.load(),
                     uploads);
    return failed == 0 ? 0 : 1;
}

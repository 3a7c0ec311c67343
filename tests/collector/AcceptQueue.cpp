// SPDX-License-Identifier: MIT
#include "AcceptQueue.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

std::optional<int> acceptQueueLength(int port)
{
    char portText[8];
    std::snprintf(portText, sizeof portText, ":%04X", port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the column names
    while (std::getline(table, line)) {
        std::istringstream columns(line);
        std::string slot, local, remote, state, queues;
        columns >> slot >> local >> remote >> state >> queues;
        // 127.0.0.1 as the kernel prints its address word on either byte order; 0A is LISTEN.
        const bool loopback = local == std::string("0100007F") + portText ||
                              local == std::string("7F000001") + portText;
        // For a listening socket the receive queue column counts the connections waiting.
        const std::size_t colon = queues.find(':');
        if (loopback && state == "0A" && colon != std::string::npos)
            return std::stoi(queues.substr(colon + 1), nullptr, 16);
    }
    return std::nullopt;
}

bool waitUntilAllAccepted(int port, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::optional<int> waiting = acceptQueueLength(port);
        if (!waiting)
            return false;
        if (*waiting == 0)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

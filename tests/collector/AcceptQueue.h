// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>

/// How many connections to 127.0.0.1:port the system has completed that the listening program
/// has not taken in yet, as Linux shows it in /proc/net/tcp; nullopt when nothing listens there.
std::optional<int> acceptQueueLength(int port);

/// Waits up to timeout until the program listening on 127.0.0.1:port has taken in every
/// connection made to it so far. False when it did not, or nothing listens there.
bool waitUntilAllAccepted(int port, std::chrono::milliseconds timeout);

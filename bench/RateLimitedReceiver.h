// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

/// A receiver on 127.0.0.1 that reads one request at bytesPerSecond, as an uplink of that speed
/// would take it, answers 200, and tells how many bytes it read. Its receive buffer is kept
/// small, so the kernel holds little of the request ahead of it.
class RateLimitedReceiver
{
public:
    explicit RateLimitedReceiver(double bytesPerSecond);
    /// Waits until the request has been served.
    ~RateLimitedReceiver();
    RateLimitedReceiver(const RateLimitedReceiver &) = delete;
    RateLimitedReceiver &operator=(const RateLimitedReceiver &) = delete;

    std::string url() const;
    std::size_t bytesRead() const { return read_; }

private:
    void serve();

    const double rate_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<std::size_t> read_{0};
    std::thread thread_;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>

/// What an upload running on a thread of its own shares with whoever watches it: the HTTP
/// client tells how much of the request body has gone out, and learns from the watcher that
/// the attempt is to end. Every member may be read and written from any thread.
struct UploadProgress
{
    /// The size of the request body as it goes out (compressed, when it is), once it is made.
    std::atomic<std::uint64_t> bodyBytes{0};
    /// How much of the body the client has handed to the network so far.
    std::atomic<std::uint64_t> sentBytes{0};
    /// Set by the watcher: the client ends the exchange within about a second, failing it as
    /// FailureKind::Cancelled.
    std::atomic<bool> cancelRequested{false};
};

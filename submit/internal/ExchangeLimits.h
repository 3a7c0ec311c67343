// SPDX-License-Identifier: MIT
#pragma once

#include "TransferOptions.h"
#include "UploadFailure.h"

#include <atomic>
#include <chrono>
#include <optional>

/// The time limits of one exchange, the same for every HTTP client, so that no server can hold
/// the caller longer than the connect time-out, the stall time and the reply deadline past the
/// last byte of the request it took:
/// - until the connection stands, the connect time-out;
/// - then nothing may stand still for the stall time; while the request goes out only its own
///   bytes count as movement (a server that answers while it has stopped reading is stalling
///   the request), once it is out the reply's bytes do;
/// - the whole reply must be in within the reply deadline, which runs from the moment the
///   request is out or the first byte of the reply arrives, whichever comes first.
/// The client tells what happened as it happens, from any thread.
class ExchangeLimits
{
public:
    using Clock = std::chrono::steady_clock;

    explicit ExchangeLimits(const TransferOptions &options, Clock::time_point start = Clock::now());

    /// The connection to the server stands (TCP, a proxy's tunnel, TLS). Later calls change
    /// nothing.
    void connected(Clock::time_point now = Clock::now());
    /// Bytes of the request went out.
    void requestMoved(Clock::time_point now = Clock::now());
    /// The whole request is out. Later calls change nothing.
    void requestOut(Clock::time_point now = Clock::now());
    /// Bytes of the reply arrived.
    void replyMoved(Clock::time_point now = Clock::now());

    bool isConnected() const { return connectedAt_.load() != 0; }

    /// The next moment at which a limit runs out as things stand, and which limit it is; no
    /// moment when none applies. Without watchStall the stall is left out, for a stage in
    /// which the client sees no bytes move and watches for a stall itself.
    struct Limit
    {
        std::optional<Clock::time_point> at;
        FailureKind kind;
    };
    Limit next(bool watchStall = true) const;

    /// The limit that has run out by now, FailureKind::None while none has.
    FailureKind expired(Clock::time_point now = Clock::now()) const;

private:
    /// A point on the steady clock as an atomic holds it; 0 while it has not come.
    using Moment = std::atomic<Clock::rep>;
    static Clock::rep tick(Clock::time_point point);
    static Clock::time_point at(const Moment &moment);
    /// Sets moment to now unless it has come already; true when this call set it.
    static bool setOnce(Moment &moment, Clock::time_point now);

    const TransferOptions &options_;
    const Clock::time_point start_;
    Moment connectedAt_{0};
    Moment lastMoveAt_{0};
    Moment requestOutAt_{0};
    Moment replyStartAt_{0};
};

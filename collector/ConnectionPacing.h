#pragma once

#include <chrono>
#include <cstdint>

/// How long a client may take. A request must arrive within requestTimeout of its first byte,
/// plus one second for each minBytesPerSecond bytes it has sent so far: a client that keeps
/// at least that rate is never cut off, one that trickles is dropped soon after
/// requestTimeout.
struct ConnectionPacing
{
    std::chrono::milliseconds requestTimeout{10'000};
    std::uint64_t minBytesPerSecond = 16 * 1024; ///< 0 earns no time
    /// How long a kept-alive connection may wait for its next request.
    std::chrono::milliseconds idleTimeout{5'000};
};

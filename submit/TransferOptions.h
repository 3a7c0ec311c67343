// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct UploadProgress;

/// What the filename parameter of a file part holds: the path as the form gives it, or only
/// its last component, which keeps the folders (and the login name in them) off the wire.
enum class SentFileName
{
    Path,
    Name,
};

/// How one HTTP exchange is carried out. The program uses the defaults but for the body limit,
/// which its build sets; tests shorten the time-outs and the reply limit and trust their own
/// certificate authority.
struct TransferOptions
{
    /// CA bundle file used to verify the server instead of the client's default bundle file
    /// (the default certificate directory still applies). Empty: the client's defaults. Tests
    /// only; WinINet always uses the system's store.
    std::string caFile;
    /// Longest wait for the connection (TCP and TLS handshake), in seconds.
    long connectTimeoutSeconds = 60;
    /// Longest time without a byte moving, in seconds (noticed within about a second more):
    /// while the request goes out only its own bytes count, once it is out the reply's do. A
    /// slow uplink is no fault, a dead one is, and so is a server that answers but has stopped
    /// reading. 0 or less: no limit.
    long stallTimeoutSeconds = 60;
    /// The whole reply (status line, headers and body) must have arrived within this many
    /// seconds of the request being out or of the reply's first byte, whichever comes first,
    /// however steadily it trickles. 0 or less: no limit.
    long replyDeadlineSeconds = 60;
    /// Longest reply body read, in bytes; a longer one fails the exchange unread. A collector's
    /// answer is a line of text, so a megabyte is far beyond any honest one.
    std::size_t replyLimitBytes = 1024 * 1024;
    /// Longest request body sent, in bytes, as it goes out (compressed when it is): a collector
    /// refuses a larger one anyway, so a longer body fails as FailureKind::TooLarge before any
    /// connection is made. 0: no limit.
    std::uint64_t bodyLimitBytes = 0;
    /// The filename parameter of each file part (FormUpload::sentFileName).
    SentFileName sentFileName = SentFileName::Path;
    /// Where the exchange tells how far the body has gone and learns that it is to end;
    /// nullptr when nobody watches. It must outlive the exchange.
    UploadProgress *progress = nullptr;
};

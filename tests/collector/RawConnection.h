// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>
#include <string>

/// One reply read off a raw connection.
struct RawReply
{
    int status = 0;
    std::string head; ///< status line and headers
    std::string body;
};

/// A plain TCP connection to 127.0.0.1:port, for requests whose bytes and timing a test sets
/// exactly: pieces go out one by one (no Nagle delay), and replies are read as they come.
class RawConnection
{
public:
    /// From source, an address of the loopback network (all of 127.0.0.0/8 is on Linux),
    /// when given; else from the one the system picks.
    explicit RawConnection(int port, const char *source = nullptr);
    ~RawConnection();
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    bool connected() const { return socket_ >= 0; }

    /// Sends bytes in pieces of pieceSize bytes, pausing between them. False when the server
    /// closed or reset the connection first.
    bool send(const std::string &bytes, std::size_t pieceSize = std::string::npos,
              std::chrono::milliseconds pause = std::chrono::milliseconds(0));

    /// The next reply (its body as long as its Content-Length), or nullopt when the
    /// connection ended or nothing whole came within timeout.
    std::optional<RawReply> readReply(std::chrono::milliseconds timeout);

    /// True when the server ended the connection within timeout, sending nothing more (a
    /// reset counts as an end); false when bytes came or it stayed open.
    bool endsWithoutMore(std::chrono::milliseconds timeout);

private:
    bool readMore(std::chrono::steady_clock::time_point deadline);

    int socket_ = -1;
    std::string received_;
    bool ended_ = false;
};

/// The head of a POST to /upload.php with the multipart type for boundary and headerLines
/// (whole lines, each ending in CR LF) added.
std::string uploadHead(const std::string &boundary, const std::string &headerLines);

/// "Content-Length: N" for body, as a header line.
std::string lengthHeader(const std::string &body);

/// body in the chunked transfer coding, in chunks of chunkSize bytes.
std::string chunkedBody(const std::string &body, std::size_t chunkSize);

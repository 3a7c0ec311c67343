// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

struct z_stream_s;

/// Decodes one gzip stream (RFC 1952) that arrives in pieces of any size and hands the decoded
/// bytes on as they come, a little at a time, so that its memory stays the same whatever the
/// stream holds.
class GzipDecoder
{
public:
    /// Where the decoded bytes go. Returning false stops the decoding: feed() then returns
    /// false with an empty error().
    using Sink = std::function<bool(const char *data, std::size_t size)>;

    explicit GzipDecoder(Sink sink);
    GzipDecoder(const GzipDecoder &) = delete;
    GzipDecoder &operator=(const GzipDecoder &) = delete;

    /// Decodes the next piece of the stream, one member after another. False when the stream
    /// is corrupt (error() says how) or the sink refused; every later call then returns false.
    [[nodiscard]] bool feed(const char *data, std::size_t size);

    /// Whether the stream has ended whole; false with error() set when it stops short.
    [[nodiscard]] bool finish();

    const std::string &error() const { return error_; }

private:
    bool fail(std::string reason);

    struct InflateEnd
    {
        void operator()(z_stream_s *stream) const noexcept;
    };
    std::unique_ptr<z_stream_s, InflateEnd> stream_;
    Sink sink_;
    bool ended_ = false;
    bool stopped_ = false;
    std::string error_;
};

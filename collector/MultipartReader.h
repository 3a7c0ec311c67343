// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

/// What a part's Content-Disposition header says of it.
struct PartHeader
{
    std::string name;
    bool isFile = false;  ///< it came with a filename parameter
    std::string filename; ///< that parameter's value, as sent
};

/// Reads a multipart/form-data body (RFC 2046, RFC 7578) that arrives in pieces of any size,
/// however the network cut them, and hands each part on as its bytes arrive. It holds back
/// only what may be the start of a delimiter and the header lines of the part being read, so
/// its memory stays small whatever the size of the parts.
///
/// Each part must have a Content-Disposition of type form-data with a non-empty name; other
/// part headers are ignored. A preamble and an epilogue are skipped, blanks after a
/// delimiter are allowed, and the closing delimiter may end the body without a line end.
class MultipartReader
{
public:
    /// Where the parts go. A function that returns false stops the reading: feed() then
    /// returns false with an empty error().
    struct Receiver
    {
        std::function<bool(const PartHeader &header)> partBegins;
        std::function<bool(const char *data, std::size_t size)> partData;
        std::function<bool()> partEnds;
    };

    /// boundary is the Content-Type's boundary parameter (see isValidBoundary()).
    MultipartReader(std::string_view boundary, Receiver receiver);

    /// Reads the next piece of the body. Returns false when the body is malformed (error()
    /// says how) or the receiver refused; every later call then returns false too.
    [[nodiscard]] bool feed(const char *data, std::size_t size);

    /// Says that the body ended. Returns true when its closing delimiter was read; false with
    /// error() set when the body ended early, or when feed() had failed.
    [[nodiscard]] bool finish();

    /// How the body is malformed; empty when it is not, or when the receiver refused.
    const std::string &error() const { return error_; }

private:
    enum class State
    {
        Preamble,
        AfterDelimiter,
        PartPadding,
        Headers,
        Data,
        ClosePadding,
        Epilogue,
        Failed
    };

    [[nodiscard]] bool run(std::size_t &at);
    [[nodiscard]] bool readUpToDelimiter(std::size_t &at);
    [[nodiscard]] bool readPadding(std::size_t &at, State next);
    [[nodiscard]] bool readHeaderLine(std::size_t &at);
    [[nodiscard]] bool takeHeader(std::string_view line);
    bool malformed(std::string reason);
    bool refused();

    std::string delimiter_;
    Receiver receiver_;
    std::string buffer_;
    State state_ = State::Preamble;
    std::size_t headerBytes_ = 0;
    bool sawDisposition_ = false;
    PartHeader header_;
    std::string error_;
};

#pragma once

#include <httplib.h>

#include <cstdint>
#include <string>

/// How a request says where its body ends (RFC 9112, section 6).
struct RequestFraming
{
    enum class Kind
    {
        NoBody,
        Length,
        Chunked,
        Invalid
    };
    Kind kind = Kind::NoBody;
    std::uint64_t length = 0; ///< for Length
    std::string error;        ///< for Invalid: what is wrong, for the reply
};

/// Reads the framing from the request headers. A Content-Length must be digits only; repeats
/// of it must agree; Transfer-Encoding may only be "chunked" and never comes with a
/// Content-Length, since a request that could be read two ways is how requests are smuggled.
RequestFraming requestFraming(const httplib::Headers &headers);

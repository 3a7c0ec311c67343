// SPDX-License-Identifier: MIT
#pragma once

#include <string>

/// The header line that goes out with a body that gzipCompress made.
constexpr const char *gzipEncodingLine = "Content-Encoding: gzip";

/// Compresses body whole into one gzip stream (RFC 1952) in packed, which it replaces. The
/// memory held meanwhile is the body and the compressed bytes: packed is reserved to the
/// largest size the stream could take but only written as far as it goes, so the pages of a
/// body that shrinks far are mostly never touched. False when zlib fails; packed is then
/// unspecified. Throws std::bad_alloc when the memory cannot be had.
bool gzipCompress(const std::string &body, std::string &packed);

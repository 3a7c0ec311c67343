// SPDX-License-Identifier: MIT
#pragma once

#include "BodyBuffer.h"

#include <string_view>

/// The header line that goes out with a body that gzipCompress made.
constexpr const char *gzipEncodingLine = "Content-Encoding: gzip";

/// Whether compressing body is worth the time: a sample of it, slices spread over its whole
/// length (all of a small body), shrinks by at least a tenth. A body that would not, such as
/// a dump of already compressed or random data, goes out faster as it is.
bool compressionPays(std::string_view body);

/// Replaces body by one gzip stream (RFC 1952) of it. The memory held meanwhile is the body
/// and the compressed bytes: they are made in a block of the largest size the stream could
/// take, whose pages are only touched as far as the stream goes, and that block becomes the
/// body, with no copy. False when libdeflate fails; body is then unchanged. Throws
/// std::bad_alloc when the memory cannot be had.
[[nodiscard]] bool gzipCompress(BodyBuffer &body);

// SPDX-License-Identifier: MIT
#include "BodyCompression.h"

#include <libdeflate.h>

#include <memory>
#include <string>
#include <utility>

namespace {

struct CompressorRelease
{
    void operator()(libdeflate_compressor *compressor) const noexcept
    {
        libdeflate_free_compressor(compressor);
    }
};

using Compressor = std::unique_ptr<libdeflate_compressor, CompressorRelease>;

// Measured on a dump of shared libraries and stack- and heap-like data: level 1 compresses
// it about three times faster than level 6 for a tenth more bytes, which gives the reply
// sooner from 100 Mbit/s up; at 10 Mbit/s either takes well under half the time of sending
// the dump as it is.
constexpr int compressionLevel = 1;

// The sample: this many slices of this size, spread evenly over the body.
constexpr std::size_t sampleSlices = 8;
constexpr std::size_t sliceBytes = 32 * 1024;

/// A gzip stream of bytes in a block of the largest size it could take: the block's pages are
/// touched only as far as the stream goes. Empty when compressing failed.
BodyBuffer compress(libdeflate_compressor *compressor, std::string_view bytes)
{
    BodyBuffer packed;
    const std::size_t bound = libdeflate_gzip_compress_bound(compressor, bytes.size());
    char *const out = packed.extend(bound);
    packed.truncate(libdeflate_gzip_compress(compressor, bytes.data(), bytes.size(), out, bound));
    return packed;
}

} // namespace

bool compressionPays(std::string_view body)
{
    const Compressor compressor(libdeflate_alloc_compressor(compressionLevel));
    if (!compressor)
        return false;
    std::string sample;
    if (body.size() <= sampleSlices * sliceBytes) {
        sample = body;
    } else {
        const std::size_t step = (body.size() - sliceBytes) / (sampleSlices - 1);
        for (std::size_t slice = 0; slice < sampleSlices; ++slice)
            sample.append(body.substr(slice * step, sliceBytes));
    }
    const BodyBuffer packed = compress(compressor.get(), sample);
    return !packed.empty() && packed.size() * 10 <= sample.size() * 9;
}

bool gzipCompress(BodyBuffer &body)
{
    const Compressor compressor(libdeflate_alloc_compressor(compressionLevel));
    if (!compressor)
        return false;
    BodyBuffer packed = compress(compressor.get(), body.view());
    if (packed.empty())
        return false;
    body = std::move(packed);
    return true;
}

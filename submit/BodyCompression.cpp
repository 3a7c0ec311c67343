// SPDX-License-Identifier: MIT
#include "BodyCompression.h"

#include <libdeflate.h>

#include <memory>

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

/// A gzip stream in a block of the largest size it could take: the block's pages are touched
/// only as far as the stream goes. size is 0 when compressing failed.
struct Packed
{
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
};

Packed compress(libdeflate_compressor *compressor, const char *bytes, std::size_t size)
{
    Packed packed;
    const std::size_t bound = libdeflate_gzip_compress_bound(compressor, size);
    packed.bytes.reset(new char[bound]);
    packed.size = libdeflate_gzip_compress(compressor, bytes, size, packed.bytes.get(), bound);
    return packed;
}

} // namespace

bool compressionPays(const std::string &body)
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
            sample.append(body, slice * step, sliceBytes);
    }
    const Packed packed = compress(compressor.get(), sample.data(), sample.size());
    return packed.size != 0 && packed.size * 10 <= sample.size() * 9;
}

bool gzipCompress(std::string &body)
{
    const Compressor compressor(libdeflate_alloc_compressor(compressionLevel));
    if (!compressor)
        return false;
    const Packed packed = compress(compressor.get(), body.data(), body.size());
    if (packed.size == 0)
        return false;
    // The body goes before the stream is copied into its place, so the two are never held
    // beside the copy.
    std::string().swap(body);
    body.assign(packed.bytes.get(), packed.size);
    return true;
}

// SPDX-License-Identifier: MIT
#include "BodyCompression.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <memory>

namespace {

struct DeflateEnd
{
    void operator()(z_stream *stream) const noexcept { deflateEnd(stream); }
};

// windowBits 15, plus 16 for the gzip wrapper instead of zlib's own.
constexpr int gzipWindowBits = 15 + 16;
constexpr int memoryLevel = 8;

} // namespace

bool gzipCompress(const std::string &body, std::string &packed)
{
    if (body.size() > std::numeric_limits<uLong>::max())
        return false;
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzipWindowBits, memoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    const std::unique_ptr<z_stream, DeflateEnd> owner(&stream);
    packed.clear();
    // Never outgrown, so the compressed bytes are never moved to a larger block.
    packed.reserve(deflateBound(&stream, static_cast<uLong>(body.size())));

    stream.next_in = reinterpret_cast<const Bytef *>(body.data());
    std::size_t unread = body.size();
    unsigned char chunk[64 * 1024];
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        if (stream.avail_in == 0 && unread != 0) {
            stream.avail_in = static_cast<uInt>(std::min<std::size_t>(unread, UINT_MAX));
            unread -= stream.avail_in;
        }
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        result = deflate(&stream, unread == 0 ? Z_FINISH : Z_NO_FLUSH);
        if (result == Z_STREAM_ERROR)
            return false;
        packed.append(reinterpret_cast<const char *>(chunk), sizeof chunk - stream.avail_out);
    }
    return true;
}

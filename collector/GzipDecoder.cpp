// SPDX-License-Identifier: MIT
#include "GzipDecoder.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace {

// windowBits 15, plus 16 for the gzip wrapper only (no zlib stream, no raw deflate).
constexpr int gzipWindowBits = 15 + 16;

} // namespace

void GzipDecoder::InflateEnd::operator()(z_stream_s *stream) const noexcept
{
    inflateEnd(stream);
    delete stream;
}

GzipDecoder::GzipDecoder(Sink sink) : stream_(new z_stream{}), sink_(std::move(sink))
{
    if (inflateInit2(stream_.get(), gzipWindowBits) != Z_OK)
        fail("zlib cannot start decoding");
}

bool GzipDecoder::fail(std::string reason)
{
    stopped_ = true;
    error_ = std::move(reason);
    return false;
}

bool GzipDecoder::feed(const char *data, std::size_t size)
{
    if (stopped_)
        return false;
    while (size != 0) {
        // RFC 1952 lets members follow one another; they decode to one body.
        if (ended_ && inflateReset(stream_.get()) != Z_OK)
            return fail("zlib cannot start decoding the next member");
        ended_ = false;
        const auto piece = static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX));
        stream_->next_in = reinterpret_cast<const Bytef *>(data);
        stream_->avail_in = piece;
        // A full output buffer may leave decoded bytes in zlib even once the input is taken.
        do {
            unsigned char decoded[16 * 1024];
            stream_->next_out = decoded;
            stream_->avail_out = sizeof decoded;
            const int result = inflate(stream_.get(), Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                return fail(stream_->msg ? stream_->msg : "the gzip stream is corrupt");
            ended_ = result == Z_STREAM_END;
            const std::size_t made = sizeof decoded - stream_->avail_out;
            if (made != 0 && !sink_(reinterpret_cast<const char *>(decoded), made)) {
                stopped_ = true;
                return false;
            }
        } while ((stream_->avail_in != 0 || stream_->avail_out == 0) && !ended_);
        const std::size_t used = piece - stream_->avail_in;
        data += used;
        size -= used;
    }
    return true;
}

bool GzipDecoder::finish()
{
    if (stopped_)
        return false;
    return ended_ || fail("the gzip stream ends early");
}

// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

/// The bytes of a request body, in memory the system hands out without this process writing it
/// first (an anonymous map, on huge pages where the system gives them without waiting). Growing
/// leaves the new bytes unwritten, unlike std::string::resize, which clears them: a file read
/// into the buffer lands on pages touched by that read alone. Move-only; the memory goes back
/// to the system with the buffer.
class BodyBuffer
{
public:
    BodyBuffer() = default;
    BodyBuffer(BodyBuffer &&other) noexcept;
    BodyBuffer &operator=(BodyBuffer &&other) noexcept;
    BodyBuffer(const BodyBuffer &) = delete;
    BodyBuffer &operator=(const BodyBuffer &) = delete;
    ~BodyBuffer();

    const char *data() const { return bytes_; }
    char *data() { return bytes_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {bytes_, size_}; }

    /// Makes room for at least capacity bytes, keeping the content. Throws std::bad_alloc
    /// when the memory cannot be had; the buffer is then unchanged.
    void reserve(std::size_t capacity);

    /// Adds count bytes at the end, unwritten, and returns where they start; the caller fills
    /// them. Grows the room as reserve does (doubling), with the same failure.
    char *extend(std::size_t count);

    /// Appends bytes; fails as extend does.
    void append(std::string_view bytes);
    BodyBuffer &operator+=(std::string_view bytes)
    {
        append(bytes);
        return *this;
    }

    /// Drops the bytes from size on (a size at or beyond the end changes nothing).
    void truncate(std::size_t size);

private:
    char *bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

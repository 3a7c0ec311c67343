// SPDX-License-Identifier: MIT
#include "BodyBuffer.h"

#include "PlatformMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

BodyBuffer::BodyBuffer(BodyBuffer &&other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0))
{}

BodyBuffer &BodyBuffer::operator=(BodyBuffer &&other) noexcept
{
    BodyBuffer gone(std::move(*this));
    bytes_ = std::exchange(other.bytes_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
}

BodyBuffer::~BodyBuffer()
{
    if (bytes_)
        platform::releaseMemory(bytes_, capacity_);
}

void BodyBuffer::reserve(std::size_t capacity)
{
    if (capacity <= capacity_)
        return;
    std::size_t granted = capacity;
    char *const moved = static_cast<char *>(platform::mapMemory(granted));
    if (!moved)
        throw std::bad_alloc();
    if (size_ != 0)
        std::memcpy(moved, bytes_, size_);
    if (bytes_)
        platform::releaseMemory(bytes_, capacity_);
    bytes_ = moved;
    capacity_ = granted;
}

char *BodyBuffer::extend(std::size_t count)
{
    if (count > capacity_ - size_) {
        if (count > SIZE_MAX - size_)
            throw std::bad_alloc();
        reserve(std::max(size_ + count, capacity_ > SIZE_MAX / 2 ? SIZE_MAX : capacity_ * 2));
    }
    char *const start = bytes_ + size_;
    size_ += count;
    return start;
}

void BodyBuffer::append(std::string_view bytes)
{
    if (!bytes.empty())
        std::memcpy(extend(bytes.size()), bytes.data(), bytes.size());
}

void BodyBuffer::truncate(std::size_t size)
{
    size_ = std::min(size_, size);
}

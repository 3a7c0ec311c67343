// SPDX-License-Identifier: MIT
#pragma once

#include "UploadFailure.h"

#include <cstddef>
#include <cstdint>

/// A request body that the HTTP client takes piece by piece while it sends, rather than from
/// memory holding all of it: its length is known before the first byte goes.
class BodySource
{
public:
    virtual ~BodySource() = default;

    /// The body's length in bytes.
    virtual std::uint64_t size() const = 0;

    /// Copies the next bytes of the body to out, at most room of them, and sets count to how
    /// many; count is 0 only once every byte has been given. False when the rest cannot be had
    /// as it was announced, with failure saying why: the body must not go out torn.
    [[nodiscard]] virtual bool read(char *out, std::size_t room, std::size_t &count,
                                    UploadFailure &failure) = 0;
};

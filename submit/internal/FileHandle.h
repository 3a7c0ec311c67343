// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <memory>

/// Closes a C stream; the outcome of closing is not examined by those who need none.
struct FileCloser
{
    void operator()(std::FILE *file) const noexcept { std::fclose(file); }
};

/// An open C stream, closed when the owner goes.
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

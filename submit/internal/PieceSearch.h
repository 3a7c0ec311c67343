// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

/// Looks for one boundary in the pieces of a file as they are read, each piece together with
/// the bytes before it that a boundary across the piece edge would start in.
class PieceSearch
{
public:
    explicit PieceSearch(const std::string &boundary)
        : boundary_(boundary), searcher_(boundary_.begin(), boundary_.end())
    {}

    void operator()(std::string_view readSoFar, std::size_t fresh)
    {
        if (found_)
            return;
        const std::size_t back = std::min(readSoFar.size(), fresh + boundary_.size() - 1);
        const auto end = readSoFar.end();
        found_ = std::search(end - static_cast<std::ptrdiff_t>(back), end, searcher_) != end;
    }

    bool found() const { return found_; }

private:
    const std::string &boundary_;
    std::boyer_moore_horspool_searcher<std::string::const_iterator> searcher_;
    bool found_ = false;
};

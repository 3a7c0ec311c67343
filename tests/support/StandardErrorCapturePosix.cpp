// SPDX-License-Identifier: MIT
#include "StandardErrorCapture.h"

#include <unistd.h>

// Swaps the descriptor beneath stderr, so output that bypasses stdio is caught too; saved_ keeps
// the original for the destructor.
StandardErrorCapture::StandardErrorCapture() : file_(std::tmpfile()), saved_(-1)
{
    // Text buffered earlier still belongs to the old destination.
    std::fflush(stderr);
    if (file_) {
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(::fileno(file_), STDERR_FILENO);
    }
}

StandardErrorCapture::~StandardErrorCapture()
{
    std::fflush(stderr);
    if (saved_ >= 0) {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    if (file_)
        std::fclose(file_);
}

std::string StandardErrorCapture::text() const
{
    std::fflush(stderr);
    std::string text;
    if (!file_)
        return text;
    std::rewind(file_);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file_)) > 0;)
        text.append(buffer, got);
    // Both descriptors share one file offset, so later output would overwrite the capture without
    // this.
    std::fseek(file_, 0, SEEK_END);
    return text;
}

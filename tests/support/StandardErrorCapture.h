// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <string>

/// While it lives, what the process writes on standard error goes to a temporary file instead,
/// so an in-process test can read the diagnostic lines of the code under test.
class StandardErrorCapture
{
public:
    StandardErrorCapture();
    /// Puts standard error back where it was.
    ~StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture &) = delete;
    StandardErrorCapture &operator=(const StandardErrorCapture &) = delete;

    /// Everything written so far.
    std::string text() const;

private:
    std::FILE *file_;
    int saved_;
};

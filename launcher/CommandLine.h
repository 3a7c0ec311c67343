// SPDX-License-Identifier: MIT
// The Windows command line of the reporter, quoted so that CommandLineToArgvW, which the
// reporter's entry library splits it with, gives back exactly the arguments. It is written
// into storage the caller reserved, so a crash handler can quote a dump name given at crash
// time without allocating.
#pragma once

#include <cstddef>

namespace launcher {

/// A piece of wide text that need not end with a zero.
struct WideText
{
    const wchar_t *text;
    size_t length;
};

/// Writes the program's path in quotes (a Windows path holds no quote), then each argument,
/// then a zero into line, which holds capacity characters. False when it does not fit.
[[nodiscard]] bool writeCommandLine(WideText program, const WideText *arguments, size_t count,
                                    wchar_t *line, size_t capacity) noexcept;

} // namespace launcher

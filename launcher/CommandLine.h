// SPDX-License-Identifier: MIT
// The Windows command line of the reporter, quoted so that CommandLineToArgvW, which the
// reporter's entry library splits it with, gives back exactly the arguments.
#pragma once

#include <string>
#include <vector>

namespace launcher {

/// The program's path in quotes (a Windows path holds no quote), then each argument.
std::wstring commandLine(const std::wstring &program, const std::vector<std::wstring> &arguments);

} // namespace launcher

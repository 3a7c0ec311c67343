// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

/// The name of the temporary file that takes a file's new content before it is moved over
/// it: "<leaf>.tmp<pid>-<serial>", both numbers in decimal.
std::string temporaryName(const std::string &leaf, unsigned long pid, unsigned int serial);

/// The process number in name when name is exactly a temporary name of leaf ("<leaf>.tmp",
/// decimal digits, "-", decimal digits and nothing more, no sign, space or leading zero),
/// 0 when it is not one.
unsigned long temporaryNameOwner(std::string_view name, std::string_view leaf);

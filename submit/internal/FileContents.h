// SPDX-License-Identifier: MIT
#pragma once

#include <string>

/// Appends the bytes of the file at path to buffer: sized once, then one read straight into
/// it, so the file is never held twice. False, with buffer as before, when the file is not a
/// regular file or cannot be opened, its size taken, the size is 4 GiB or more, the memory is
/// not there or fewer bytes arrive than the size said; why (when given) then receives the
/// reason, the system's words where the system gave one.
[[nodiscard]] bool appendFileContents(const std::u16string &path, std::string &buffer,
                                      std::string *why = nullptr);

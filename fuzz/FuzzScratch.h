// SPDX-License-Identifier: MIT
#pragma once

#include <string>

/// A directory of this fuzzing process's own under $TMPDIR (or /tmp), made on first use and
/// removed with its content when the process exits. Aborts when it cannot be made.
const std::string &scratchDirectory();

/// Creates or truncates the file and writes bytes to it; aborts when that fails, since a
/// fuzz input must never be judged on a file that was not written.
void writeBytes(const std::string &path, const std::string &bytes);

// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

/// The hidden name a file is written under before it gets its final name: ".NAME.part" in the
/// same folder, so that the final rename never crosses file systems.
std::filesystem::path temporaryNameFor(const std::filesystem::path &target);

/// Gives a finished temporary file its final name in one rename. Returns false and sets *error
/// (when given) if the rename fails; the temporary is then left for the caller to remove.
[[nodiscard]] bool publishFile(const std::filesystem::path &temporary,
                               const std::filesystem::path &target, std::string *error);

// SPDX-License-Identifier: MIT
#pragma once

#include "BodyBuffer.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

/// The file is read in pieces of this size: small enough to be still in the processor's cache
/// when a PieceCheck looks at them, large enough that the calls cost nothing beside the copy.
constexpr std::size_t filePieceBytes = 256 * 1024;

/// Looks at the file's bytes while they are still in the processor's cache: called after each
/// piece lands, with every byte of the file read so far, of which the last fresh are the new
/// piece.
using PieceCheck = std::function<void(std::string_view readSoFar, std::size_t fresh)>;

/// Appends the bytes of the file at path to buffer: room made once, then read straight into it
/// piece by piece, so the file is never held twice; checkPiece (when given) sees each piece.
/// False, with buffer as before, when the file is not a regular file or cannot be opened, its
/// size taken, the size is 4 GiB or more, the memory is not there or fewer bytes arrive than
/// the size said; why (when given) then receives the reason, the system's words where the
/// system gave one.
[[nodiscard]] bool appendFileContents(const std::u16string &path, BodyBuffer &buffer,
                                      std::string *why = nullptr,
                                      const PieceCheck &checkPiece = nullptr);

// SPDX-License-Identifier: MIT
#include "FileContents.h"

#include "Platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

/// Room left behind a file's bytes for what follows them in the body (the part's CR LF and the
/// closing delimiter). Without it the next append outgrows a buffer sized to the file and moves
/// every byte to one twice as large, briefly holding the file twice.
constexpr std::size_t roomAfterFile = 256;

} // namespace

bool appendFileContents(const std::u16string &path, BodyBuffer &buffer, std::string *why,
                        const PieceCheck &checkPiece)
{
    const auto failing = [why](std::string reason) {
        if (why)
            *why = std::move(reason);
        return false;
    };
    const FileHandle file = platform::openRegularFile(path, false, why);
    if (!file)
        return false;
    std::uint64_t size = 0;
    if (!platform::fileSize(file.get(), size))
        return failing("its size cannot be taken");
    if ((size >> 32) != 0)
        return failing(std::to_string(size) + " bytes, 4 GiB or more");
    const std::size_t start = buffer.size();
    const auto length = static_cast<std::size_t>(size);
    char *contents = nullptr;
    try {
        buffer.reserve(start + length + roomAfterFile);
        contents = buffer.extend(length);
    } catch (const std::bad_alloc &) {
        return failing("no memory for its " + std::to_string(length) + " bytes");
    }
    std::size_t got = 0;
    while (got < length) {
        const std::size_t piece =
            std::fread(contents + got, 1, std::min(filePieceBytes, length - got), file.get());
        if (piece == 0)
            break;
        got += piece;
        if (checkPiece)
            checkPiece(std::string_view(contents, got), piece);
    }
    if (got != length) {
        buffer.truncate(start);
        if (std::ferror(file.get()))
            return failing(std::strerror(errno));
        return failing("it ended after " + std::to_string(got) + " of its " +
                       std::to_string(length) + " bytes");
    }
    return true;
}

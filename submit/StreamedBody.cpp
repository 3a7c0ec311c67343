// SPDX-License-Identifier: MIT
#include "StreamedBody.h"

#include "FileContents.h"
#include "PieceSearch.h"
#include "Utf8Conversion.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

bool StreamedBody::addFile(const std::u16string &path, std::size_t at, std::string *why)
{
    FileHandle handle = platform::openRegularFile(path, false, why);
    if (!handle)
        return false;
    platform::FileStamp when;
    if (!platform::fileStamp(handle.get(), when)) {
        if (why)
            *why = "its size cannot be taken";
        return false;
    }
    // The same limit as a body held in memory, so that either build sends the same forms.
    if ((when.size >> 32) != 0) {
        if (why)
            *why = std::to_string(when.size) + " bytes, 4 GiB or more";
        return false;
    }
    files_.push_back({path, std::move(handle), at, when});
    return true;
}

bool StreamedBody::filesHold(const std::string &boundary)
{
    // Each piece lands behind the bytes of the one before that a boundary across the edge
    // would start in.
    const std::size_t carried = boundary.size() - 1;
    const std::unique_ptr<char[]> window(new char[carried + filePieceBytes]);
    for (File &file : files_) {
        PieceSearch search(boundary);
        std::rewind(file.handle.get());
        std::size_t kept = 0;
        std::uint64_t seen = 0;
        while (seen < file.when.size && !search.found()) {
            const std::size_t got =
                std::fread(window.get() + kept, 1, filePieceBytes, file.handle.get());
            if (got == 0)
                return true;
            seen += got;
            search(std::string_view(window.get(), kept + got), got);
            const std::size_t next = std::min(carried, kept + got);
            std::memmove(window.get(), window.get() + kept + got - next, next);
            kept = next;
        }
        std::rewind(file.handle.get());
        if (search.found())
            return true;
    }
    return false;
}

std::uint64_t StreamedBody::size() const
{
    std::uint64_t total = skeleton_.size();
    for (const File &file : files_)
        total += file.when.size;
    return total;
}

bool StreamedBody::readFile(File &file, char *out, std::size_t room, std::size_t &count,
                            UploadFailure &failure)
{
    const auto broken = [&](std::string why) {
        failure = {FailureKind::UnreadableFile, 0, utf16ToUtf8(file.path) + ": " + why};
        return false;
    };
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(room, file.when.size - file.sent));
    count = std::fread(out, 1, want, file.handle.get());
    file.sent += count;
    if (count < want)
        return broken(std::ferror(file.handle.get())
                          ? std::strerror(errno)
                          : "it ended after " + std::to_string(file.sent) + " of its " +
                                std::to_string(file.when.size) + " bytes while it was sent");
    if (file.sent == file.when.size) {
        platform::FileStamp now;
        if (!platform::fileStamp(file.handle.get(), now) || !(now == file.when))
            return broken("it changed while it was sent");
        ++file_;
    }
    return true;
}

bool StreamedBody::read(char *out, std::size_t room, std::size_t &count, UploadFailure &failure)
{
    count = 0;
    while (room != 0) {
        std::size_t got = 0;
        if (file_ < files_.size() && skeletonSent_ == files_[file_].at) {
            File &file = files_[file_];
            if (file.sent == file.when.size) {
                // An empty file: its stamp is checked like any other's.
                if (!readFile(file, out, 0, got, failure))
                    return false;
                continue;
            }
            if (!readFile(file, out, room, got, failure))
                return false;
        } else {
            const std::size_t end = file_ < files_.size() ? files_[file_].at : skeleton_.size();
            got = std::min(room, end - skeletonSent_);
            if (got == 0)
                break;
            std::memcpy(out, skeleton_.data() + skeletonSent_, got);
            skeletonSent_ += got;
        }
        out += got;
        room -= got;
        count += got;
    }
    return true;
}

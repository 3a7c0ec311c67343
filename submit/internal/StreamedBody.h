// SPDX-License-Identifier: MIT
#pragma once

#include "BodyBuffer.h"
#include "BodySource.h"
#include "FileHandle.h"
#include "FormMap.h"
#include "Platform.h"
#include "TransferOptions.h"

#include <string>
#include <vector>

/// A multipart body whose files are read while it is sent: every byte but the files' is held
/// (the skeleton), and each file is read in its place in the body from the handle opened when
/// the form was encoded. A file whose size or time of last write is no longer what it was when
/// opened fails the read of its last piece, so a file that changes while it goes out never
/// ends a body that looks whole.
class StreamedBody final : public BodySource
{
public:
    /// The bytes around the files; a file's bytes go where addFile said.
    BodyBuffer &skeleton() { return skeleton_; }

    /// Opens the file at path, whose bytes go at offset at of the skeleton, after those of any
    /// file added before. False, with why (when given) set, when it cannot be opened, its stamp
    /// taken or it is 4 GiB or more.
    [[nodiscard]] bool addFile(const std::u16string &path, std::size_t at, std::string *why);

    /// Whether boundary occurs in any file's bytes, read once from the start for it; the files
    /// are then read again from the start when sent. A file that cannot be read counts as
    /// holding it (its read while sending then fails).
    bool filesHold(const std::string &boundary);

    std::uint64_t size() const override;
    [[nodiscard]] bool read(char *out, std::size_t room, std::size_t &count,
                            UploadFailure &failure) override;

private:
    struct File
    {
        std::u16string path;
        FileHandle handle;
        std::size_t at;           ///< where in the skeleton its bytes go
        platform::FileStamp when; ///< as opened
        std::uint64_t sent = 0;
    };

    /// Gives bytes of the file part the body has reached; false when the file does not give
    /// them as it was when opened.
    [[nodiscard]] bool readFile(File &file, char *out, std::size_t room, std::size_t &count,
                                UploadFailure &failure);

    BodyBuffer skeleton_;
    std::vector<File> files_;
    std::size_t skeletonSent_ = 0;
    std::size_t file_ = 0; ///< the next file part the body reaches
};

/// Encodes the form as FormUpload::encodeWithUniqueBoundary does, into body instead of memory
/// holding the files: the same bytes, drawn boundary included, come out of body's reads. False
/// exactly when encodeWithUniqueBoundary would be (a file that cannot be opened, a name that
/// converts to no bytes); why (when given) then names the file that cannot be opened and says
/// why, and is empty for a name. fileNames and sent name the parts as encodeBody's do.
[[nodiscard]] bool encodeStreamedForm(const FormMap &textFields, const FormMap &fileFields,
                                      const FormMap &fileNames, SentFileName sent,
                                      std::u16string &boundary, StreamedBody &body,
                                      std::string *why);

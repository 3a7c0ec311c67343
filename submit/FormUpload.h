// SPDX-License-Identifier: MIT
#pragma once

#include "BodyBuffer.h"
#include "FormMap.h"
#include "TransferOptions.h"
#include "UploadFailure.h"

#include <string>

/// Sends a form of text fields and files as one multipart/form-data POST and reads the reply.
/// Only static operations: nothing is kept between calls. The one shared resource is the C
/// library's rand() generator, which the boundary maker draws from and never seeds.
///
/// Where libcurl is the HTTP client, it is loaded and initialised (curl_global_init) on the
/// first URL split, exactly once even with several threads, and never cleaned up (see
/// CurlLibrary.h). A program that uses libcurl elsewhere before that should call
/// curl_global_init itself.
class FormUpload
{
public:
    /// Validates the text field names, encodes the body with a boundary that occurs nowhere in
    /// the content (each file part named as fileNames or else options.sentFileName says) and
    /// POSTs it to url. True when the server answered 200 and the reply body was read whole.
    /// *reply is replaced only on success; *status is written only by transmitRequest, so a
    /// failure before sending (bad field name, unreadable file, no memory) leaves the caller's
    /// value. A bad field name draws no random value and reads no file. On failure *failure
    /// (when given) says why: BadForm, UnreadableFile, or what transmitRequest gives. fileNames
    /// gives a file field the file name its part carries, as encodeBody takes it.
    [[nodiscard]] static bool postForm(const std::u16string &url, const FormMap &textFields,
                                       const FormMap &fileFields, std::u16string *reply = nullptr,
                                       int *status = nullptr, const TransferOptions &options = {},
                                       UploadFailure *failure = nullptr,
                                       const FormMap &fileNames = {});

    /// One HTTP(S) exchange: sends verb to url with the header line (when not empty) and body,
    /// then reads the reply of a 200 answer. Sets *status to 0 first and to the reply's status
    /// once its head has arrived whole. Returns false for a URL that cannot be split (printing
    /// its error number and a line feed on stdout, the only output of this class), a scheme
    /// other than "http"/"https" (case-sensitive; nothing printed), a failed connection or
    /// exchange, any status but 200, a reply body longer than options.replyLimitBytes, one
    /// that is not whole within options.replyDeadlineSeconds of the request, or one whose
    /// length differs from its Content-Length or whose Content-Length is no count. *failure
    /// (when given) then says which. Redirects are not followed; no cookies; the proxy comes
    /// from the system's settings; user name and password in the URL are ignored.
    [[nodiscard]] static bool
    transmitRequest(const std::u16string &url, const std::u16string &verb,
                    const std::u16string &headerLine, const std::string &body,
                    std::u16string *reply = nullptr, int *status = nullptr,
                    const TransferOptions &options = {}, UploadFailure *failure = nullptr);

    /// Finishes the body of a 200 reply that the HTTP client has delivered whole into
    /// collected: false when a length was declared (declaredLength >= 0; -1 for none) and the
    /// bytes differ from it. On success *reply (when given) becomes the UTF-8 decoding up to
    /// the first zero byte, each invalid sequence as U+FFFD; on failure it is not touched.
    [[nodiscard]] static bool readReplyBody(const std::string &collected, long long declaredLength,
                                            std::u16string *reply);

    /// True when every text field name is non-empty and made of units 0x20..0x7F other than the
    /// quotation mark. File field names are not checked.
    static bool fieldNamesAreValid(const FormMap &textFields);

    /// 27 hyphens and 16 uppercase hex digits from the next two rand() values (43 characters).
    static std::u16string newBoundary();

    /// "Content-Type: multipart/form-data; boundary=" followed by the boundary, no line end.
    static std::u16string contentTypeLine(const std::u16string &boundary);

    /// Builds the whole body into body: each text part, each file part, the closing delimiter.
    /// False when the boundary converts to no bytes (body untouched) or a file part fails (the
    /// body then ends with that part's incomplete head, without closing delimiter). The boundary
    /// is not searched for in the content; encodeWithUniqueBoundary does that. A file field
    /// named in fileNames carries that file name: a report sent later from where it waited goes
    /// out under the name it had at first; any other carries sentFileName(path, sent).
    [[nodiscard]] static bool encodeBody(const FormMap &textFields, const FormMap &fileFields,
                                         const std::u16string &boundary, BodyBuffer &body,
                                         const FormMap &fileNames = {},
                                         SentFileName sent = SentFileName::Path);

    /// Draws a boundary with newBoundary and encodes the body as encodeBody does; while the
    /// boundary occurs anywhere but in the delimiter lines, draws the next one and rewrites the
    /// delimiters in place (no second read, no second copy of the body). The files are searched
    /// for the first boundary piece by piece as they are read, the rest afterwards. On success
    /// boundary holds the one used. False exactly when encodeBody would be.
    [[nodiscard]] static bool encodeWithUniqueBoundary(const FormMap &textFields,
                                                       const FormMap &fileFields,
                                                       std::u16string &boundary, BodyBuffer &body,
                                                       const FormMap &fileNames = {},
                                                       SentFileName sent = SentFileName::Path);

    /// Appends one file part after its opening delimiter: the Content-Disposition line (its
    /// filename fileName, or path when that is empty; a quotation mark, CR or LF in name or
    /// filename written as %22, %0D, %0A), the Content-Type line, an empty line, the file's bytes
    /// and CR LF. False, with nothing appended, when name or path converts to no bytes; false with
    /// the three header lines appended when the file cannot be read whole or held in memory.
    [[nodiscard]] static bool encodeFilePart(const std::u16string &name, const std::u16string &path,
                                             BodyBuffer &body, const std::u16string &fileName = {});

    /// The filename parameter a file part at path is sent with: path itself, or for
    /// SentFileName::Name what follows its last separator (the platform's: '/' on POSIX, '/',
    /// '\\' and a drive's ':' on Windows).
    static std::u16string sentFileName(const std::u16string &path, SentFileName sent);

    /// Replaces buffer with the bytes of the file named by path. False when the file cannot be
    /// opened, its size cannot be taken or is 4 GiB or more, fewer bytes arrive than its size
    /// said, or the memory cannot be had; buffer is then unspecified.
    [[nodiscard]] static bool readWholeFile(const std::u16string &path, BodyBuffer &buffer);

    /// The UTF-8 bytes of text up to its first NUL unit; an unpaired surrogate becomes U+FFFD.
    static std::string toUtf8Bytes(const std::u16string &text);
};

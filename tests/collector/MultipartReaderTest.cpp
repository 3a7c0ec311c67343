// SPDX-License-Identifier: MIT
#include "MultipartReader.h"
#include "TestTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace std::string_literals;

// 27 dashes and 16 hex digits, 43 characters. It contains the letter B itself, which withBoundary
// has to allow for.
const std::string boundary = "---------------------------0123456789ABCDEF";

struct Part
{
    std::string name;
    bool isFile;
    std::string filename;
    std::string data;

    // Lets EXPECT_EQ compare whole vectors of parts, so a missing, extra or reordered part fails
    // as well as a wrong field.
    bool operator==(const Part &other) const
    {
        return name == other.name && isFile == other.isFile && filename == other.filename &&
               data == other.data;
    }
};

// GoogleTest prints a part through this when a comparison fails. The data goes through
// PrintToString because it may hold NUL and other unprintable bytes.
std::ostream &operator<<(std::ostream &out, const Part &part)
{
    return out << "{" << part.name << ", " << part.isFile << ", " << part.filename << ", "
               << testing::PrintToString(part.data) << "}";
}

struct Reading
{
    bool ok = true;
    std::string error;
    std::vector<Part> parts;
    // Starts true so that a body without parts counts as balanced; the first callback clears it
    // and the last one sets it again.
    bool ended = true; // every part that began also ended
};

// Feeds body to a reader in pieces of pieceSize bytes, then finishes it.
Reading readInPieces(const std::string &body, std::size_t pieceSize)
{
    Reading reading;
    // The three callbacks run when a part begins, when some of its data is ready and when it ends.
    // Returning true lets the reader go on; they write into reading by reference, so it must
    // outlive the reader.
    MultipartReader reader(
        boundary, {[&](const PartHeader &header) {
                       reading.parts.push_back({header.name, header.isFile, header.filename, {}});
                       reading.ended = false;
                       return true;
                   },
                   [&](const char *data, std::size_t size) {
                       // One part's data may come in several calls, so it is appended, with an
                       // explicit size to keep NUL bytes. back() relies on the begin callback
                       // having added the part first.
                       reading.parts.back().data.append(data, size);
                       return true;
                   },
                   [&] {
                       reading.ended = true;
                       return true;
                   }});
    // Stops at the first refused piece. The last piece is cut to what is left: 100 bytes in pieces
    // of 47 go in as 47, 47 and 6. An empty body is not fed at all.
    for (std::size_t at = 0; reading.ok && at < body.size(); at += pieceSize)
        reading.ok = reader.feed(body.data() + at, std::min(pieceSize, body.size() - at));
    // finish() runs only when every feed succeeded. The error is read after it, since a body that
    // just stops short is reported there.
    reading.ok = reading.ok && reader.finish();
    reading.error = reader.error();
    return reading;
}

// "B" in text stands for the boundary.
std::string withBoundary(std::string text)
{
    // The search resumes behind the inserted boundary. Resuming one character on would find the B
    // inside the boundary and replace it again without end. Any other capital B in a test body
    // would be replaced too, so bodies must not use one for anything else.
    for (std::size_t at = text.find('B'); at != std::string::npos;
         at = text.find('B', at + boundary.size()))
        text.replace(at, 1, boundary);
    return text;
}

// Piece sizes around the length of a delimiter line ("\r\n--" + 43 characters), where a
// reader that forgets what it held back between pieces fails.
const std::vector<std::size_t> pieceSizes = {1, 2, 3, 5, 7, 45, 46, 47, 48, 49, 64, 4096};

struct ValidCase : testTable::Row
{
    std::string body; // "B" stands for the boundary
    std::vector<Part> parts;
};

class ReadsValidBody : public testing::TestWithParam<ValidCase>
{
};

// The same parts must come out however the body is cut, so the piece size is named in each failure
// message.
TEST_P(ReadsValidBody, InPiecesOfEverySize)
{
    // Only the body is expanded; the expected parts are compared as written in the table.
    const std::string body = withBoundary(GetParam().body);
    for (const std::size_t piece : pieceSizes) {
        const Reading reading = readInPieces(body, piece);
        EXPECT_TRUE(reading.ok) << "pieces of " << piece << ": " << reading.error;
        EXPECT_EQ(reading.parts, GetParam().parts) << "pieces of " << piece;
        EXPECT_TRUE(reading.ended) << "pieces of " << piece;
    }
}

// The final CR LF belongs to the delimiter that follows, not to the value, so the part read from
// this is "Mosaique" without a line end.
const std::string prod = "--B\r\nContent-Disposition: form-data; name=\"prod\"\r\n\r\nMosaique\r\n";
// The s suffix applies to the joined literal and keeps the bytes after the NUL, which a conversion
// from a char pointer would drop. The CR LF inside the data is followed by ff rather than by a
// delimiter, so it must survive as data.
const std::string dump = "--B\r\nContent-Disposition: form-data; name=\"upload_file_minidump\"; "
                         "filename=\"/tmp/a.dmp\"\r\nContent-Type: application/octet-stream\r\n"
                         "\r\nMDMP\0\r\n\xff\r\n"s;
const Part prodPart{"prod", false, "", "Mosaique"};
// The length 8 counts MDMP, NUL, CR, LF and ff; without it the string would end at the NUL.
const Part dumpPart{"upload_file_minidump", true, "/tmp/a.dmp", std::string("MDMP\0\r\n\xff", 8)};

// The rows fix what the reader tolerates. Text before the first delimiter and after the closing
// one is skipped, even a further delimiter there. Spaces and tabs may trail a delimiter. A
// filename parameter makes a part a file even when it is empty. Backslashes and inner quotes in a
// filename are kept as they are, not unescaped. Header and parameter names ignore case, and a
// value may be unquoted.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadsValidBody,
    testing::Values(
        ValidCase{{"reporterLayout"}, prod + dump + "--B--\r\n", {prodPart, dumpPart}},
        ValidCase{{"preambleAndEpilogue"},
                  "a preamble\r\n--not yet\r\n" + prod + "--B--\r\nan epilogue\r\n--B\r\n",
                  {prodPart}},
        ValidCase{{"closingWithoutLineEnd"}, prod + "--B--", {prodPart}},
        ValidCase{{"transportPadding"},
                  "--B \t\r\nContent-Disposition: form-data; name=\"prod\"\r\n\r\nMosaique\r\n"
                  "--B--  \r\n",
                  {prodPart}},
        ValidCase{{"emptyValueAndFilename"},
                  "--B\r\nContent-Disposition: form-data; name=\"os\"\r\n\r\n\r\n"
                  "--B\r\nContent-Disposition: form-data; name=\"f\"; filename=\"\"\r\n\r\n\r\n"
                  "--B--\r\n",
                  {{"os", false, "", ""}, {"f", true, "", ""}}},
        ValidCase{{"quotesAndBackslashesKept"},
                  "--B\r\nContent-Disposition: form-data; name=\"f\"; "
                  "filename=\"C:\\x\\a\"b\".dmp\"\r\n\r\nx\r\n--B--\r\n",
                  {{"f", true, "C:\\x\\a\"b\".dmp", "x"}}},
        // Each look-alike parts from the delimiter just before the letter B, which the
        // table spells out as the boundary.
        ValidCase{{"delimiterLookAlikes"},
                  "--B\r\nContent-Disposition: form-data; name=\"d\"\r\n\r\n\r\n--\r\n-"
                  "\r\n-----------------------------0123456789A\r\n-----------------------------"
                  "\r\n--B--\r\n",
                  {{"d", false, "",
                    "\r\n--\r\n-\r\n-----------------------------0123456789A\r\n"
                    "-----------------------------"}}},
        ValidCase{{"headerCaseAndTokens"},
                  "--B\r\ncontent-disposition:Form-Data;NAME=prod ; x-other=1\r\n"
                  "X-Ignored: yes\r\n\r\nMosaique\r\n--B--\r\n",
                  {prodPart}}),
    testTable::ByLabel());

struct MalformedCase : testTable::Row
{
    // The expected error is compared in full, so rewording a message in the reader means changing
    // its rows here.
    std::string body; // "B" stands for the boundary
    std::string error;
};

class RefusesMalformedBody : public testing::TestWithParam<MalformedCase>
{
};

// Both the refusal and its message must be independent of how the body is cut.
TEST_P(RefusesMalformedBody, WhetherWholeOrInPieces)
{
    const std::string body = withBoundary(GetParam().body);
    // One byte at a time, one delimiter with its leading CR LF and dashes at a time (4 + 43 = 47),
    // and the whole body in one feed, as the last size exceeds its length.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{47}, body.size() + 1}) {
        const Reading reading = readInPieces(body, piece);
        EXPECT_FALSE(reading.ok) << "pieces of " << piece;
        EXPECT_EQ(reading.error, GetParam().error) << "pieces of " << piece;
    }
}

const std::string closing = "--B--\r\n";

// Rows that append closing are complete but for the one defect they name, so the expected error
// cannot come from a missing end. With another boundary the whole body counts as preamble, so no
// part begins and the error is that of an unclosed body. An empty quoted name is treated like a
// missing one, and a folded header line is refused rather than joined to the line before it.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusesMalformedBody,
    testing::Values(
        MalformedCase{{"empty"}, "", "the body ends before its closing delimiter"},
        MalformedCase{{"noClosingDelimiter"}, prod, "the body ends before its closing delimiter"},
        MalformedCase{{"otherBoundary"},
                      "--other\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nx\r\n"
                      "--other--\r\n",
                      "the body ends before its closing delimiter"},
        MalformedCase{{"noName"},
                      "--B\r\nContent-Disposition: form-data\r\n\r\nx\r\n" + closing,
                      "a part has no name"},
        MalformedCase{{"emptyName"},
                      "--B\r\nContent-Disposition: form-data; name=\"\"\r\n\r\nx\r\n" + closing,
                      "a part has no name"},
        MalformedCase{{"noDisposition"},
                      "--B\r\nContent-Type: text/plain\r\n\r\nx\r\n" + closing,
                      "a part has no Content-Disposition"},
        MalformedCase{{"notFormData"},
                      "--B\r\nContent-Disposition: attachment; name=\"a\"\r\n\r\nx\r\n" + closing,
                      "a part's Content-Disposition is not form-data with parameters"},
        MalformedCase{{"unterminatedQuote"},
                      "--B\r\nContent-Disposition: form-data; name=\"a\r\n\r\nx\r\n" + closing,
                      "a part's Content-Disposition is not form-data with parameters"},
        MalformedCase{{"twoDispositions"},
                      "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n"
                      "Content-Disposition: form-data; name=\"b\"\r\n\r\nx\r\n" +
                          closing,
                      "a part has two Content-Disposition headers"},
        MalformedCase{{"headerWithoutColon"},
                      "--B\r\nContent-Disposition form-data; name=\"a\"\r\n\r\nx\r\n" + closing,
                      "a part header is not of the form 'Name: value'"},
        MalformedCase{{"foldedHeader"},
                      "--B\r\nX-Note: one\r\n two\r\nContent-Disposition: form-data; name=a\r\n"
                      "\r\nx\r\n" +
                          closing,
                      "a part header is not of the form 'Name: value'"},
        MalformedCase{{"headersTooLong"},
                      "--B\r\nX-Long: " + std::string(16 * 1024, 'x') + "\r\n\r\n" + closing,
                      "the headers of a part are longer than 16384 bytes"},
        MalformedCase{
            {"textAfterDelimiter"}, "--Bx\r\n" + closing, "a delimiter is followed by other text"},
        // The whole boundary inside a part, followed by neither "--" nor a line end, ends no
        // part and closes nothing: a form holding it breaks the delimiter rule and is refused.
        MalformedCase{{"boundaryThenDashAndText"},
                      "--B\r\nContent-Disposition: form-data; name=\"d\"\r\n\r\na\r\n--B-x\r\n"
                      "--B--\r\n",
                      "a delimiter is followed by other text"},
        MalformedCase{{"boundaryThenText"},
                      "--B\r\nContent-Disposition: form-data; name=\"d\"\r\n\r\na\r\n--Bx\r\n"
                      "--B--\r\n",
                      "a delimiter is followed by other text"},
        MalformedCase{{"textAfterClosingDelimiter"},
                      prod + "--B--x\r\n",
                      "text follows the closing delimiter"}),
    testTable::ByLabel());

TEST(MultipartReader, StopsWhenTheReceiverRefuses)
{
    int begun = 0;
    // Accepts the first part and refuses the second: begun goes to 1, which is below 2, then to 2,
    // which is not.
    MultipartReader reader(boundary,
                           {[&](const PartHeader &) { return ++begun < 2; },
                            [](const char *, std::size_t) { return true; }, [] { return true; }});
    // The third part is there to show that nothing after the refusal is handed on; it would raise
    // begun to 3.
    const std::string body = withBoundary(prod + prod + prod + closing);
    EXPECT_FALSE(reader.feed(body.data(), body.size()));
    EXPECT_EQ(begun, 2);
    // A refusal by the receiver is no fault of the body, so the reader reports failure without a
    // message.
    EXPECT_EQ(reader.error(), "");
    // The refusal is lasting: further input and finish() fail too, and no callback announces
    // another part.
    EXPECT_FALSE(reader.feed(body.data(), body.size()));
    EXPECT_FALSE(reader.finish());
    EXPECT_EQ(begun, 2);
}

// Guards against a reader that collects a whole part before passing it on, which would make memory
// use grow with the upload.
TEST(MultipartReader, HandsDataOnAsItArrives)
{
    std::size_t received = 0;
    MultipartReader reader(boundary, {[](const PartHeader &) { return true; },
                                      [&](const char *, std::size_t size) {
                                          received += size;
                                          return true;
                                      },
                                      [] { return true; }});
    // Ends with the blank line after the headers, so whatever is fed next is part data.
    const std::string head = withBoundary(
        "--B\r\nContent-Disposition: form-data; name=\"upload_file_minidump\"\r\n\r\n");
    ASSERT_TRUE(reader.feed(head.data(), head.size()));
    // Each CR could be the start of a delimiter, which tempts a reader to hold back more than it
    // needs.
    const std::string megabyte(1 << 20, '\r');
    for (int i = 1; i <= 8; ++i) {
        // At most one delimiter's length, 43 + 4 = 47 bytes, may be held back in total, not per
        // feed: after the first megabyte at least 1048576 - 47 = 1048529 bytes must have arrived.
        ASSERT_TRUE(reader.feed(megabyte.data(), megabyte.size()));
        // All but what may start a delimiter has gone on.
        EXPECT_GE(received, i * megabyte.size() - boundary.size() - 4);
    }
    const std::string tail = withBoundary("\r\n--B--");
    ASSERT_TRUE(reader.feed(tail.data(), tail.size()));
    EXPECT_TRUE(reader.finish());
    // The bytes held back must be released once the delimiter is complete, and the delimiter
    // itself must not be counted as data.
    EXPECT_EQ(received, 8 * megabyte.size());
}

// The header lines of one part, each with its line end, may take 16 KiB together and no more.
struct HeaderBlockCase : testTable::Row
{
    // The blank line that ends the headers is not included.
    std::size_t headerBytes; ///< the part's header lines with their line ends
    bool read;
};

class PartHeaderLimit : public testing::TestWithParam<HeaderBlockCase>
{
};

TEST_P(PartHeaderLimit, CountsEveryHeaderLineWithItsLineEnd)
{
    const std::string disposition = "Content-Disposition: form-data; name=\"d\"\r\n";
    const std::string padName = "X-Pad: ";
    // Fills the X-Pad line so that both header lines add up to headerBytes; the 2 is its line end.
    // At the limit that is 16384 - 42 - 7 - 2 = 16333 letters. headerBytes must be at least 51, or
    // the unsigned subtraction wraps round.
    const std::size_t pad = GetParam().headerBytes - disposition.size() - padName.size() - 2;
    const std::string body = withBoundary("--B\r\n" + disposition + padName +
                                          std::string(pad, 'p') + "\r\n\r\nx\r\n--B--\r\n");
    // The count must come out the same whether the headers arrive byte by byte, across several
    // pieces or at once.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{47}, body.size() + 1}) {
        const Reading reading = readInPieces(body, piece);
        EXPECT_EQ(reading.ok, GetParam().read) << "pieces of " << piece << ": " << reading.error;
        if (GetParam().read)
            EXPECT_EQ(reading.parts, std::vector<Part>({{"d", false, "", "x"}}));
        else
            EXPECT_EQ(reading.error, "the headers of a part are longer than 16384 bytes");
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, PartHeaderLimit, testing::Values(
    HeaderBlockCase{{"atTheLimit"}, 16 * 1024, true},
    HeaderBlockCase{{"oneOver"}, 16 * 1024 + 1, false}),
    testTable::ByLabel());
// clang-format on

} // namespace

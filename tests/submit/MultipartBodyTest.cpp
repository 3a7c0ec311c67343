// SPDX-License-Identifier: MIT
#include "FileContents.h"
#include "FormUpload.h"
#include "ScriptedHttpServer.h"
#include "TestFiles.h"
#include "TestTable.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <ostream>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Twenty-seven hyphens and sixteen hex digits, 43 characters, the shape newBoundary gives. The
// line lengths in the byte-for-byte example count on that size: a delimiter line is 2 + 43 + 2 =
// 47 bytes.
const std::string fixedBoundary = "---------------------------0123456789ABCDEF";
const std::string disposition = "Content-Disposition: form-data; name=\"";
const std::string octetStream = "Content-Type: application/octet-stream\r\n";

// One whole text part, from its delimiter line to the line end after the value. The name and value
// go in as they are, so a row that expects escaping must pass the escaped form itself.
std::string textPart(const std::string &name, const std::string &value)
{
    return "--" + fixedBoundary + "\r\n" + disposition + name + "\"\r\n\r\n" + value + "\r\n";
}

// A file part up to and including the blank line that ends its headers. The caller appends the
// content and its CR LF, which lets the failure tests expect a head with nothing after it. Name
// and path must already be escaped, as in "a%22b".
std::string fileHead(const std::string &name, const std::string &path)
{
    return "--" + fixedBoundary + "\r\n" + disposition + name + "\"; filename=\"" + path +
           "\"\r\n" + octetStream + "\r\n";
}

// Built from fixedBoundary, so it has to stay below it: objects at namespace scope are initialised
// in the order they are defined in the file.
const std::string closing = "--" + fixedBoundary + "--\r\n";

// The first four boundaries of a generator in its starting state, the one srand(1) sets and an
// unseeded generator starts in, as each C library's rand() gives them.
const std::u16string firstBoundaries[] = {
#ifdef _WIN32
    // The Windows C runtime: 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358.
    u"---------------------------0000002900004823",
    u"---------------------------000018BE00006784",
    u"---------------------------00004AE100003D6C",
    u"---------------------------00002CD6000072AE",
#else
    // glibc: 1804289383, 846930886, 1681692777, 1714636915, 1957747793, 424238335, 719885386,
    // 1649760492.
    u"---------------------------6B8B4567327B23C6",
    u"---------------------------643C986966334873",
    u"---------------------------74B0DC5119495CFF",
    u"---------------------------2AE8944A625558EC",
#endif
};

#ifdef _WIN32
/// The example's folder D:/dumps for one test, made where none was and removed with
/// everything in it afterwards. The Wine prefix of the test run maps D: to a folder of its own.
class ExampleFolder
{
public:
    // create_directory gives true only when it made the folder itself. A folder that was already
    // there gives false, as an error does, and the test is then skipped.
    ExampleFolder() : made_(std::filesystem::create_directory(path_, error_)) {}
    ~ExampleFolder()
    {
        // Only a folder this object made is removed, so a D:/dumps that existed before the test
        // keeps its content.
        if (made_)
            std::filesystem::remove_all(path_, error_);
    }
    bool made() const { return made_; }

private:
    // Members are initialised in the order they are declared, and the initialiser of made_ uses
    // both path_ and error_. Those two must stay above it.
    const std::filesystem::path path_{"D:/dumps"};
    std::error_code error_;
    bool made_;
};
#endif

TEST(EncodeBody, ExampleIsByteForByte)
{
#ifdef _WIN32
    // Declared first so that the folder exists before a.dmp is written and outlives everything the
    // test does with it.
    const ExampleFolder folder;
    if (!folder.made())
        GTEST_SKIP() << "D:/dumps cannot be made here";
    // The explicit length keeps the zero byte and what follows it; built from the bare literal,
    // the string would end after \x01.
    writeFile("D:/dumps/a.dmp", std::string("\x01\x00\xFF", 3));
#else
    // Here "D:/dumps" is an ordinary relative path. The folder is made inside the temporary
    // directory, which then becomes the working directory, so the example's path opens unchanged
    // and also appears unchanged in the filename.
    TemporaryDirectory dir;
    std::filesystem::create_directories(dir.file("D:/dumps"));
    writeFile(dir.file("D:/dumps/a.dmp"), std::string("\x01\x00\xFF", 3));
    // Set after the file is written, and declared after dir so that it is destroyed before dir is.
    const WorkingDirectory inside(dir.path());
#endif

    BodyBuffer body;
    ASSERT_TRUE(FormUpload::encodeBody({{u"os", u"Windows 10"}, {u"ver", u"7.1"}},
                                       {{u"upload_file_minidump", u"D:/dumps/a.dmp"}},
                                       u16(fixedBoundary), body));
    // The file's three bytes stand as a line of their own, because the encoder puts a CR LF after
    // the content just as it does after a text value.
    const std::string lines[] = {"--" + fixedBoundary,
                                 disposition + "os\"",
                                 "",
                                 "Windows 10",
                                 "--" + fixedBoundary,
                                 disposition + "ver\"",
                                 "",
                                 "7.1",
                                 "--" + fixedBoundary,
                                 disposition +
                                     "upload_file_minidump\"; filename=\"D:/dumps/a.dmp\"",
                                 "Content-Type: application/octet-stream",
                                 "",
                                 std::string("\x01\x00\xFF", 3),
                                 "--" + fixedBoundary + "--"};
    std::string expected;
    for (const std::string &line : lines)
        expected += line + "\r\n";
    EXPECT_EQ(body.view(), expected);
    // The example's own count of each line with its CR LF, taken on the body itself so that
    // a failure names the first line that differs.
    const std::size_t lengths[] = {47, 43, 2, 12, 47, 44, 2, 5, 47, 88, 40, 2, 5, 49};
    // Each round looks for the next CR LF from start and measures the line with its two end bytes:
    // "7.1" gives 3 + 2 = 5. This works because the file's bytes 01 00 FF hold no CR LF that would
    // split their line.
    std::size_t start = 0;
    for (std::size_t i = 0; i < std::size(lengths); ++i) {
        const std::size_t end = body.view().find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "line " << i + 1 << " has no line end";
        EXPECT_EQ(end + 2 - start, lengths[i]) << "line " << i + 1;
        start = end + 2;
    }
    // After the fourteenth line, start must be at the very end, which shows that nothing follows
    // the closing delimiter.
    EXPECT_EQ(start, body.size());
}

struct BodyCase : testTable::Row
{
    FormMap text;
    // The test puts the temporary directory in front of each file name, so a row holds bare names
    // such as "r.dmp".
    FormMap files;                                             ///< field name to file name in dir
    std::vector<std::pair<std::string, std::string>> contents; ///< file name to bytes
    std::string expected; ///< "{dir}" stands for the temporary directory
};

class EncodeBodyTable : public testing::TestWithParam<BodyCase>
{
};

// Replaces each occurrence of from, going on behind the text just put in, so a to that contains
// from is not replaced again. from must not be empty: an empty string is found at each position
// and the loop would not end.
std::string replaceAll(std::string text, const std::string &from, const std::string &to)
{
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST_P(EncodeBodyTable, BuildsTheRows)
{
    const BodyCase &row = GetParam();
#ifdef _WIN32
    // Checked before anything is created, since writing the row's file would fail on Windows.
    for (const auto &file : row.contents)
        if (file.first.find_first_of("\"\r\n") != std::string::npos)
            GTEST_SKIP() << "a Windows file name cannot hold a quotation mark or a line end";
#endif
    TemporaryDirectory dir;
    for (const auto &[name, bytes] : row.contents)
        writeFile(dir.file(name), bytes);
    FormMap files;
    // Joined with "/" on each platform, because the rows expect "{dir}/" and the path is sent as
    // it was given.
    for (const auto &[name, file] : row.files)
        files[name] = u16(dir.path() + "/") + file;
    BodyBuffer body;
    // A successful encodeBody replaces what the buffer held; if it appended, "old content" would
    // show up in front of the first delimiter.
    body += "old content";
    EXPECT_TRUE(FormUpload::encodeBody(row.text, files, u16(fixedBoundary), body));
    EXPECT_EQ(body.view(), replaceAll(row.expected, "{dir}", dir.path()));
}

// Beyond the plain layout the rows pin down several rules. Fields come out in name order, so b
// listed before a is sent as a, b, but text fields precede files even when z comes before a. A
// value ends at its first NUL: "ab\0cd" is sent as "ab". In names and paths a quotation mark
// becomes %22 and CR LF becomes %0D%0A, while file content passes untouched even when it holds the
// boundary, since encodeBody uses the boundary it is given.
INSTANTIATE_TEST_SUITE_P(
    Table, EncodeBodyTable,
    testing::Values(
        BodyCase{"bothEmpty", {}, {}, {}, closing},
        BodyCase{"onlyText",
                 {{u"b", u"2"}, {u"a", u"1"}},
                 {},
                 {},
                 textPart("a", "1") + textPart("b", "2") + closing},
        BodyCase{"emptyValue", {{u"a", u""}}, {}, {}, textPart("a", "") + closing},
        BodyCase{
            "nonAscii", {{u"a", u"caf\u00e9"}}, {}, {}, textPart("a", "caf\xC3\xA9") + closing},
        BodyCase{"nulCutsValue",
                 {{u"a", std::u16string(u"ab\0cd", 5)}},
                 {},
                 {},
                 textPart("a", "ab") + closing},
        BodyCase{"lineFeedStaysRaw", {{u"a", u"x\ny"}}, {}, {}, textPart("a", "x\ny") + closing},
        BodyCase{"onlyFile",
                 {},
                 {{u"f", u"r.dmp"}},
                 {{"r.dmp", "xyz"}},
                 fileHead("f", "{dir}/r.dmp") + "xyz\r\n" + closing},
        BodyCase{"emptyFile",
                 {},
                 {{u"f", u"r.dmp"}},
                 {{"r.dmp", ""}},
                 fileHead("f", "{dir}/r.dmp") + "\r\n" + closing},
        BodyCase{"awkwardBytesPassUnchanged",
                 {},
                 {{u"f", u"r.dmp"}},
                 {{"r.dmp", std::string("\0\r\n--", 5) + fixedBoundary + "\r\n"}},
                 fileHead("f", "{dir}/r.dmp") + std::string("\0\r\n--", 5) + fixedBoundary +
                     "\r\n\r\n" + closing},
        BodyCase{"textBeforeFiles",
                 {{u"z", u"1"}},
                 {{u"a", u"r.dmp"}},
                 {{"r.dmp", "F"}},
                 textPart("z", "1") + fileHead("a", "{dir}/r.dmp") + "F\r\n" + closing},
        BodyCase{"fileNameNonAsciiUnchanged",
                 {},
                 {{u"n\u00e9", u"\u00e9.dmp"}},
                 {{"\xC3\xA9.dmp", "x"}},
                 fileHead("n\xC3\xA9", "{dir}/\xC3\xA9.dmp") + "x\r\n" + closing},
        BodyCase{"quoteInNameEscaped",
                 {},
                 {{u"a\"b", u"r.dmp"}},
                 {{"r.dmp", "x"}},
                 fileHead("a%22b", "{dir}/r.dmp") + "x\r\n" + closing},
        BodyCase{"quoteAndLineEndsInPathEscaped",
                 {},
                 {{u"f", u"q\"\r\n.dmp"}},
                 {{"q\"\r\n.dmp", "x"}},
                 fileHead("f", "{dir}/q%22%0D%0A.dmp") + "x\r\n" + closing}),
    testTable::ByLabel());

// A report sent from where it waited carries the name it had at first; a part not named
// keeps its path.
TEST(EncodeBody, FileNamesStandInForThePathsTheyName)
{
    TemporaryDirectory dir;
    writeFile(dir.file("waiting.dmp"), "MDMP");
    writeFile(dir.file("other.dmp"), "other");
    BodyBuffer buffer;
    // The last argument maps a field name to the file name to send. It covers only a, so b shows
    // the fallback to its path, and a's content must still come from waiting.dmp.
    ASSERT_TRUE(FormUpload::encodeBody(
        {}, {{u"a", u16(dir.file("waiting.dmp"))}, {u"b", u16(dir.file("other.dmp"))}},
        u16(fixedBoundary), buffer, {{u"a", u"C:\\Users\\j\u00e4ne\\crash.dmp"}}));
    const std::string body(buffer.view());
    EXPECT_NE(body.find(disposition + "a\"; filename=\"C:\\Users\\j\xc3\xa4ne\\crash.dmp\"\r\n"
                                      "Content-Type: application/octet-stream\r\n\r\nMDMP\r\n"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find(disposition + "b\"; filename=\"" + dir.file("other.dmp") + "\""),
              std::string::npos)
        << body;
    // The path on disk must not appear in any other place of the body either.
    EXPECT_EQ(body.find("waiting.dmp"), std::string::npos) << body;
}

// A failed encodeBody does not roll back: the first part stays whole, and the second stays as far
// as its head, which is written before the file turns out to be unreadable. The return value is
// therefore the only sign that the body is incomplete.
TEST(EncodeBody, SecondFileMissingStopsAfterItsHead)
{
    TemporaryDirectory dir;
    writeFile(dir.file("one.dmp"), "111");
    const std::string missing = dir.file("missing.dmp");
    BodyBuffer body;
    EXPECT_FALSE(FormUpload::encodeBody(
        {}, {{u"a", u16(dir.file("one.dmp"))}, {u"b", u16(missing)}}, u16(fixedBoundary), body));
    EXPECT_EQ(body.view(), fileHead("a", dir.file("one.dmp")) + "111\r\n" + fileHead("b", missing));
}

// An empty path is refused earlier than a missing file: the delimiter line is already out, but no
// Content-Disposition line follows it.
TEST(EncodeBody, EmptyFilePathStopsBeforeTheHead)
{
    BodyBuffer body;
    EXPECT_FALSE(FormUpload::encodeBody({}, {{u"a", u""}}, u16(fixedBoundary), body));
    EXPECT_EQ(body.view(), "--" + fixedBoundary + "\r\n");
}

// The boundary is checked before the buffer is cleared, so this failure, unlike the two above,
// leaves the old content in place.
TEST(EncodeBody, EmptyBoundaryLeavesTheBodyUntouched)
{
    BodyBuffer body;
    body += "untouched";
    EXPECT_FALSE(FormUpload::encodeBody({{u"a", u"1"}}, {}, u"", body));
    EXPECT_EQ(body.view(), "untouched");
}

struct NameCase : testTable::Row
{
    std::u16string name;
    bool valid;
};

class FieldNames : public testing::TestWithParam<NameCase>
{
};

// The tested name travels with a valid one, so a single bad name must reject the whole map. The
// rows fix the accepted range at the units 0x20 to 0x7F without the quotation mark: space and DEL
// pass, while 0x1F and 0x80, just outside on either side, do not.
TEST_P(FieldNames, FollowTheRule)
{
    EXPECT_EQ(FormUpload::fieldNamesAreValid({{u"ok", u"v"}, {GetParam().name, u"v"}}),
              GetParam().valid);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, FieldNames,
    testing::Values(
        NameCase{"plain",     u"comments_",                        true},
        NameCase{"space",     u"a b",                              true},
        NameCase{"del",       u"\x7f",                             true},
        NameCase{"tilde",     u"~",                                true},
        NameCase{"empty",     u"",                                 false},
        NameCase{"quote",     u"a\"b",                             false},
        NameCase{"tab",       u"a\tb",                             false},
        NameCase{"unit1F",    u"\x1f",                             false},
        NameCase{"nul",       std::u16string(1, u'\0'),            false},
        NameCase{"unit80",    u"\x80",                             false},
        NameCase{"eAcute",    u"\u00e9",                           false},
        NameCase{"surrogate", std::u16string(1, char16_t(0xD800)), false}),
    testTable::ByLabel());
// clang-format on

struct FileNameCase : testTable::Row
{
    std::u16string name;
    std::string sentAs; ///< the name in the part's Content-Disposition line
};

class FileFieldNames : public testing::TestWithParam<FileNameCase>
{
};

// The rule is for text fields: a file field whose name a text field could not have is sent.
TEST_P(FileFieldNames, AreSentWhateverTheTextRuleSays)
{
    const FileNameCase &row = GetParam();
    // Makes sure the row proves something: a name that the text rule accepted would say nothing
    // about file fields being exempt from it.
    ASSERT_FALSE(FormUpload::fieldNamesAreValid({{row.name, u"v"}}));
    TemporaryDirectory dir;
    writeFile(dir.file("r.dmp"), "x");
    ScriptedHttpServer server{
        {ScriptedHttpServer::reply(200, "stored"), ScriptedHttpServer::Ending::Close}};
    int status = 0;
    UploadFailure failure;
    EXPECT_TRUE(FormUpload::postForm(u16(server.url("/upload")), {{u"a", u"1"}},
                                     {{row.name, u16(dir.file("r.dmp"))}}, nullptr, &status, {},
                                     &failure))
        << describeFailure(failure);
    EXPECT_EQ(status, 200);
    const auto requests = server.requests();
    // Has to stop the test on failure, because the next check reads requests[0].
    ASSERT_EQ(requests.size(), 1u);
    // The tab and the UTF-8 bytes of the accented letter go out raw; only the quotation mark is
    // escaped, so that it cannot end the quoted name early.
    EXPECT_NE(requests[0].find(disposition + row.sentAs + "\"; filename=\""), std::string::npos)
        << requests[0];
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, FileFieldNames,
    testing::Values(
        FileNameCase{"tabAndNonAscii", u"n\u00e9\tx", "n\xC3\xA9\tx"},
        FileNameCase{"quote",          u"a\"b",       "a%22b"}),
    testTable::ByLabel());
// clang-format on

TEST(NewBoundary, TwoCallsUseFourSuccessiveValues)
{
    // Puts the generator back in its starting state, whatever earlier tests drew from it. Each
    // boundary takes two values written as eight hex digits each: with glibc 1804289383 is
    // 6B8B4567 and 846930886 is 327B23C6, which together make the first entry.
    std::srand(1);
    EXPECT_EQ(FormUpload::newBoundary(), firstBoundaries[0]);
    EXPECT_EQ(FormUpload::newBoundary(), firstBoundaries[1]);
    EXPECT_EQ(FormUpload::contentTypeLine(firstBoundaries[0]),
              u"Content-Type: multipart/form-data; boundary=" + firstBoundaries[0]);
}

// The child program never shares this process's generator, so calls to srand in other tests cannot
// affect it. Two runs with the same result show that the boundary does not depend on time or
// process.
TEST(NewBoundary, FreshProcessGivesTheSameFirstBoundary)
{
    for (int run = 0; run < 2; ++run) {
        std::FILE *child = popen(FIRST_BOUNDARY_PROGRAM, "r");
        ASSERT_NE(child, nullptr);
        char line[128] = {};
        // The result is kept and checked only after pclose, so the child is waited for even when
        // it printed nothing.
        const bool got = std::fgets(line, sizeof line, child) != nullptr;
        // A sanitizer report in the child shows only in its exit status.
        EXPECT_EQ(pclose(child), 0);
        ASSERT_TRUE(got);
        // fgets keeps the line end, hence the added "\n". The 43 characters, the line end and the
        // final NUL fit easily in the 128 bytes.
        EXPECT_EQ(u16(line), firstBoundaries[0] + u"\n");
    }
}

TEST(UniqueBoundary, CommonCaseDrawsExactlyOneBoundary)
{
    std::srand(1);
    std::u16string boundary;
    BodyBuffer body;
    ASSERT_TRUE(FormUpload::encodeWithUniqueBoundary({{u"a", u"1"}}, {}, boundary, body));
    EXPECT_EQ(boundary, firstBoundaries[0]);
    // Drawing once more reveals how far the generator has moved: getting the second boundary means
    // that encoding used up exactly one.
    EXPECT_EQ(FormUpload::newBoundary(), firstBoundaries[1]);
}

class UniqueBoundaryRedraw : public testing::TestWithParam<int>
{
};

TEST_P(UniqueBoundaryRedraw, SkipsBoundariesFoundInTheContent)
{
    // The content holds the first `taken` boundaries the generator will draw, one in a value
    // and the rest in the file; the body must use the next one and be otherwise unchanged.
    const int taken = GetParam();
    // The boundary expected is the one at index taken, so taken can be at most 3 with the four
    // entries of firstBoundaries.
    const auto &expected = firstBoundaries;
    std::srand(1);
    std::string fileBytes;
    // Starts at 1 because boundary 0 goes into the text value. With taken = 3 the file holds
    // boundaries 1 and 2 and the body must use boundary 3; with taken = 1 the file is empty and
    // the value alone forces the redraw.
    for (int i = 1; i < taken; ++i)
        fileBytes += "\r\n--" + FormUpload::toUtf8Bytes(expected[i]) + "\r\n";
    TemporaryDirectory dir;
    writeFile(dir.file("r.dmp"), fileBytes);
    const FormMap text{{u"a", u"x--" + expected[0] + u"--"}};
    const FormMap files{{u"f", u16(dir.file("r.dmp"))}};

    std::u16string boundary;
    BodyBuffer body;
    ASSERT_TRUE(FormUpload::encodeWithUniqueBoundary(text, files, boundary, body));
    EXPECT_EQ(boundary, expected[taken]);
    // Encoding again with the known boundary gives the reference body. Comparing the two whole
    // shows that nothing of the abandoned attempts was left behind.
    BodyBuffer direct;
    ASSERT_TRUE(FormUpload::encodeBody(text, files, expected[taken], direct));
    EXPECT_EQ(body.view(), direct.view());
}

INSTANTIATE_TEST_SUITE_P(Taken, UniqueBoundaryRedraw, testing::Values(1, 2, 3));

struct PieceSizeCase : testTable::Row
{
    std::size_t size;
};

class FileAroundPieceEdges : public testing::TestWithParam<PieceSizeCase>
{
};

// Content read in pieces can lose, repeat or misplace bytes where two pieces meet. The sizes
// therefore lie on and next to the edges, and 13 * piece - 3 adds a long run that ends in a short
// piece.
TEST_P(FileAroundPieceEdges, IsSentByteForByte)
{
    const std::string content = patternedBytes(GetParam().size);
    TemporaryDirectory dir;
    writeFile(dir.file("p.dmp"), content);
    BodyBuffer body;
    ASSERT_TRUE(FormUpload::encodeBody({{u"a", u"1"}}, {{u"f", u16(dir.file("p.dmp"))}},
                                       u16(fixedBoundary), body));
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not the whole
    // body.
    EXPECT_TRUE(body.view() ==
                textPart("a", "1") + fileHead("f", dir.file("p.dmp")) + content + "\r\n" + closing)
        << "the body is not the form";
}

constexpr std::size_t piece = filePieceBytes;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Sizes, FileAroundPieceEdges, testing::Values(
    PieceSizeCase{"empty",               0},
    PieceSizeCase{"oneByte",             1},
    PieceSizeCase{"oneShortOfAPiece",    piece - 1},
    PieceSizeCase{"onePiece",            piece},
    PieceSizeCase{"onePieceAndAByte",    piece + 1},
    PieceSizeCase{"twoPiecesAndAByte",   2 * piece + 1},
    PieceSizeCase{"thirteenPiecesShort", 13 * piece - 3}),
    testTable::ByLabel());
// clang-format on

struct BoundaryPlaceCase : testTable::Row
{
    // Must be at most 3 * piece - 43 for the file to stay three pieces long; further on, the
    // replacement would run past the end and lengthen it.
    std::size_t at; ///< where the first boundary starts in a file of three pieces
};

class FirstBoundaryInTheFile : public testing::TestWithParam<BoundaryPlaceCase>
{
};

// The rows place the 43 characters around the edges: at piece - 43 the last one is the final byte
// of the first piece, at piece - 42 just one falls into the second, at piece - 20 they split 20 to
// 23, and at 2 * piece - 1 one stays before the edge and 42 follow it.
TEST_P(FirstBoundaryInTheFile, IsFoundWhereverItLies)
{
    // The file is searched for the first boundary piece by piece as it is read, so one across
    // a piece edge must still be seen and the next boundary drawn.
    const std::string first = FormUpload::toUtf8Bytes(firstBoundaries[0]);
    std::string content(3 * piece, 'x');
    content.replace(GetParam().at, first.size(), first);
    TemporaryDirectory dir;
    writeFile(dir.file("b.dmp"), content);
    const FormMap files{{u"f", u16(dir.file("b.dmp"))}};
    // Without this the first boundary drawn would not be the one planted in the file, and the
    // search would have nothing to find.
    std::srand(1);
    std::u16string boundary;
    BodyBuffer body;
    ASSERT_TRUE(FormUpload::encodeWithUniqueBoundary({{u"a", u"1"}}, files, boundary, body));
    EXPECT_EQ(boundary, firstBoundaries[1]);
    BodyBuffer direct;
    ASSERT_TRUE(FormUpload::encodeBody({{u"a", u"1"}}, files, firstBoundaries[1], direct));
    EXPECT_TRUE(body.view() == direct.view()) << "the body is not the form";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Places, FirstBoundaryInTheFile, testing::Values(
    BoundaryPlaceCase{"atTheStart",             0},
    BoundaryPlaceCase{"insideAPiece",           1000},
    BoundaryPlaceCase{"endingAtAPieceEdge",     piece - 43},
    BoundaryPlaceCase{"acrossTheFirstEdge",     piece - 20},
    BoundaryPlaceCase{"oneByteOverAnEdge",      piece - 42},
    BoundaryPlaceCase{"startingAtAPieceEdge",   piece},
    BoundaryPlaceCase{"acrossTheSecondEdge",    2 * piece - 1},
    BoundaryPlaceCase{"atTheEnd",               3 * piece - 43}),
    testTable::ByLabel());
// clang-format on

TEST(UniqueBoundary, FailsLikeEncodeBody)
{
    std::u16string boundary = u"kept";
    BodyBuffer body;
    EXPECT_FALSE(
        FormUpload::encodeWithUniqueBoundary({}, {{u"f", u"/no/such/file"}}, boundary, body));
    // The boundary is handed back only on success; a caller's earlier value survives a failure.
    EXPECT_EQ(boundary, u"kept");
}

struct ReadCase : testTable::Row
{
    std::string content;
};

class ReadWholeFile : public testing::TestWithParam<ReadCase>
{
};

// The old buffer content must be gone afterwards, also for the empty file. The binary row holds a
// NUL, a CR LF and 0x1A, which a C stream opened in text mode on Windows would translate or take
// for the end of the file.
TEST_P(ReadWholeFile, GivesEveryByte)
{
    TemporaryDirectory dir;
    writeFile(dir.file("f"), GetParam().content);
    BodyBuffer buffer;
    buffer += "stale";
    ASSERT_TRUE(FormUpload::readWholeFile(u16(dir.file("f")), buffer));
    EXPECT_EQ(buffer.view(), GetParam().content);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadWholeFile,
                         testing::Values(ReadCase{"empty", ""},
                                         ReadCase{"binary", std::string("\0\xFF\r\n\x1A", 5)},
                                         ReadCase{"large", std::string(3 * 1024 * 1024 + 7, 'q')}),
                         testTable::ByLabel());

TEST(ReadWholeFileFailure, MissingFileOrDirectory)
{
    TemporaryDirectory dir;
    BodyBuffer buffer;
    EXPECT_FALSE(FormUpload::readWholeFile(u16(dir.file("missing")), buffer));
    // A directory needs its own case: POSIX systems let it be opened for reading and fail only
    // when it is read.
    EXPECT_FALSE(FormUpload::readWholeFile(u16(dir.path()), buffer));
    EXPECT_FALSE(FormUpload::readWholeFile(u"", buffer));
}

#ifndef _WIN32
// A file that ends before its reported size counts as a failure, so a partly read file is not
// passed off as whole.
TEST(ReadWholeFileFailure, ShortReadIsNotWhole)
{
    // sysfs reports a size of a whole page for attributes that hold a few bytes.
    const char *attribute = "/sys/devices/system/cpu/online";
    if (::access(attribute, R_OK) != 0)
        GTEST_SKIP() << attribute << " is not readable here";
    BodyBuffer buffer;
    EXPECT_FALSE(FormUpload::readWholeFile(u16(attribute), buffer));
}
#endif

struct SentNameCase : testTable::Row
{
    std::u16string path;
    SentFileName sent;
    std::u16string expected;
};

class SentFileNameTable : public testing::TestWithParam<SentNameCase>
{
};

// The function works on the text of the path alone; none of these files exist. A path that ends in
// a separator has an empty last component. Backslash and the drive's colon separate on Windows
// only, since elsewhere a backslash is a legal character in a file name.
TEST_P(SentFileNameTable, KeepsThePathOrItsLastComponent)
{
    const SentNameCase &row = GetParam();
    EXPECT_EQ(FormUpload::sentFileName(row.path, row.sent), row.expected);
}

// clang-format off
const SentNameCase sentNameCases[] = {
    SentNameCase{"pathAsGiven",         u"/home/jane/.cache/r/a.dmp", SentFileName::Path, u"/home/jane/.cache/r/a.dmp"},
    SentNameCase{"nameAfterLastSlash",  u"/home/jane/.cache/r/a.dmp", SentFileName::Name, u"a.dmp"},
    SentNameCase{"nameWithoutFolder",   u"a.dmp",                     SentFileName::Name, u"a.dmp"},
    SentNameCase{"slashAtTheEnd",       u"/home/jane/",               SentFileName::Name, u""},
#ifdef _WIN32
    SentNameCase{"backslashes",         u"C:\\Users\\jane\\r\\a.dmp",  SentFileName::Name, u"a.dmp"},
    SentNameCase{"mixedSeparators",     u"C:\\Users\\jane/r\\a.dmp",    SentFileName::Name, u"a.dmp"},
    SentNameCase{"driveRelative",       u"C:a.dmp",                   SentFileName::Name, u"a.dmp"},
#else
    SentNameCase{"backslashIsAName",    u"/r/x\\a.dmp",               SentFileName::Name, u"x\\a.dmp"},
#endif
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, SentFileNameTable, testing::ValuesIn(sentNameCases),
                         testTable::ByLabel());

// The name alone goes into the part's head; the content is still read from the whole path.
TEST(EncodeFilePart, NameAloneStillReadsTheFileAtItsPath)
{
    TemporaryDirectory dir;
    const std::string path = dir.file("report.dmp");
    writeFile(path, "MDMP");
    BodyBuffer body;
    ASSERT_TRUE(FormUpload::encodeFilePart(
        u"f", u16(path), body, FormUpload::sentFileName(u16(path), SentFileName::Name)));
    // There is no delimiter line here: encodeFilePart starts at the Content-Disposition line, and
    // encodeBody writes the delimiter before it.
    EXPECT_EQ(body.view(),
              disposition + "f\"; filename=\"report.dmp\"\r\n" + octetStream + "\r\nMDMP\r\n");
}

TEST(ReadWholeFileFailure, FourGibibytesOrMore)
{
    TemporaryDirectory dir;
    const std::string path = dir.file("huge");
    // resize_file changes only a file that exists, so an empty one is made first.
    writeFile(path, "");
    std::error_code error;
    // 2^32 is the first size that no longer fits in 32 bits. The ull suffix is needed, as shifting
    // a 32-bit int by 32 is undefined.
    std::filesystem::resize_file(path, 1ull << 32, error); // sparse: takes no disk space
    if (error)
        GTEST_SKIP() << "no sparse files here: " << error.message();
    BodyBuffer body;
    EXPECT_FALSE(FormUpload::encodeFilePart(u"f", u16(path), body));
    // The head is already written when the size is refused, and not one byte of content follows
    // it.
    EXPECT_EQ(body.view(),
              disposition + "f\"; filename=\"" + path + "\"\r\n" + octetStream + "\r\n");
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(_WIN32)
// Left out under AddressSanitizer, which reserves far more address space than the limit set here
// allows.
TEST(ReadWholeFileFailure, NoMemoryFailsThePartInsteadOfEndingTheProgram)
{
    TemporaryDirectory dir;
    const std::string path = dir.file("big");
    writeFile(path, "");
    std::error_code error;
    // 3 GiB stays below the 4 GiB size that is refused outright, so the failure has to come from
    // the lack of memory.
    std::filesystem::resize_file(path, 3ull << 30, error);
    if (error)
        GTEST_SKIP() << "no sparse files here: " << error.message();
    // The limit applies to a whole process, so it is set in a child and the tests that follow keep
    // their memory.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // 512 MiB of address space cannot hold a 3 GiB file.
        const rlimit limit{512ull << 20, 512ull << 20};
        ::setrlimit(RLIMIT_AS, &limit);
        BodyBuffer body;
        const bool encoded = FormUpload::encodeFilePart(u"f", u16(path), body);
        // The part's head must still be there, and the small size shows that no content was left
        // in the buffer. The child reports through its exit status, because a test failure
        // recorded in it would not reach the parent.
        const bool headKept =
            body.size() < 1024 && body.view().find(octetStream) != std::string::npos;
        ::_exit(!encoded && headKept ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Tells a child that ended by itself from one killed by a signal, for which WEXITSTATUS has no
    // meaning.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

} // namespace

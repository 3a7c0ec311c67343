#pragma once

#include <cstdio>
#include <memory>
#include <string>

/// Closes a C stream; the outcome of closing is not examined by those who need none.
struct FileCloser
{
    void operator()(std::FILE *file) const noexcept { std::fclose(file); }
};

/// An open C stream, closed when the owner goes.
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

/// The file-system name of a UTF-16 path: its UTF-8 bytes up to the first NUL unit (the point
/// where a wide-character open would stop reading the name too).
std::string nativePath(const std::u16string &path);

/// Opens the file named by a UTF-16 path with an fopen mode ("rb", "r", "w"...). Linux has no
/// sharing restrictions, so other readers and writers may hold it open meanwhile.
/// Returns an empty handle when the file cannot be opened; errno tells why.
FileHandle openFile(const std::u16string &path, const char *mode);

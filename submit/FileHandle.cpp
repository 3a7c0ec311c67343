#include "FileHandle.h"

#include "Utf8Conversion.h"

std::string nativePath(const std::u16string &path)
{
    return utf16ToUtf8UpToNul(path);
}

FileHandle openFile(const std::u16string &path, const char *mode)
{
    return FileHandle(std::fopen(nativePath(path).c_str(), mode));
}

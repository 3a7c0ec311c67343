#include "FileHandle.h"

#include "Utf8Conversion.h"

std::string nativePath(const std::u16string &path)
{
    const std::u16string_view name(path);
    return utf16ToUtf8(name.substr(0, name.find(u'\0')));
}

FileHandle openFile(const std::u16string &path, const char *mode)
{
    return FileHandle(std::fopen(nativePath(path).c_str(), mode));
}

#include "FileWriting.h"

#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

fs::path temporaryNameFor(const fs::path &target)
{
    return target.parent_path() / ("." + target.filename().string() + ".part");
}

bool publishFile(const fs::path &temporary, const fs::path &target, std::string *error)
{
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (ec && error)
        *error = "cannot rename " + temporary.string() + ": " + ec.message();
    return !ec;
}

bool writeFileAtomically(const fs::path &target, std::string_view bytes, std::string *error)
{
    const fs::path temporary = temporaryNameFor(target);
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out && publishFile(temporary, target, error))
        return true;
    if (!out && error)
        *error = "cannot write " + temporary.string();
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return false;
}

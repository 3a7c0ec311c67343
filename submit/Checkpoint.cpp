#include "Checkpoint.h"

#include "FileHandle.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

/// Removes the temporary file unless it has been renamed into place.
struct TemporaryFile
{
    std::string name;
    bool committed = false;
    ~TemporaryFile()
    {
        if (!committed)
            ::unlink(name.c_str());
    }
};

/// A name beside target that no other process and no other call of this one uses.
std::string temporaryNameBeside(const std::string &target)
{
    static std::atomic<unsigned int> serial{0};
    return target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
}

} // namespace

Checkpoint Checkpoint::read(const std::u16string &path)
{
    const FileHandle file = openFile(path, "r");
    return file ? parse(file.get()) : Checkpoint{};
}

Checkpoint Checkpoint::parse(std::FILE *file)
{
    char line[128];
    if (!std::fgets(line, sizeof line, file))
        return {};
    // A file written on Windows ends its lines in CR LF; both are taken.
    if (std::strcmp(line, "GBP1\n") != 0 && std::strcmp(line, "GBP1\r\n") != 0)
        return {};
    Checkpoint tally;
    // -1 is the day number of no day; a count after it would be a count of nothing.
    if (std::fscanf(file, "%d\n", &tally.date) != 1 || tally.date == -1)
        return {};
    if (std::fscanf(file, "%d\n", &tally.count) != 1)
        tally.count = 0;
    return tally;
}

bool Checkpoint::write(const std::u16string &path) const
{
    const std::string target = nativePath(path);
    if (target.empty())
        return false;
    // "x": never write into a file that is already there.
    TemporaryFile temporary{temporaryNameBeside(target)};
    FileHandle file(std::fopen(temporary.name.c_str(), "wx"));
    if (!file) {
        temporary.committed = true; // nothing was created, so nothing to remove
        return false;
    }
    const bool written = std::fputs("GBP1\n", file.get()) >= 0 &&
                         std::fprintf(file.get(), "%d\n", date) >= 0 &&
                         std::fprintf(file.get(), "%d\n", count) >= 0 &&
                         std::fflush(file.get()) == 0 && ::fsync(::fileno(file.get())) == 0;
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed || std::rename(temporary.name.c_str(), target.c_str()) != 0)
        return false;
    temporary.committed = true;
    return true;
}

// SPDX-License-Identifier: MIT
#include "FuzzScratch.h"

#include "FileHandle.h"
#include "FuzzCheck.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

/// Made on construction, removed with its content on destruction (at process exit).
struct ScratchDirectory
{
    std::string path;

    ScratchDirectory()
    {
        const char *base = std::getenv("TMPDIR");
        const std::string pattern =
            std::string(base && *base ? base : "/tmp") + "/crashreporter-fuzz-XXXXXX";
        // mkdtemp overwrites the six X's in place, so it needs a writable copy that ends in a NUL.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        FUZZ_CHECK(::mkdtemp(name.data()) != nullptr);
        path = name.data();
    }
    ~ScratchDirectory()
    {
        // With an error code, a failed removal is dropped instead of throwing out of the
        // destructor, which would terminate the process.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

const std::string &scratchDirectory()
{
    // Built by the first call and shared by later ones; the returned reference stays valid until
    // static destruction at exit.
    static const ScratchDirectory directory;
    return directory.path;
}

void writeBytes(const std::string &path, const std::string &bytes)
{
    FileHandle file(std::fopen(path.c_str(), "wb"));
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size());
    // Releasing first keeps the handle from closing the file twice. The result counts, because
    // buffered bytes may fail only when flushed here.
    FUZZ_CHECK(std::fclose(file.release()) == 0);
}

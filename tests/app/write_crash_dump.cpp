// SPDX-License-Identifier: MIT
// Writes the tests' hand-made crash dump to the file named by its argument, for the scripts
// that start the real program on it.
#include <HandMadeDump.h>

#include <cstdio>
#include <fstream>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_crash_dump FILE\n");
        return 2;
    }
    const std::string dump = handMadeCrashDump();
    std::ofstream file(argv[1], std::ios::binary);
    file.write(dump.data(), static_cast<std::streamsize>(dump.size()));
    return file.good() ? 0 : 1;
}

// SPDX-License-Identifier: MIT
// Runs a fuzz target once on each file named on the command line (a directory stands for the
// files in it), without libFuzzer. This lets the normal and the sanitizer builds, compiled by
// any compiler, replay the committed corpus and the inputs that once found a bug.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

void collect(const std::filesystem::path &path, std::vector<std::filesystem::path> &inputs)
{
    if (!std::filesystem::is_directory(path)) {
        inputs.push_back(path);
        return;
    }
    std::vector<std::filesystem::path> entries;
    for (const auto &entry : std::filesystem::directory_iterator(path))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    for (const auto &entry : entries)
        collect(entry, inputs);
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i)
        collect(argv[i], inputs);
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s FILE|DIRECTORY...\n", argv[0]);
        return 2;
    }
    for (const auto &input : inputs) {
        std::ifstream file(input, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 1;
        }
        const std::string bytes{std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>()};
        std::printf("replaying %s (%zu bytes)\n", input.c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}

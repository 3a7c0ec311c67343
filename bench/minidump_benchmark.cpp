// SPDX-License-Identifier: MIT
// The minidump reader on a 1 GiB sparse dump, beside a plain read of the whole file: the reader
// seeks to the few structures it needs, so its time must not grow with the file. One dump is
// whole at its start; the others claim as many streams, or modules, as the file could hold.
//   minidump_benchmark [Google Benchmark options]
#include "MinidumpSummary.h"
#include "MinidumpWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t fileBytes = 1ull << 30;

enum class Shape
{
    Whole,
    HugeStreamCount, ///< the header counts as many streams as there are bytes
    HugeModuleCount, ///< the module list, moved past the directory, fills the rest of the file
};

/// A dump of a crash in its second module, in the shape asked for.
std::string dumpStart(Shape shape)
{
    MinidumpWriter writer;
    const std::uint32_t program = writer.appendString(u"C:\\Program Files\\Orvane\\orvane.exe");
    const std::uint32_t ntdll = writer.appendString(u"C:\\Windows\\System32\\ntdll.dll");
    const std::uint32_t csd = writer.appendString(u"Service Pack 1");
    writer.addStream(SystemInfoStream, systemInfo(9, 8, 10, 0, 19045, 2, csd));
    writer.addStream(ExceptionStream, exceptionStream(0x1A2C, 0xC0000005, 0x7FFA12340100));
    writer.addStream(ThreadListStream, threadList(24, 0x1A2C));
    writer.addStream(ModuleListStream, moduleList({{0x140000000, 0x20000, program, 0},
                                                   {0x7FFA12340000, 0x1F0000, ntdll, 0}}));
    std::string bytes = writer.finish(1714564800);
    if (shape == Shape::HugeStreamCount)
        patch32(bytes, 8, 0xFFFFFFFF);
    if (shape == Shape::HugeModuleCount) {
        // Modules that hold nothing (the hole's zeros), and only then the crashing one.
        const std::uint64_t moduleListEntry = writer.directoryRva() + 3 * 12;
        const auto list = static_cast<std::uint32_t>(bytes.size());
        const std::uint64_t listBytes = fileBytes - list;
        bytes += littleEndian(static_cast<std::uint32_t>((listBytes - 4) / 108));
        patch32(bytes, moduleListEntry + 4, static_cast<std::uint32_t>(listBytes));
        patch32(bytes, moduleListEntry + 8, list);
    }
    return bytes;
}

/// The dump's start, then a hole to 1 GiB that takes no disk.
std::string makeSparseDump(const std::string &name, Shape shape)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << dumpStart(shape);
    std::filesystem::resize_file(path, fileBytes);
    return path.string();
}

void summarize(benchmark::State &state, Shape shape)
{
    const std::string path = makeSparseDump("minidump-benchmark.dmp", shape);
    for (auto _ : state) {
        const MinidumpSummary summary = summarizeMinidump(path);
        // Whatever the counts claim, the exception and the module count are read.
        if (!summary.hasException || !summary.hasModuleCount) {
            state.SkipWithError(summary.problem.c_str());
            break;
        }
        benchmark::DoNotOptimize(summary.exceptionName.data());
    }
    std::filesystem::remove(path);
}

void summarizeWholeDump(benchmark::State &state)
{
    summarize(state, Shape::Whole);
}

void summarizeHugeStreamCount(benchmark::State &state)
{
    summarize(state, Shape::HugeStreamCount);
}

void summarizeHugeModuleCount(benchmark::State &state)
{
    summarize(state, Shape::HugeModuleCount);
}

struct FileCloser
{
    void operator()(std::FILE *file) const noexcept { std::fclose(file); }
};

/// The reference: every byte of the same file read once, in pieces of 1 MiB.
void readWholeFile(benchmark::State &state)
{
    const std::string path = makeSparseDump("minidump-benchmark.dmp", Shape::Whole);
    std::vector<char> piece(1 << 20);
    for (auto _ : state) {
        const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
        std::uint64_t total = 0;
        while (const std::size_t got = std::fread(piece.data(), 1, piece.size(), file.get()))
            total += got;
        if (total != fileBytes) {
            state.SkipWithError("short read");
            break;
        }
        benchmark::DoNotOptimize(piece.data());
    }
    std::filesystem::remove(path);
}

} // namespace

BENCHMARK(summarizeWholeDump)->Unit(benchmark::kMillisecond);
BENCHMARK(summarizeHugeStreamCount)->Unit(benchmark::kMillisecond);
BENCHMARK(summarizeHugeModuleCount)->Unit(benchmark::kMillisecond);
BENCHMARK(readWholeFile)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

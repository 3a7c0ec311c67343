// SPDX-License-Identifier: MIT
// Throughput of the multipart encoder on a large report file, beside a plain read of the same
// file into a string: both pay for reading the file, so the difference is the encoder's own.
//   encode_benchmark FILE [Google Benchmark options]
#include "FormUpload.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

std::string filePath;

struct FileCloser
{
    void operator()(std::FILE *file) const noexcept { std::fclose(file); }
};

/// The reference: the file read whole into a string sized once, with one fread.
void readWithFread(benchmark::State &state)
{
    std::size_t size = 0;
    for (auto _ : state) {
        const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(filePath.c_str(), "rb"));
        if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
            state.SkipWithError("cannot open the file");
            return;
        }
        size = static_cast<std::size_t>(std::ftell(file.get()));
        std::string contents(size, '\0');
        std::rewind(file.get());
        if (std::fread(contents.data(), 1, size, file.get()) != size) {
            state.SkipWithError("short read");
            return;
        }
        benchmark::DoNotOptimize(contents.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

/// The dialog's form with the file as the minidump; a fresh body each time, as each upload has.
void encodeReportBody(benchmark::State &state)
{
    const FormMap textFields = {
        {u"prod", u"Orvane Studio"},
        {u"ver", u"4.2.1"},
        {u"os", u"Debian GNU/Linux 12"},
        {u"comments_", u"someone@example.com\nThe program stopped while I was exporting."},
    };
    const FormMap fileFields = {
        {u"upload_file_minidump", std::u16string(filePath.begin(), filePath.end())}};
    const std::u16string boundary = FormUpload::newBoundary();
    std::size_t size = 0;
    for (auto _ : state) {
        BodyBuffer body;
        if (!FormUpload::encodeBody(textFields, fileFields, boundary, body)) {
            state.SkipWithError("encodeBody failed");
            return;
        }
        size = body.size();
        benchmark::DoNotOptimize(body.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

} // namespace

BENCHMARK(readWithFread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(encodeReportBody)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char *argv[])
{
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE [benchmark options]\n", argv[0]);
        return 2;
    }
    filePath = argv[1];
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Throughput of blockpress's LZ4 file compression and restore against the lz4
// command-line tool on the same 100 MB file (same frame settings: 256 KB linked
// blocks, no content checksum, fast level). Bytes/s counts the uncompressed size.
#include "Lz4Helper.h"

#include "testsupport/Process.h"
#include "testsupport/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

namespace {

// 100 MiB, or 104857600 bytes: the exact source size and the divisor of the ratio and of bytes/s.
constexpr size_t kFileSize = 100 * 1024 * 1024;

// One folder for the run with the source, its packed forms and the outputs.
struct Files {
    // Declared first, since the paths below are built from it during member initialisation.
    testsupport::TempDir dir{"lz4bench"};
    std::string source = (dir / "source.bin").string();
    std::string packedOurs = (dir / "ours.lz4").string();
    std::string packedTool = (dir / "tool.lz4").string();
    std::string out = (dir / "out.bin").string();

    Files()
    {
        // Document-like content: repeated words and numbers with random stretches.
        std::mt19937 rng(2024);
        // Pieces of text picked at random. With one chance in 40, a pick is 200 random bytes
        // instead.
        static const char* words[] = {"part ", "drawing ", "vault ", "revision ", "BOM ", "0001 ", "\n", "\t"};
        std::string buffer;
        buffer.reserve(1 << 20);
        std::ofstream f(source, std::ios::binary);
        size_t written = 0;
        while (written < kFileSize) {
            buffer.clear();
            while (buffer.size() < (1u << 20)) {
                if (rng() % 40 == 0) {
                    for (int i = 0; i < 200; ++i) buffer.push_back(static_cast<char>(rng() & 0xFF));
                } else {
                    buffer += words[rng() % 8];
                }
            }
            // Each pass writes its whole buffer, a little over 1 MiB, except the last, which is
            // cut so that the file ends at exactly kFileSize.
            const size_t n = std::min(buffer.size(), kFileSize - written);
            f.write(buffer.data(), static_cast<std::streamsize>(n));
            written += n;
        }
        f.close();
        // Both packed forms are made once here. The ratio counters read them, and both restore
        // benchmarks decode packedOurs.
        if (!CLz4Helper::CompressFile(source, packedOurs)) throw std::runtime_error("compress failed");
        Tool({"-q", "-f", "-1", "-B5", "-BD", "--no-frame-crc", source, packedTool});
    }

    // Puts "lz4" in front of the arguments; a non-zero exit throws with the tool's error output.
    static void Tool(std::vector<std::string> args)
    {
        args.insert(args.begin(), "lz4");
        auto r = testsupport::Run(args);
        if (r.exitCode != 0) throw std::runtime_error("lz4 failed: " + r.err);
    }
};

// The first benchmark to call this builds the file and both packed forms before its timing loop
// starts.
Files& Shared()
{
    static Files files;
    return files;
}

void Finish(benchmark::State& state)
{
    // Counts uncompressed bytes in both directions: 3 iterations give 314572800 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}

void BM_BlockpressCompress(benchmark::State& state)
{
    Files& f = Shared();
    // Writes to out each time, so packedOurs stays as the constructor made it.
    for (auto _ : state)
        if (!CLz4Helper::CompressFile(f.source, f.out)) state.SkipWithError("CompressFile failed");
    Finish(state);
    // Packed size over original; a 30 MiB packed file gives 0.3.
    state.counters["ratio"] = static_cast<double>(std::filesystem::file_size(f.packedOurs)) / kFileSize;
}

void BM_Lz4ToolCompress(benchmark::State& state)
{
    Files& f = Shared();
    for (auto _ : state) Files::Tool({"-q", "-f", "-1", "-B5", "-BD", "--no-frame-crc", f.source, f.out});
    Finish(state);
    state.counters["ratio"] = static_cast<double>(std::filesystem::file_size(f.packedTool)) / kFileSize;
}

void BM_BlockpressRestore(benchmark::State& state)
{
    Files& f = Shared();
    for (auto _ : state)
        if (!CLz4Helper::UnCompressFile(f.packedOurs, f.out)) state.SkipWithError("UnCompressFile failed");
    Finish(state);
}

void BM_Lz4ToolRestore(benchmark::State& state)
{
    Files& f = Shared();
    // Decodes blockpress's file, not the tool's own, so both restores work on the same input.
    for (auto _ : state) Files::Tool({"-d", "-q", "-f", f.packedOurs, f.out});
    Finish(state);
}

}  // namespace

// Real time, so that the work of the lz4 child process counts.
BENCHMARK(BM_BlockpressCompress)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lz4ToolCompress)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlockpressRestore)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lz4ToolRestore)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

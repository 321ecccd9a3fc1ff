// Decoding speed against reading the same file, and peak memory while decoding.
//   build/linux/bench/decode_bench [--benchmark_min_time=...]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "file_access.h"
#include "source_decoder.h"
#include "source_generator.h"
#include "token_table.h"

namespace {

constexpr std::size_t kSourceSize = 64u << 20;
std::string sourcePath;
double bestDecodeSeconds = 1e9;
double bestBaselineSeconds = 1e9;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same file through the same 4096-byte blocks, appended to a string undecoded.
std::string readThroughBlocks(const std::string& path) {
    std::string reason;
    z80::File file = z80::File::openSourceForReading(path, reason);
    std::string bytes;
    char block[4096];
    for (std::ptrdiff_t got; (got = file.read(block, sizeof block, reason)) > 0;)
        bytes.append(block, static_cast<std::size_t>(got));
    return bytes;
}

void BM_Baseline(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::string bytes = readThroughBlocks(sourcePath);
        benchmark::DoNotOptimize(bytes.data());
        bestBaselineSeconds = std::min(bestBaselineSeconds, secondsSince(start));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSourceSize));
}

void BM_Decode(benchmark::State& state) {
    const bool numbers = state.range(0) != 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        z80::DecodeResult result = z80::decodeSourceFile(sourcePath, numbers);
        benchmark::DoNotOptimize(result.text.data());
        if (!numbers) bestDecodeSeconds = std::min(bestDecodeSeconds, secondsSince(start));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSourceSize));
}

BENCHMARK(BM_Baseline)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

long peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Peak memory of one decode: the high-water mark is reset just before it.
void reportPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = peakResidentKiB();
    const z80::DecodeResult result = z80::decodeSourceFile(sourcePath, false);
    const double peakMiB = static_cast<double>(peakResidentKiB()) / 1024.0;
    const double textMiB = static_cast<double>(result.text.size()) / (1 << 20);
    std::printf(
        "peak memory while decoding: %.1f MiB (resident before: %.1f MiB); "
        "decoded text %.1f MiB; aim <= %.1f MiB (2 x text + 16 MiB)\n",
        peakMiB, static_cast<double>(before) / 1024.0, textMiB, 2 * textMiB + 16);
}

double timeCommand(const std::string& command) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) return -1;
        best = std::min(best, secondsSince(start));
    }
    return best;
}

void reportCliAgainstCopy(const char* cli) {
    const std::string text = sourcePath + ".txt";
    const double convert = timeCommand(std::string(cli) + " '" + sourcePath + "'");
    const double copy = timeCommand("cp '" + text + "' '" + text + ".copy'");
    std::printf("z80recode-cli FILE: %.1f ms; cp FILE.txt: %.1f ms; ratio %.2f (aim <= 3)\n",
                convert * 1e3, copy * 1e3, convert / copy);
    std::filesystem::remove(text + ".copy");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const auto dir = std::filesystem::temp_directory_path() / "z80recode-bench";
    std::filesystem::create_directories(dir);
    sourcePath = (dir / "BIG.S").string();
    {
        const std::string source = z80::bench::generateSource(kSourceSize);
        std::ofstream(sourcePath, std::ios::binary)
            .write(source.data(), static_cast<std::streamsize>(kSourceSize));
    }
    z80::buildTokenTable();

    benchmark::RunSpecifiedBenchmarks();

    const double mb = static_cast<double>(kSourceSize) / 1e6;
    std::printf(
        "\ninput %.1f MB; decode %.0f MB/s; baseline (4096-byte reads, no decoding) "
        "%.0f MB/s; ratio %.2f (aim >= 0.33, decode aim >= 1000 MB/s)\n",
        mb, mb / bestDecodeSeconds, mb / bestBaselineSeconds,
        bestBaselineSeconds / bestDecodeSeconds);
    reportPeakMemory();
    if (argc > 1) reportCliAgainstCopy(argv[1]);
    std::filesystem::remove_all(dir);
    benchmark::Shutdown();
    return 0;
}

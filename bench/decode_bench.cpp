// Decoding speed of every kernel built in, from memory and from the file, against reading
// the same file undecoded; and peak memory while decoding.
//   build/linux/bench/decode_bench [--benchmark_min_time=...]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "bench/measures.h"
#include "bench/memory_decode.h"
#include "bench/source_generator.h"
#include "decode/kernel_table.h"
#include "decode/packed_text.h"
#include "decode/token_table.h"
#include "files/file_access.h"
#include "files/parallel_decode.h"
#include "files/source_file.h"
#include "files/source_stream.h"

namespace {

// 64 MiB, 67,108,864 bytes. main writes and copies exactly this many bytes from each generated
// source, so the generators must return at least that many. It is also the numerator of the rates
// in MB/s.
constexpr std::size_t kSourceSize = 64u << 20;
// aligned_alloc wants a size that is a multiple of the alignment. Both buffers keep to that: 64
// MiB is 16,384 of these pages, 1 MiB is 256. A new size must do the same.
constexpr std::size_t kPageSize = 4096;
constexpr std::size_t kOutputSize = 1u << 20;
// Set once by main before the benchmarks run; they and the reports after them read it.
std::string sourcePath;
// Best times start at 1e9 seconds, which stands for "not measured": a real run falls below it, and
// the reports test for it. This one is not lowered by a benchmark; main fills it from
// bestFileSeconds after the run.
double bestDecodeSeconds = 1e9;
double bestBaselineSeconds = 1e9;
double bestCopySeconds = 1e9;

// The source in memory and a reused output buffer, both page-aligned: the relative
// alignment of the two decides how fast a block copy runs, and malloc's large blocks
// start 16 bytes into a page.
char* outputBuffer = nullptr;

// A dense source (short lines, many tokens) and a sparse one (long, mostly plain lines);
// the file holds the dense one.
enum Density { kDense, kSparse };
// Indexed by Density, so the names must stay in the order of the enum.
constexpr const char* kDensityNames[] = {"dense", "sparse"};
// Indexed by Density. main allocates both and frees them once the benchmarks are over, before peak
// memory is measured.
std::uint8_t* sourceBytes[2] = {nullptr, nullptr};

// Room for every row of the kernel table.
constexpr std::size_t kMostKernels = 8;
// As statics these arrays begin at 0, which std::min would keep for good, so main must fill them
// with 1e9 before the benchmarks run. A bool serves as the last index: false is 0, true is 1.
double bestMemorySeconds[kMostKernels][2][2];  // [kernel][density][line numbers]
double bestFileSeconds[kMostKernels][2];       // [kernel][line numbers]

// The best kernel from the file on 1 thread, 8 (7 helpers), and one per processor.
constexpr unsigned kThreadCounts[] = {1, 8, 0};
// The first index is the position in kThreadCounts, not the number of threads. Row 0 must remain
// the single thread, since reportPaths divides by it.
double bestParallelSeconds[3][2];  // [thread count][line numbers]
// The file read in 1 MiB blocks, as the decode on several threads reads it.
constexpr std::size_t kLargeRead = 1u << 20;
double bestLargeReadSeconds = 1e9;

// Where a row of the table is, to index the figures above.
std::size_t indexOf(const z80::RecordKernel& kernel) {
    // Works by address, so the argument must be a reference to a row of the table itself. A copy
    // of a kernel would give a meaningless index, and the figures would land outside the arrays.
    return static_cast<std::size_t>(&kernel - z80::builtKernels().data());
}

// The steady clock cannot be set back, so a change of the system time during a run does not spoil
// a figure.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same file through blocks of blockSize, appended to a string undecoded.
std::string readThroughBlocks(const std::string& path, std::size_t blockSize) {
    z80::FileError error;
    z80::File file = z80::File::openSourceForReading(path, error);
    std::string bytes;
    std::string block(blockSize, '\0');
    // Ends at the first read that returns zero or less. A read may also return less than
    // blockSize, so only the got bytes at the front of the block are appended.
    for (std::ptrdiff_t got; (got = file.read(block.data(), blockSize, error)) > 0;)
        bytes.append(block.data(), static_cast<std::size_t>(got));
    return bytes;
}

// Times opening, reading and appending, with the string growing as it goes because nothing is
// reserved. Freeing the string falls after the time is taken. best must point to a global, as the
// benchmark runs long after its registration.
void BM_Baseline(benchmark::State& state, std::size_t blockSize, double* best) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::string bytes = readThroughBlocks(sourcePath, blockSize);
        // Nothing else uses the bytes, so without this the compiler would be free to drop work
        // that only produces them.
        benchmark::DoNotOptimize(bytes.data());
        *best = std::min(*best, secondsSince(start));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSourceSize));
}

// The memory baseline: the source moved block by block into the reused buffer.
void BM_CopyBlocks(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        z80::bench::copyInSourceBlocks(sourceBytes[kDense], kSourceSize, outputBuffer, kOutputSize);
        // reportPaths and main use this time for every share of the copy they print, those of the
        // sparse source too, though only the dense one is copied here.
        bestCopySeconds = std::min(bestCopySeconds, secondsSince(start));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSourceSize));
}

void BM_DecodeMemory(benchmark::State& state, const z80::RecordKernel& kernel, Density density,
                     bool numbers) {
    // The library may call this function several times while it looks for a suitable number of
    // iterations. The best time is kept in the global array, so it carries over from one call to
    // the next.
    double& best = bestMemorySeconds[indexOf(kernel)][density][numbers];
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(z80::bench::decodeFromMemory(
            kernel, sourceBytes[density], kSourceSize, numbers, outputBuffer, kOutputSize));
        best = std::min(best, secondsSince(start));
    }
    // Counted in source bytes, not in the text produced, so that rates with and without line
    // numbers share one measure.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSourceSize));
    state.SetLabel(kernel.name);
}

void BM_DecodeFile(benchmark::State& state, const z80::RecordKernel& kernel, bool numbers) {
    double& best = bestFileSeconds[indexOf(kernel)][numbers];
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // On this thread alone, as one core decodes it, into a text held whole as
        // decodeSourceFile holds it.
        z80::StreamRequest request;
        // The request is built anew in each round, inside the timing, so the cost of opening the
        // file and reserving the text counts too.
        request.path = sourcePath;
        request.includeLineNumbers = numbers;
        request.kernel = kernel;
        request.oneThread = true;
        std::string text;
        // For the 64 MiB source this reserves 2 x 67,108,864 + 64 = 134,217,792 characters, and
        // appending moves the text only if it outgrows that. The reserve has to come first:
        // preferLargePages is given the block's address and capacity, which a later move would
        // make stale.
        request.opened = [&text](std::int64_t size) {
            text.reserve(static_cast<std::size_t>(size) * 2 + 64);
            z80::preferLargePages(text.data(), text.capacity());
        };
        request.sink = [&text](const char* data, std::size_t size) {
            text.append(data, size);
            return true;
        };
        const z80::StreamResult result = z80::streamSourceFile(request);
        benchmark::DoNotOptimize(text.data());
        benchmark::DoNotOptimize(result.source.decoded.lineCount);
        best = std::min(best, secondsSince(start));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSourceSize));
    state.SetLabel(kernel.name);
}

// The file decoded with the best kernel on threads threads (0: one per processor), the
// text only counted: 1 is the streaming pass on one thread, the others its decode on
// several.
void BM_DecodeFileThreads(benchmark::State& state, unsigned threads, bool numbers, double* best) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::size_t size = 0;
        // The text is not kept, so these times leave out the growing of a string and are not
        // directly comparable with those of BM_DecodeFile. size is a plain counter, which relies
        // on the sink being called by one thread at a time.
        const z80::TextSink count = [&size](const char*, std::size_t n) {
            size += n;
            return true;
        };
        std::size_t lines = 0;
        if (threads == 1) {
            z80::StreamRequest request;
            request.path = sourcePath;
            request.includeLineNumbers = numbers;
            request.oneThread = true;
            request.sink = count;
            lines = z80::streamSourceFile(request).source.decoded.lineCount;
        } else {
            z80::FileError error;
            z80::File file = z80::File::openSourceForReading(sourcePath, error);
            // The last argument counts helpers beside the calling thread: 8 threads give 7. 0 is
            // passed on as it is and means one per processor, so a count of 1 must take the branch
            // above; here it would become 1 - 1 = 0 and ask for all processors.
            lines = z80::decodeInParallel(z80::readerOf(file), numbers, count, z80::bestKernel(),
                                          {threads == 0 ? 0 : threads - 1})
                        .decoded.lineCount;
        }
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(size);
        *best = std::min(*best, secondsSince(start));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSourceSize));
}

// Only registers; main starts the runs afterwards. What is passed by pointer or reference must
// therefore outlive this function, which the global figures and the kernel table do.
void registerBenchmarks() {
    benchmark::RegisterBenchmark("BM_Baseline", BM_Baseline, z80::kSourceBlockSize,
                                 &bestBaselineSeconds)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark("BM_Baseline/1MiB", BM_Baseline, kLargeRead, &bestLargeReadSeconds)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    for (std::size_t t = 0; t < std::size(kThreadCounts); ++t) {
        for (const bool numbers : {false, true}) {
            // For t = 1 with numbers this gives "BM_DecodeFileThreads/8/numbers"; a count of 0 is
            // spelled "all".
            const std::string name =
                "BM_DecodeFileThreads/" +
                (kThreadCounts[t] == 0 ? std::string("all") : std::to_string(kThreadCounts[t])) +
                (numbers ? "/numbers" : "");
            benchmark::RegisterBenchmark(name.c_str(), BM_DecodeFileThreads, kThreadCounts[t],
                                         numbers, &bestParallelSeconds[t][numbers])
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0);
        }
    }
    benchmark::RegisterBenchmark("BM_CopyBlocks", BM_CopyBlocks)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    // By reference, because the address of the row is what indexOf turns into an index.
    for (const z80::RecordKernel& kernel : z80::builtKernels()) {
        const std::string name = kernel.name;
        // Running a kernel on a processor without its instructions would end the whole program. A
        // kernel left out keeps 1e9 in its figures, and the reports pass over it.
        if (!kernel.runsHere()) {
            std::printf("%s: not measured, it needs %s\n", kernel.name, kernel.needs);
            continue;
        }
        for (const Density density : {kDense, kSparse}) {
            for (const bool numbers : {false, true}) {
                const std::string full = "BM_Decode/" + name + "/memory/" + kDensityNames[density] +
                                         (numbers ? "/numbers" : "");
                // std::cref keeps the reference to the table's row. Passed plainly, the kernel
                // would be stored as a copy and indexOf would fail on it.
                benchmark::RegisterBenchmark(full.c_str(), BM_DecodeMemory, std::cref(kernel),
                                             density, numbers)
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.5);
            }
        }
        for (const bool numbers : {false, true}) {
            const std::string full = "BM_Decode/" + name + "/file" + (numbers ? "/numbers" : "");
            benchmark::RegisterBenchmark(full.c_str(), BM_DecodeFile, std::cref(kernel), numbers)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0);
        }
    }
}

// The figures side by side, in MB/s of source and as a share of the speed of copying the
// source in 4096-byte blocks in the same run, so that machines can be compared.
void reportPaths() {
    const double mb = static_cast<double>(kSourceSize) / 1e6;
    // 0.05 seconds gives 67.1 / 0.05 = 1342 MB/s. A time still at 1e9, as when a filter on the
    // command line left the benchmark out, gives 0.
    auto rate = [&](double seconds) { return seconds < 1e9 ? mb / seconds : 0.0; };
    const double copy = rate(bestCopySeconds);
    std::printf(
        "\nfrom memory, MB/s of source (x the 4096-byte copy, %.0f MB/s in this run)\n"
        "%-8s %16s %16s %16s %16s\n",
        copy, "path", "dense", "dense -n", "sparse", "sparse -n");
    for (const z80::RecordKernel& kernel : z80::builtKernels()) {
        if (!kernel.runsHere()) continue;
        std::printf("%-8s", kernel.name);
        for (const Density density : {kDense, kSparse})
            for (const bool numbers : {false, true}) {
                const double r = rate(bestMemorySeconds[indexOf(kernel)][density][numbers]);
                std::printf(" %8.0f (%.3f)", r, r / copy);
            }
        std::printf("\n");
    }
    // Each wider kernel against AVX2, both measured in this run.
    const auto kernels = z80::builtKernels();
    const auto avx2 = std::find_if(kernels.begin(), kernels.end(), [](const auto& kernel) {
        return std::strcmp(kernel.name, "AVX2") == 0;
    });
    // Stops at the AVX2 row, so only kernels listed before it are compared; the table's order
    // decides which those are. Without an AVX2 row the first condition ends the loop at once.
    for (auto kernel = kernels.begin(); avx2 != kernels.end() && kernel != avx2; ++kernel) {
        const auto& mine = bestMemorySeconds[indexOf(*kernel)];
        const auto& theirs = bestMemorySeconds[indexOf(*avx2)];
        if (!kernel->runsHere()) continue;
        std::printf("%s against AVX2 in this run:", kernel->name);
        for (const Density density : {kDense, kSparse})
            for (const bool numbers : {false, true}) {
                // Either side may be unmeasured, and a ratio with 1e9 in it would mean nothing.
                if (mine[density][numbers] >= 1e9 || theirs[density][numbers] >= 1e9) continue;
                // Their time over mine: 0.06 s against 0.04 s prints 1.50x, so above 1 is faster
                // than AVX2.
                std::printf("  %s%s %.2fx", kDensityNames[density], numbers ? " -n" : "",
                            theirs[density][numbers] / mine[density][numbers]);
            }
        std::printf("\n");
    }
    // The best path on each source.
    std::printf("best path:");
    for (const Density density : {kDense, kSparse})
        for (const bool numbers : {false, true}) {
            double seconds = 1e9;
            // Walks all kMostKernels rows, also those beyond the table. They still hold 1e9 and
            // cannot win the minimum.
            for (const auto& path : bestMemorySeconds)
                seconds = std::min(seconds, path[density][numbers]);
            std::printf("  %s%s %.0f MB/s (%.3f)", kDensityNames[density], numbers ? " -n" : "",
                        rate(seconds), rate(seconds) / copy);
        }
    std::printf("\n");
    std::printf("\nfrom the file (dense), MB/s of source (x the 4096-byte copy)\n");
    for (const z80::RecordKernel& kernel : z80::builtKernels()) {
        const double(&s)[2] = bestFileSeconds[indexOf(kernel)];
        // No file time without line numbers means the kernel did not run here or was filtered out,
        // so its row is dropped.
        if (s[0] >= 1e9) continue;
        std::printf("%-8s %8.0f (%.3f) %8.0f (%.3f) -n\n", kernel.name, rate(s[0]),
                    rate(s[0]) / copy, rate(s[1]), rate(s[1]) / copy);
    }
    std::printf(
        "baselines: 4096-byte blocks copied in memory %.0f MB/s; read from the file %.0f MB/s "
        "(%.3f); in 1 MiB reads %.0f MB/s (%.3f)\n",
        copy, rate(bestBaselineSeconds), rate(bestBaselineSeconds) / copy,
        rate(bestLargeReadSeconds), rate(bestLargeReadSeconds) / copy);
    const double(&one)[2] = bestParallelSeconds[0];
    std::printf("\nfrom the file (dense, %s), text counted only, MB/s (x one thread, same run)\n",
                z80::bestKernel().name);
    for (std::size_t t = 0; t < std::size(kThreadCounts); ++t) {
        const double(&s)[2] = bestParallelSeconds[t];
        // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
        const unsigned threads = kThreadCounts[t] == 0
                                     ? std::max(1u, std::thread::hardware_concurrency())
                                     : kThreadCounts[t];
        // The factor is the one-thread time over this row's: 0.08 s against 0.02 s gives 4.00x,
        // and the first row shows 1.00x against itself.
        std::printf("%2u threads %8.0f (%.2fx) %8.0f (%.2fx) -n\n", threads, rate(s[0]),
                    one[0] / s[0], rate(s[1]), one[1] / s[1]);
    }
}

// Peak memory of one decode: the high-water mark is reset just before it.
void reportPeakMemory() {
    // The temporary stream closes at the end of the statement, which sends the write to the kernel
    // before the next line reads the mark.
    std::ofstream("/proc/self/clear_refs") << "5";
    // Just after the reset the peak equals what is resident now, so the same function gives the
    // starting figure.
    const long before = z80::bench::peakResidentKiB();
    const z80::SourceFileResult result = z80::decodeSourceFile(sourcePath, false);
    const double peakMiB = static_cast<double>(z80::bench::peakResidentKiB()) / 1024.0;
    const double textMiB = static_cast<double>(result.decoded.text.size()) / (1 << 20);
    // A text of 100 MiB, for example, has an aim of 2 x 100 + 16 = 216 MiB.
    std::printf(
        "peak memory while decoding: %.1f MiB (resident before: %.1f MiB); "
        "decoded text %.1f MiB; aim <= %.1f MiB (2 x text + 16 MiB)\n",
        peakMiB, static_cast<double>(before) / 1024.0, textMiB, 2 * textMiB + 16);
}

// Best of five runs in seconds, each including the start of the shell that std::system uses. One
// failing run gives -1 at once and discards the times before it.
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
    // The converter must go first, since the cp below copies the FILE.txt it writes.
    const double convert = timeCommand(std::string(cli) + " '" + sourcePath + "'");
    const double copy = timeCommand("cp '" + text + "' '" + text + ".copy'");
    std::printf(
        "z80recode-cli FILE: %.1f ms (%.3f of the 4096-byte copy); cp FILE.txt: %.1f ms; "
        "ratio %.2f (aim <= 3)\n",
        convert * 1e3, bestCopySeconds / convert, copy * 1e3, convert / copy);
    // FILE.txt itself stays until main removes the whole folder.
    std::filesystem::remove(text + ".copy");
}

}  // namespace

int main(int argc, char** argv) {
    // Takes the library's own options out of argv, so that what is left in argv[1] at the end is
    // the path of the converter.
    benchmark::Initialize(&argc, argv);
    // A folder of this run's own: two runs at once would otherwise remove each other's file.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("z80recode-bench-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir);
    sourcePath = (dir / "BIG.S").string();
    for (const Density density : {kDense, kSparse}) {
        // The string lives for one pass only, so the two generated sources are never held at the
        // same time.
        const std::string source = density == kDense
                                       ? z80::bench::generateSource(kSourceSize)
                                       : z80::bench::generateSparseSource(kSourceSize);
        if (density == kDense)
            std::ofstream(sourcePath, std::ios::binary)
                .write(source.data(), static_cast<std::streamsize>(kSourceSize));
        // Uninitialised memory, filled in full by the copy below; it is released with std::free.
        sourceBytes[density] =
            static_cast<std::uint8_t*>(std::aligned_alloc(kPageSize, kSourceSize));
        std::memcpy(sourceBytes[density], source.data(), kSourceSize);
    }
    outputBuffer = static_cast<char*>(std::aligned_alloc(kPageSize, kOutputSize));
    // Both sets of tables are built before the first benchmark, so this work stays out of the
    // timings.
    z80::buildTokenTable();
    z80::buildPackedTextTables();
    // indexOf is used unchecked as an array index. With nine kernels the last would get index 8,
    // past the end of both arrays, so the run stops here.
    if (z80::builtKernels().size() > kMostKernels) return 1;
    for (auto& path : bestMemorySeconds)
        for (auto& density : path) density[0] = density[1] = 1e9;
    for (auto& path : bestFileSeconds) path[0] = path[1] = 1e9;
    for (auto& threads : bestParallelSeconds) threads[0] = threads[1] = 1e9;

    // Kept as a reference, since indexOf below needs the row's own address.
    const z80::RecordKernel& chosen = z80::bestKernel();
    std::printf("path chosen for this machine: %s\n", chosen.name);
    registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    reportPaths();
    // Not part of the peak memory measured below.
    for (std::uint8_t* bytes : sourceBytes) std::free(bytes);
    std::free(outputBuffer);

    // Index 0: the figure without line numbers, on one thread.
    bestDecodeSeconds = bestFileSeconds[indexOf(chosen)][0];
    const double mb = static_cast<double>(kSourceSize) / 1e6;
    // The ratio is the baseline's time over the decoder's: 0.02 s of reading against 0.05 s of
    // decoding gives 0.40, which meets the aim of 0.33.
    std::printf(
        "\ninput %.1f MB; decode (%s, file) %.0f MB/s (%.3f of the 4096-byte copy); baseline "
        "(4096-byte reads, no decoding) %.0f MB/s; ratio %.2f (aim >= 0.33, decode aim >= 1000 "
        "MB/s)\n",
        mb, chosen.name, mb / bestDecodeSeconds, bestCopySeconds / bestDecodeSeconds,
        mb / bestBaselineSeconds, bestBaselineSeconds / bestDecodeSeconds);
    reportPeakMemory();
    if (argc > 1) reportCliAgainstCopy(argv[1]);
    // Has to follow both reports above, which still read the source file in this folder.
    std::filesystem::remove_all(dir);
    benchmark::Shutdown();
    return 0;
}

// save_bench: prints how long the streaming pass takes to decode and save a large source,
// synced (as the window saves) beside not synced (as the converter does), measured in the
// same run, and the longest time its progress counter stood still meanwhile: what a
// watcher that gives up a save that has not moved must wait through for a save that
// moves. Figures, not a pass/fail test. Runs on Linux and, built by the windows preset,
// under Wine.
//
//   save_bench [MB]     (default 300: the source's size)

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/source_generator.h"
#include "files/source_stream.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double seconds = 0;
    double longestStillMs = 0;  // of the progress counter
    bool saved = false;
};

Run saveOnce(const std::string& path, z80::DecodedTextFile::Durability durability) {
    z80::StreamProgress progress;
    std::atomic<bool> done{false};
    double longest = 0;
    // Read every millisecond, as cheaply as a window's timer would.
    std::thread watcher([&] {
        std::uint64_t last = progress.moved();
        Clock::time_point since = Clock::now();
        while (!done.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const std::uint64_t now = progress.moved();
            const Clock::time_point at = Clock::now();
            if (now != last) {
                last = now;
                since = at;
            }
            longest =
                std::max(longest, std::chrono::duration<double, std::milli>(at - since).count());
        }
    });
    z80::StreamRequest request;
    request.path = path;
    request.save.wanted = true;
    request.save.durability = durability;
    request.progress = &progress;
    const Clock::time_point start = Clock::now();
    Run run;
    run.saved = z80::streamSourceFile(request).saved;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    done = true;
    watcher.join();
    run.longestStillMs = longest;
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 300;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("save_bench." + std::to_string(std::rand()));
    std::filesystem::create_directory(folder);
    const std::string path = (folder / "BIG.S").string();
    {
        const std::string source = z80::bench::generateSource(megabytes << 20);
        std::ofstream(path, std::ios::binary)
            .write(source.data(), static_cast<std::streamsize>(source.size()));
    }
    using Durability = z80::DecodedTextFile::Durability;
    Run best[2];
    for (int round = 0; round < 3; ++round) {
        for (const Durability durability : {Durability::Ordinary, Durability::Synced}) {
            const Run run = saveOnce(path, durability);
            Run& kept = best[durability == Durability::Synced];
            if (!run.saved) {
                std::printf("the save failed\n");
                return 1;
            }
            if (round == 0 || run.seconds < kept.seconds) kept = run;
        }
    }
    const double textMb = static_cast<double>(std::filesystem::file_size(path + ".txt")) / 1e6;
    std::printf(
        "%zu MiB source, %.0f MB of text, the best of 3: not synced %.2f s, synced %.2f s "
        "(%.2f x); progress stood still at most %.0f ms not synced, %.0f ms synced\n",
        megabytes, textMb, best[0].seconds, best[1].seconds, best[1].seconds / best[0].seconds,
        best[0].longestStillMs, best[1].longestStillMs);
    std::filesystem::remove_all(folder);
    return 0;
}

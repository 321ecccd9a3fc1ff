// job_lock_bench: prints the longest time the window's thread waited to look at a drop's
// decode (the job's lock) while a large source of INCBIN lines is decoded into a view of
// Qt's limits, with and without AutoSave. The window looks every 100 ms and must never be
// held; here it looks every 0.2 ms, to catch the longest hold. Figures, not a test.
//
//   job_lock_bench [MB]     (default 30: the source's size)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/decode_job.h"
#include "decode/token_table.h"

namespace {

using Clock = std::chrono::steady_clock;

void noWake() {}

// The longest wait for the lock over one decode, in milliseconds.
double longestWait(const std::string& path, bool autoSave) {
    z80::startDecode({path, false, autoSave, {std::size_t(64) << 20, std::size_t(1) << 21}},
                     noWake);
    double longest = 0;
    for (;;) {
        const Clock::time_point asked = Clock::now();
        const bool early = z80::takeEarlyViewText().has_value();
        const std::optional<z80::DecodeOutcome> outcome = z80::takeDecodeOutcome();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
        // A text taken is freed here, on the window's thread: that is not the lock's time.
        if (!early && !outcome && ms > longest) longest = ms;
        if (outcome) return longest;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 30;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "z80recode-job-lock-bench";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "INCBIN.S").string();
    {
        const std::string record = std::string("\x01\x00", 2) + std::string(1000, '\xE5') + '\0';
        std::ofstream out(path, std::ios::binary);
        for (std::size_t i = 0; i < megabytes * 1000; ++i) out << record;
    }
    z80::buildTokenTable();
    for (const bool autoSave : {false, true})
        for (int round = 0; round < 3; ++round)
            std::printf("%zu MB of INCBIN lines, %s: the longest wait for the job's lock %.3f ms\n",
                        megabytes, autoSave ? "AutoSave" : "view only ",
                        longestWait(path, autoSave));
    std::filesystem::remove_all(folder);
    return 0;
}

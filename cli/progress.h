#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/convert.h"

namespace z80::cli {

// The progress line of a long run, on standard error when a person watches it there:
// files done of those found so far, bytes read, the rate. Drawn once the run has taken
// a second, redrawn at most ten times a second, taken away before every message and at
// the end, so that what is left on the terminal is the messages alone.
class Progress {
  public:
    // shown: standard error is a terminal and -q was not given; otherwise nothing is drawn.
    explicit Progress(bool shown);
    ~Progress() { finish(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // A source was found (on any thread).
    void found() { found_.fetch_add(1, std::memory_order_relaxed); }

    // Shows the messages of a source that is done, and counts it.
    void report(const Outcome& outcome);

    // Takes the line away.
    void finish();

    // The line for done of found files, bytes read over seconds.
    static std::string lineOf(std::size_t done, std::size_t found, std::uint64_t bytes,
                              double seconds);

  private:
    using Clock = std::chrono::steady_clock;
    void erase();

    bool shown_;
    std::atomic<std::size_t> found_{0};
    std::size_t done_ = 0;
    std::uint64_t bytes_ = 0;
    Clock::time_point start_ = Clock::now();
    Clock::time_point drawn_{};
    std::size_t drawnWidth_ = 0;  // 0: nothing on the line
};

}  // namespace z80::cli

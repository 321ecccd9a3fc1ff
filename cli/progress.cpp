/*
 * Counts finished outcomes and redraws one status line in place, erasing it before messages are
 * printed. found_ is the one counter that other threads may raise; report and finish use plain
 * fields, so they belong on a single thread. drawnWidth_ links drawing to erasing: it is how many
 * columns to blank, and zero makes erase do nothing.
 */
#include "cli/progress.h"

#include <algorithm>
#include <cstdio>

#include "cli/messages.h"

namespace z80::cli {
namespace {

std::string megabytes(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    return text;
}

}  // namespace

Progress::Progress(bool shown) : shown_(shown) {}

std::string Progress::lineOf(std::size_t done, std::size_t found, std::uint64_t bytes,
                             double seconds) {
    // With no time elapsed the rate is 0, not a division by zero; 5,000,000 bytes over 2 seconds
    // give 2.5 MB/s.
    const double rate = seconds > 0 ? static_cast<double>(bytes) / seconds : 0;
    return "z80recode-cli: " + std::to_string(done) + " of " + std::to_string(found) + " files, " +
           megabytes(static_cast<double>(bytes)) + ", " + megabytes(rate) + "/s";
}

void Progress::report(const Outcome& outcome) {
    if (!outcome.messages.empty()) {
        erase();
        printError(outcome.messages);
    }
    ++done_;
    bytes_ += outcome.bytes;
    if (!shown_) return;
    const Clock::time_point now = Clock::now();
    // The totals are updated before this, so a skipped redraw loses nothing: the next one drawn
    // includes them.
    if (now - start_ < std::chrono::seconds(1) || now - drawn_ < std::chrono::milliseconds(100))
        return;
    drawn_ = now;
    const std::string line = lineOf(done_, found_.load(std::memory_order_relaxed), bytes_,
                                    std::chrono::duration<double>(now - start_).count());
    // Spaces over what is left of a longer line before it; a carriage return, not an
    // escape sequence, so that any terminal and console draws it.
    std::string drawn(1, '\r');
    drawn += line;
    if (line.size() < drawnWidth_) drawn.append(drawnWidth_ - line.size(), ' ');
    drawnWidth_ = std::max(drawnWidth_, line.size());
    printError(drawn);
}

void Progress::finish() {
    erase();
}

void Progress::erase() {
    if (drawnWidth_ == 0) return;
    std::string blank(1, '\r');
    blank.append(drawnWidth_, ' ');
    blank += '\r';
    printError(blank);
    drawnWidth_ = 0;
}

}  // namespace z80::cli

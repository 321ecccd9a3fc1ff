/*
 * Reads a source in blocks and checks that its records, two line number bytes and then a body up
 * to a zero byte, lead to an FF FF marker. testSource passes the blocks to one RecordScanner,
 * whose state carries over between feeds so that a record may straddle them, then turns the result
 * of finish into a verdict.
 */
#include "cli/source_check.h"

#include <array>
#include <string>

#include "cli/messages.h"
#include "cli/recursive_walk.h"

namespace z80::cli {

void RecordScanner::feed(const std::uint8_t* bytes, std::size_t count) {
    // size advances with i, so it is the offset of b in the whole source. For 0A 00 41 00 FF FF 1A
    // the marker is found at 4 and size ends as 7.
    for (std::size_t i = 0; i < count; ++i, ++ends_.size) {
        const std::uint8_t b = bytes[i];
        switch (step_) {
            case Step::LineLow:
                ends_.lastRecordAt = ends_.size;
                low_ = b;
                step_ = Step::LineHigh;
                break;
            case Step::LineHigh:
                if (low_ == 0xFF && b == 0xFF) {
                    ends_.hasEndMarker = true;
                    ends_.endMarkerAt = ends_.lastRecordAt;
                    step_ = Step::Ended;
                } else {
                    step_ = Step::Body;
                }
                break;
            case Step::Body:
                if (b == 0) step_ = Step::LineLow;
                break;
            case Step::Ended:
                // The bytes before i are counted already, and returning skips the loop's own
                // increment.
                ends_.size += count - i;
                return;
        }
    }
}

RecordEnds RecordScanner::finish() const {
    RecordEnds ends = ends_;
    // Stopping at LineLow is a record boundary, so an empty source lacks the marker but is not
    // inside a record.
    ends.endsInsideRecord = step_ == Step::LineHigh || step_ == Step::Body;
    return ends;
}

Outcome testSource(const Source& source, const Options& options) {
    Outcome outcome;
    FileError error;
    File file = openSource(source, error);
    if (!file.isOpen()) return {false, messageLine(source.path, error)};
    RecordScanner scanner;
    std::array<std::uint8_t, 1u << 16> block;
    for (;;) {
        const std::ptrdiff_t got = file.read(block.data(), block.size(), error);
        if (got < 0) return {false, messageLine(source.path, error)};
        if (got == 0) break;
        scanner.feed(block.data(), static_cast<std::size_t>(got));
    }
    const RecordEnds ends = scanner.finish();
    outcome.bytes = ends.size;
    std::string verdict;
    if (ends.endsInsideRecord) {
        verdict =
            "ends inside the record at byte " + std::to_string(ends.lastRecordAt) + " (truncated?)";
    } else if (!ends.hasEndMarker) {
        verdict = "no end marker (the records end at byte " + std::to_string(ends.size) + ")";
    }
    outcome.done = verdict.empty();
    if (outcome.done && options.verbosity == Verbosity::Verbose) {
        // The marker's own two bytes are taken off: size 128 with the marker at 100 leaves 26.
        const std::uint64_t after = ends.size - ends.endMarkerAt - 2;
        verdict = after == 0
                      ? "OK"
                      : "OK, " + std::to_string(after) + " bytes after the end marker at byte " +
                            std::to_string(ends.endMarkerAt);
    }
    if (!verdict.empty() && options.verbosity != Verbosity::Quiet)
        outcome.messages = messageLine(source.path, verdict);
    return outcome;
}

}  // namespace z80::cli

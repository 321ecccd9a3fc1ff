#pragma once

#include <cstddef>
#include <cstdint>

#include "cli/convert.h"
#include "cli/options.h"

namespace z80::cli {

struct Source;

// Where the records of a source end, for the test mode (-t): whether its bytes stop
// inside a record or without the end marker, and where. Bytes after the end marker are
// never part of the source (a file from a disk image is often padded to a sector).
struct RecordEnds {
    std::uint64_t size = 0;  // bytes in all
    bool hasEndMarker = false;
    std::uint64_t endMarkerAt = 0;   // where FF FF begins
    bool endsInsideRecord = false;   // the bytes stop inside a record
    std::uint64_t lastRecordAt = 0;  // where the record they stop in begins
};

// Follows the records of a source through its bytes, in pieces of any size.
class RecordScanner {
  public:
    void feed(const std::uint8_t* bytes, std::size_t count);
    RecordEnds finish() const;

  private:
    enum class Step { LineLow, LineHigh, Body, Ended };
    Step step_ = Step::LineLow;
    std::uint8_t low_ = 0;
    RecordEnds ends_;
};

// Reads source through and says what -t says of it: under -v every source and its verdict,
// otherwise (but for -q) the damaged ones; not done when it is damaged or cannot be read.
Outcome testSource(const Source& source, const Options& options);

}  // namespace z80::cli

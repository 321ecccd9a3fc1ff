// The test mode's account of where a source's records end: the same for every way its
// bytes are split into pieces, as a read gives them.

#include "cli/source_check.h"

#include <gtest/gtest.h>

#include <string>

namespace z80::cli {
namespace {

struct Case {
    const char* name;
    std::string bytes;
    // Written in the order size, hasEndMarker, endMarkerAt, endsInsideRecord, lastRecordAt.
    // Without an end marker, endMarkerAt must be 0, as it is compared in every case.
    RecordEnds want;
};

// The start of the last record counts only when the bytes end inside it. The row without an end
// marker therefore expects 0 there, though its last record starts at 4.
bool same(const RecordEnds& a, const RecordEnds& b) {
    return a.size == b.size && a.hasEndMarker == b.hasEndMarker && a.endMarkerAt == b.endMarkerAt &&
           a.endsInsideRecord == b.endsInsideRecord &&
           (!a.endsInsideRecord || a.lastRecordAt == b.lastRecordAt);
}

// Needs split <= bytes.size(), or the second length wraps round. At either limit one piece is
// empty and must change nothing.
RecordEnds scanned(const std::string& bytes, std::size_t split) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    RecordScanner scanner;
    scanner.feed(data, split);
    scanner.feed(data + split, bytes.size() - split);
    return scanner.finish();
}

TEST(RecordScanner, SaysWhereTheRecordsEndHoweverTheBytesAreSplit) {
    using namespace std::string_literals;
    // The s suffix keeps the 00 bytes, where a plain literal would end at the first. In "cut
    // inside a body", 0a 00 80 00 is a whole record, and the next starts at 4 and lacks its 00.
    const Case cases[] = {
        {"empty", "", {0, false, 0, false, 0}},
        {"the end marker alone", "\xff\xff"s, {2, true, 0, false, 0}},
        {"a record and the end marker", "\x0a\x00\x80\x00\xff\xff"s, {6, true, 4, false, 0}},
        {"padding after the end marker",
         "\x0a\x00\x80\x00\xff\xff\x00\x00\x01\x00"s,
         {10, true, 4, false, 0}},
        {"records after the end marker are padding",
         "\xff\xff\x01\x00\x80"s,
         {5, true, 0, false, 0}},
        {"no end marker", "\x0a\x00\x80\x00\x14\x00\x81\x00"s, {8, false, 0, false, 0}},
        {"cut inside a body", "\x0a\x00\x80\x00\x14\x00\xb3"s, {7, false, 0, true, 4}},
        {"cut after a line number", "\x0a\x00\x80\x00\x14\x00"s, {6, false, 0, true, 4}},
        {"one byte of a line number", "\x0a\x00\x80\x00\x14"s, {5, false, 0, true, 4}},
        {"FF then another byte is a line number", "\xff\x00\x80\x00"s, {4, false, 0, false, 0}},
        {"FF alone", "\xff"s, {1, false, 0, true, 0}},
        {"a body byte FF is no end marker", "\x01\x00\xff\xff\x00"s, {5, false, 0, false, 0}},
    };
    for (const Case& c : cases) {
        // The split after the last byte is included. For the six bytes ending in ff ff, split 5
        // parts the end marker, so the scanner must carry its first byte over.
        for (std::size_t split = 0; split <= c.bytes.size(); ++split) {
            const RecordEnds got = scanned(c.bytes, split);
            EXPECT_TRUE(same(got, c.want))
                << c.name << ", split at " << split << ": size " << got.size << ", end marker "
                << got.hasEndMarker << " at " << got.endMarkerAt << ", inside a record "
                << got.endsInsideRecord << " at " << got.lastRecordAt;
        }
    }
}

}  // namespace
}  // namespace z80::cli

#pragma once

// The steps at the edges of a record, shared by every kernel. Internal linkage on purpose:
// each kernel's file gets its own copy, compiled for its own instruction set, so the
// linker can never hand the AVX2 copy to a caller on a processor without AVX2.

#include <cstdint>
#include <cstring>

#include "decode/packed_text.h"
#include "decode/record_kernel.h"

namespace z80 {
namespace {

[[gnu::always_inline]] inline unsigned packedLength(PackedText text) {
    return static_cast<unsigned>(text >> kPackedLengthShift) & 0xFF;
}

// Stores a whole packed text (its characters and whatever follows, overwritten later)
// and advances by the text's length.
[[gnu::always_inline]] inline char* putPacked(char* out, PackedText text) {
    std::memcpy(out, &text, 8);
    return out + packedLength(text);
}

[[gnu::always_inline]] inline char* endLine(char* out) {
    std::memcpy(out, "\r\n", 2);
    return out + 2;
}

// A line number has been read: the record's line begins, with the number when asked for.
[[gnu::always_inline]] inline char* startLine(const PackedTextTables& tables, RecordState& state,
                                              char* out, std::uint16_t number) {
    ++state.lineCount;
    if (state.includeLineNumbers) out = putPacked(out, tables.lineNumbers[number]);
    state.where = RecordPlace::Body;
    return out;
}

}  // namespace
}  // namespace z80

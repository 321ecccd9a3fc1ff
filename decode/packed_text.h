#pragma once

#include <bit>
#include <cstdint>

namespace z80 {

// Texts packed for the hot loops: every token text and every line number with its space
// ("-32768 ") has at most 7 characters, so one 8-byte word holds the text with its length
// in the last byte. A lookup is then a single load; the whole word is stored and the
// output advances by the text's real length.
using PackedText = std::uint64_t;

// Plain arrays, not std::array: the AVX2 kernel reads these and may not use inline
// library code.
struct PackedTextTables {
    PackedText tokens[256];         // by body byte: its token table text
    PackedText lineNumbers[65536];  // by the line number's two bytes: the number and a space
    // tokens[] by bytes in memory: plane k holds byte k of every body byte's packed text,
    // for kernels that look up 64 texts at once with byte permutes.
    std::uint8_t tokenPlanes[8][256];
};

// Where a packed text's length is: its last byte in memory.
constexpr int kPackedLengthShift = std::endian::native == std::endian::little ? 56 : 0;

// Builds the tables from the token table on the first call; later calls return them.
const PackedTextTables& buildPackedTextTables();

}  // namespace z80

#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace z80 {

// Texts packed for the hot loops: every token text and every line number with its space
// ("-32768 ") has at most 7 characters, so one 8-byte slot holds the text with its length
// in the last byte. A lookup is then a single load; the whole slot is stored and the
// output advances by the text's real length.
using Slot = std::uint64_t;

// Plain arrays, not std::array: the AVX2 kernel reads these and may not use inline
// library code.
struct SlotTables {
    Slot lineNumbers[65536];  // by the line number's two bytes: the number and a space
    Slot tokens[256];         // by body byte: its token table text; right after the numbers,
                              // so that one index from lineNumbers reaches either
    // The length of every body byte's text (a zero byte: the line end's two), and the same
    // lengths as bit planes for byte shuffles: bit k of the length of byte value b is bit
    // b % 8 of lengthBits[k][b / 128][b / 8 % 16].
    std::uint8_t lengths[256];
    alignas(16) std::uint8_t lengthBits[3][2][16];
};

// Where a slot's length is: its last byte in memory.
constexpr int kSlotLengthShift = std::endian::native == std::endian::little ? 56 : 0;

// The index from lineNumbers of the token slots.
constexpr std::uint32_t kTokenSlotIndex = 65536;
static_assert(offsetof(SlotTables, tokens) == kTokenSlotIndex * sizeof(Slot));

// Builds the tables from the token table on the first call; later calls return them.
const SlotTables& buildSlotTables();

}  // namespace z80

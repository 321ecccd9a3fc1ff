#pragma once

// The record loop of the vector kernels, written once for every instruction set. Each
// kernel's file instantiates it with its own operations on 64 input bytes:
//   V::kWidth                 bytes of one vector;
//   V::specialMask(p)         bit i set when p[i] is not a character that stands for
//                             itself: a zero byte, a token or a control code (but not 0A);
//   V::copyPlain(out, src)    copies kWidth bytes, turning 0A into a tab on the way.
// Bodies are mostly characters that stand for themselves: those are copied in runs,
// kWidth bytes at a time, and only the special bytes are walked one by one. Internal
// linkage, as in record_kernel_steps.h.

#include <cstddef>
#include <cstdint>

#include "record_kernel.h"
#include "record_kernel_steps.h"

namespace z80 {
namespace {

// Copies the n plain bytes at src, in whole vectors: it writes up to kWidth - 1 bytes
// past out + n and reads as far past src + n.
template <class V>
[[gnu::always_inline]] inline char* copyRun(char* out, const std::uint8_t* src, unsigned n) {
    for (unsigned at = 0;; at += V::kWidth) {
        V::copyPlain(out + at, src + at);
        if (at + V::kWidth >= n) break;
    }
    return out + n;
}

template <class V>
char* decodeRecordsVector(const SlotTables& tables, RecordState& state, const std::uint8_t* bytes,
                          std::size_t count, char* out) {
    const std::uint8_t* p = bytes;
    const std::uint8_t* const end = bytes + count;
    // The block may begin inside a line number.
    while (p < end &&
           (state.where == RecordPlace::NumberLow || state.where == RecordPlace::NumberHigh)) {
        out = decodeRecordsScalar(tables, state, p++, 1, out);
    }
    if (state.where == RecordPlace::Ended) return out;

    // In a body from here on. A chunk of 64 bytes is classified at once; a run copy at
    // its end reads up to kWidth - 1 bytes past it, and a line number read after a
    // terminator at its end two bytes past it, so the chunk must have that much behind.
    constexpr std::ptrdiff_t kReach = 64 + (V::kWidth > 2 ? V::kWidth : 2);
    const Slot* const slots = tables.tokens;
    while (end - p >= kReach) {
        std::uint64_t specials = V::specialMask(p);
        unsigned start = 0;  // the first byte of the chunk not yet decoded
        for (;;) {
            const unsigned at =
                specials != 0 ? static_cast<unsigned>(__builtin_ctzll(specials)) : 64;
            out = copyRun<V>(out, p + start, at - start);
            if (at == 64) {
                p += 64;
                break;
            }
            const std::uint8_t b = p[at];
            if (b != 0) {
                out = putSlot(out, slots[b]);
                specials &= specials - 1;
                start = at + 1;
                continue;
            }
            // A terminator: the next record's line number follows it.
            out = endLine(out);
            const auto number = static_cast<std::uint16_t>(p[at + 1] | p[at + 2] << 8);
            if (number == 0xFFFF) {
                state.where = RecordPlace::Ended;
                return out;
            }
            out = startLine(tables, state, out, number);
            start = at + 3;
            if (start >= 64) {
                p += start;
                break;
            }
            specials &= ~std::uint64_t{0} << start;  // the line number's bytes too
        }
    }
    return decodeRecordsScalar(tables, state, p, static_cast<std::size_t>(end - p), out);
}

}  // namespace
}  // namespace z80

#pragma once

// The record loop of the vector kernels, written once for every instruction set. Each
// kernel's file instantiates it with its own operations on 64 input bytes:
//   V::kWidth                 bytes of one vector;
//   V::classify(p)            ChunkMasks of p[0, 64): bit i of specials set when p[i]
//                             is not a character that stands for itself (a zero byte, a
//                             token or a control code, but not 0A), of zeros when it is 0;
//   V::copyPlain(out, src)    copies kWidth bytes, turning 0A into a tab on the way.
// Bodies are mostly characters that stand for themselves: those are copied in runs,
// kWidth bytes at a time, and only the special bytes are walked one by one. Internal
// linkage, as in record_kernel_steps.h.

#include <cstddef>
#include <cstdint>

#include "decode/record_kernel.h"
#include "decode/record_kernel_steps.h"
#include "decode/token_bytes.h"

namespace z80 {
namespace {

// The tokens begin at the lowest signed byte, so as signed bytes they are exactly those
// below kTokensEndSigned: one signed compare finds them.
static_assert(kFirstTokenByte == 0x80);
constexpr std::int8_t kTokensEndSigned = static_cast<std::int8_t>(kTokenBytesEnd);

struct ChunkMasks {
    std::uint64_t specials;  // see V::classify
    std::uint64_t zeros;
};

// The bytes of the line numbers that follow the terminators among a chunk's zero bytes,
// for a chunk that begins inside a body. Every zero byte is a terminator unless it is
// itself part of such a line number (as the high byte of every number below 256 is).
[[gnu::always_inline]] inline std::uint64_t lineNumberBytes(std::uint64_t zeros) {
    std::uint64_t terminators = zeros;
    if (((zeros << 1 | zeros << 2) & zeros) != 0) {
        terminators = 0;
        for (std::uint64_t left = zeros; left != 0;) {
            const auto at = static_cast<unsigned>(__builtin_ctzll(left));
            terminators |= std::uint64_t{1} << at;
            left &= ~(std::uint64_t{7} << at);  // the terminator and the number after it
        }
    }
    return terminators << 1 | terminators << 2;
}

// V::classify for a kernel of 16-byte vectors, from its V::classify16 of 16 bytes.
template <class V>
[[gnu::always_inline]] inline ChunkMasks classifyBy16(const std::uint8_t* p) {
    ChunkMasks masks{0, 0};
    for (unsigned at = 0; at < 64; at += 16) {
        const ChunkMasks part = V::classify16(p + at);
        masks.specials |= part.specials << at;
        masks.zeros |= part.zeros << at;
    }
    return masks;
}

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

// What the chunk steps carry from chunk to chunk, in locals of the loop: stores through
// out may alias the state, and the compiler would reload it after each one.
struct ChunkContext {
    const PackedTextTables& tables;
    PackedText numberMask;  // all ones with line numbers, else none
    std::size_t lines;      // records begun so far
};

// Decodes the 64-byte chunk at p, which begins inside a body, by walking its special bytes
// (specials: those of V::classify but the line numbers' bytes) and copying the runs between
// them. Returns how far p moves on (past 64 when a line number runs over the chunk's end),
// or 0 at the end marker, whose line end is written.
template <class V>
[[gnu::always_inline]] inline std::size_t walkChunk(ChunkContext& c, const std::uint8_t* p,
                                                    std::uint64_t specials, char*& out) {
    const PackedText* const tokens = c.tables.tokens;
    unsigned start = 0;  // the first byte of the chunk not yet decoded
    while (specials != 0) {
        const auto at = static_cast<unsigned>(__builtin_ctzll(specials));
        out = copyRun<V>(out, p + start, at - start);
        const std::uint8_t b = p[at];
        specials &= specials - 1;
        if (b != 0) {
            out = putPacked(out, tokens[b]);
            start = at + 1;
            continue;
        }
        out = putPacked(out, tokens[0]);  // the line end
        const auto number = static_cast<std::uint16_t>(p[at + 1] | p[at + 2] << 8);
        if (number == 0xFFFF) return 0;  // the end marker
        out = putPacked(out, c.tables.lineNumbers[number] & c.numberMask);
        ++c.lines;
        start = at + 3;
    }
    if (start < 64) out = copyRun<V>(out, p + start, 64 - start);
    return start > 64 ? start : 64;
}

// One chunk, as walkChunk returns: by V::decodeChunk where V has its own way (chosen per
// chunk), else by walking.
template <class V>
[[gnu::always_inline]] inline std::size_t decodeChunk(ChunkContext& c, const std::uint8_t* p,
                                                      char*& out) {
    if constexpr (requires { V::decodeChunk(c, p, out); }) {
        return V::decodeChunk(c, p, out);
    } else {
        const ChunkMasks masks = V::classify(p);
        return walkChunk<V>(c, p, masks.specials & ~lineNumberBytes(masks.zeros), out);
    }
}

template <class V>
char* decodeRecordsVector(const PackedTextTables& tables, RecordState& state,
                          const std::uint8_t* bytes, std::size_t count, char* out) {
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
    // The line numbers' bytes are taken out of the chunk's special bytes beforehand, so
    // that the walk from one special byte to the next waits for nothing but the mask.
    // (Writing terminators without a branch, as special bytes whose token text is the line
    // end, measured slower: the skip after them then waits for the byte's load.)
    constexpr std::ptrdiff_t kReach = 64 + (V::kWidth > 2 ? V::kWidth : 2);
    ChunkContext c{tables, state.includeLineNumbers ? ~PackedText{0} : 0, state.lineCount};
    while (end - p >= kReach) {
        const std::size_t advance = decodeChunk<V>(c, p, out);
        if (advance == 0) {
            state.lineCount = c.lines;
            state.where = RecordPlace::Ended;
            return out;
        }
        p += advance;
    }
    state.lineCount = c.lines;
    return decodeRecordsScalar(tables, state, p, static_cast<std::size_t>(end - p), out);
}

}  // namespace
}  // namespace z80

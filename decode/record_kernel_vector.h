#pragma once

// The record loop of the vector kernels, written once for every instruction set. A body
// is decoded 64 bytes at a time, and where each byte's text goes is worked out in vector
// registers: every byte's text length from an in-register lookup, a prefix sum of the
// lengths across the chunk, and from that the output offset of every byte. Only the
// bytes whose text is not the byte itself (tokens, control codes, line ends, line
// numbers) are then visited, each with a slot store at its offset and a copy of the plain
// bytes after it; no offset waits for a length loaded by the byte before, and no branch
// asks what kind of byte is at hand.
//
// Each kernel's file instantiates it with its own operations on a 64-byte chunk at p
// (which may read p[-1], never past p[63]):
//   V::classify(p)      ChunkMasks;
//   V::layout<N>(p, records, tables, ChunkLayout&)
//                       fills the layout (the slot indices only when N, line numbers
//                       on) and returns the length of the chunk's text;
//   V::copyRun(out, src) copies kRunReach bytes.
// Internal linkage, as in record_kernel_steps.h.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "record_kernel.h"
#include "record_kernel_steps.h"

namespace z80 {
namespace {

constexpr std::size_t kChunk = 64;

// A run of plain bytes is copied in one piece of this many bytes, so a chunk has a run
// start every kRunReach bytes whether or not a special byte is there.
constexpr unsigned kRunReach = 32;
constexpr std::uint64_t kRunStarts = 1 | std::uint64_t{1} << kRunReach;

// Byte i holds bit i: for testing byte by byte which bit of a mask is set.
constexpr long long kBitOfByte = static_cast<long long>(0x8040201008040201);
// Where a line number gains a digit.
constexpr short kPowersOfTen[] = {10, 100, 1000, 10000};

struct ChunkMasks {
    std::uint64_t specials;  // bytes that do not stand for themselves, zero bytes included
    std::uint64_t zeros;
    std::uint64_t endPairs;  // p[i - 1] and p[i] are both FF
};

// Which of a chunk's bytes end a record and which carry the line number after it.
struct ChunkRecords {
    std::uint64_t terminators;
    std::uint64_t numberLows;
    std::uint64_t numberHighs;
};

// The layout of a chunk's text, as V::layout leaves it.
struct ChunkLayout {
    std::uint16_t offsets[kChunk + 1];  // of each byte's text; [64] the chunk's length
    std::uint32_t slotIndex[kChunk];    // from lineNumbers: the number's or the token's slot
    std::uint8_t plain[kChunk + kRunReach];  // the chunk's bytes with 0A turned into a tab
};

// Every zero byte is a terminator unless it is itself part of a line number (as the high
// byte of every number below 256 is). carriedLow and carriedHigh are the number bytes that
// the last chunk's terminators put at the start of this one.
[[gnu::always_inline]] inline ChunkRecords findRecords(std::uint64_t zeros,
                                                       std::uint64_t carriedLow,
                                                       std::uint64_t carriedHigh) {
    const std::uint64_t candidates = zeros & ~(carriedLow | carriedHigh);
    std::uint64_t terminators = candidates;
    if (((zeros << 1 | zeros << 2) & zeros) != 0) {
        terminators = 0;
        for (std::uint64_t left = candidates; left != 0;) {
            const auto at = static_cast<unsigned>(__builtin_ctzll(left));
            terminators |= std::uint64_t{1} << at;
            left &= ~(std::uint64_t{7} << at);  // the terminator and the number after it
        }
    }
    return {terminators, terminators << 1 | carriedLow, terminators << 2 | carriedHigh};
}

// A chunk made ready to be written: its layout, and the bytes that start a store.
struct ReadyChunk {
    ChunkLayout layout;
    std::uint64_t starts;
    std::uint64_t terminators;
    unsigned length;
    unsigned lines;
};

// Lays out the chunk at p, after a chunk whose terminators are given; false when it holds
// the end marker.
template <class V, bool kNumbers>
[[gnu::always_inline]] inline bool prepareChunk(const SlotTables& tables, const std::uint8_t* p,
                                                std::uint64_t terminatorsBefore,
                                                ReadyChunk& chunk) {
    const ChunkMasks masks = V::classify(p);
    const ChunkRecords records =
        findRecords(masks.zeros, terminatorsBefore >> 63, terminatorsBefore >> 62);
    if ((records.numberHighs & masks.endPairs) != 0) return false;
    const std::uint64_t numberBytes = records.numberLows | records.numberHighs;
    // A number's low byte adds nothing: its high byte writes the whole number.
    chunk.starts = (masks.specials & ~numberBytes) | records.numberHighs | kRunStarts;
    chunk.terminators = records.terminators;
    chunk.lines = static_cast<unsigned>(__builtin_popcountll(records.numberHighs));
    chunk.length = V::template layout<kNumbers>(p, records, tables, chunk.layout);
    return true;
}

// Each chunk is laid out one chunk ahead of its writing: the offsets the writing loads
// are then long stored, not still on their way from the vector registers.
template <class V, bool kNumbers>
char* decodeChunks(const SlotTables& tables, RecordState& state, const std::uint8_t*& from,
                   const std::uint8_t* end, char* out) {
    const std::uint8_t* p = from;
    const Slot* const slots = tables.lineNumbers;
    const Slot* const tokens = tables.tokens;
    ReadyChunk chunks[2];
    for (ReadyChunk& chunk : chunks)
        std::memset(chunk.layout.plain + kChunk, ' ', kRunReach);  // read, never shown
    std::uint64_t terminatorsBefore = 0;
    std::size_t lines = state.lineCount;  // a local: stores through out may alias state
    unsigned next = 0;
    bool ready = prepareChunk<V, kNumbers>(tables, p, 0, chunks[0]);
    while (ready) {
        const ReadyChunk& chunk = chunks[next];
        next ^= 1;
        ready = static_cast<std::size_t>(end - p) >= 2 * kChunk &&
                prepareChunk<V, kNumbers>(tables, p + kChunk, chunk.terminators, chunks[next]);
        std::uint64_t starts = chunk.starts;
        while (starts != 0) {
            const auto at = static_cast<unsigned>(__builtin_ctzll(starts));
            starts &= starts - 1;
            const Slot slot = kNumbers ? slots[chunk.layout.slotIndex[at]] : tokens[p[at]];
            std::memcpy(out + chunk.layout.offsets[at], &slot, 8);
            V::copyRun(out + chunk.layout.offsets[at + 1], chunk.layout.plain + at + 1);
        }
        lines += chunk.lines;
        terminatorsBefore = chunk.terminators;
        out += chunk.length;
        p += kChunk;
    }
    state.lineCount = lines;
    if (terminatorsBefore >> 63 != 0) {
        state.where = RecordPlace::NumberLow;
    } else if (terminatorsBefore >> 62 != 0) {
        state.where = RecordPlace::NumberHigh;
        state.low = p[-1];
    }
    from = p;
    return out;
}

template <class V>
char* decodeRecordsVector(const SlotTables& tables, RecordState& state, const std::uint8_t* bytes,
                          std::size_t count, char* out) {
    const std::uint8_t* p = bytes;
    const std::uint8_t* const end = bytes + count;
    // The block may begin inside a line number, and a chunk reads the byte before it.
    while (p < end && state.where != RecordPlace::Ended &&
           (state.where != RecordPlace::Body || p == bytes)) {
        out = decodeRecordsScalar(tables, state, p++, 1, out);
    }
    if (state.where == RecordPlace::Ended) return out;
    if (static_cast<std::size_t>(end - p) >= kChunk) {
        out = state.includeLineNumbers ? decodeChunks<V, true>(tables, state, p, end, out)
                                       : decodeChunks<V, false>(tables, state, p, end, out);
    }
    return decodeRecordsScalar(tables, state, p, static_cast<std::size_t>(end - p), out);
}

}  // namespace
}  // namespace z80

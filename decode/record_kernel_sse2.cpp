// The SSE2 kernel: every x86-64 processor has SSE2.

#include <emmintrin.h>

#include "record_kernel_runs.h"
#include "record_kernel_vector.h"

namespace z80 {
namespace {

struct Sse2Runs {
    static constexpr unsigned kWidth = 16;

    // Bytes 80 to E5 are the tokens: as signed bytes, -128 to -27.
    [[gnu::always_inline]] static runs::ChunkMasks classify16(const std::uint8_t* p) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i token = _mm_cmpgt_epi8(_mm_set1_epi8(-26), v);
        const __m128i control = _mm_cmpeq_epi8(
            _mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xE0))), _mm_setzero_si128());
        const __m128i tab = _mm_cmpeq_epi8(v, _mm_set1_epi8(0x0A));
        const __m128i special = _mm_or_si128(token, _mm_andnot_si128(tab, control));
        const __m128i zero = _mm_cmpeq_epi8(v, _mm_setzero_si128());
        return {static_cast<unsigned>(_mm_movemask_epi8(special)),
                static_cast<unsigned>(_mm_movemask_epi8(zero))};
    }

    [[gnu::always_inline]] static runs::ChunkMasks classify(const std::uint8_t* p) {
        runs::ChunkMasks masks{0, 0};
        for (unsigned at = 0; at < 64; at += 16) {
            const runs::ChunkMasks part = classify16(p + at);
            masks.specials |= part.specials << at;
            masks.zeros |= part.zeros << at;
        }
        return masks;
    }

    // 0A plus the all-ones of its comparison is 09, the tab.
    [[gnu::always_inline]] static void copyPlain(char* out, const std::uint8_t* src) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i tabs = _mm_add_epi8(v, _mm_cmpeq_epi8(v, _mm_set1_epi8(0x0A)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), tabs);
    }
};


// The prefix-sum kernel's operations, 16 bytes at a time. SSE2 has no byte shuffle, so
// the text lengths come from the table, a chunk at a time.
struct Sse2 {
    [[gnu::always_inline]] static __m128i load(const void* p) {
        return _mm_loadu_si128(static_cast<const __m128i*>(p));
    }
    [[gnu::always_inline]] static void store(void* p, __m128i v) {
        _mm_storeu_si128(static_cast<__m128i*>(p), v);
    }
    [[gnu::always_inline]] static __m128i bytes(int value) { return _mm_set1_epi8(static_cast<char>(value)); }
    [[gnu::always_inline]] static __m128i select(__m128i mask, __m128i yes, __m128i no) {
        return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
    }

    // Bytes 80 to E5 are the tokens: as signed bytes, -128 to -27.
    [[gnu::always_inline]] static ChunkMasks classify(const std::uint8_t* p) {
        ChunkMasks masks{0, 0, 0};
        for (unsigned at = 0; at < kChunk; at += 16) {
            const __m128i v = load(p + at);
            const __m128i token = _mm_cmpgt_epi8(bytes(-26), v);
            const __m128i control =
                _mm_cmpeq_epi8(_mm_and_si128(v, bytes(0xE0)), _mm_setzero_si128());
            const __m128i tab = _mm_cmpeq_epi8(v, bytes(0x0A));
            const __m128i special = _mm_or_si128(token, _mm_andnot_si128(tab, control));
            const __m128i zero = _mm_cmpeq_epi8(v, _mm_setzero_si128());
            const __m128i ends = _mm_and_si128(_mm_cmpeq_epi8(v, bytes(0xFF)),
                                               _mm_cmpeq_epi8(load(p + at - 1), bytes(0xFF)));
            masks.specials |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(special))} << at;
            masks.zeros |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(zero))} << at;
            masks.endPairs |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(ends))} << at;
        }
        return masks;
    }

    // Bit i of bits as byte i: all ones where set.
    [[gnu::always_inline]] static __m128i expandBits(std::uint32_t bits) {
        __m128i spread = _mm_cvtsi32_si128(static_cast<int>(bits & 0xFFFF));
        spread = _mm_unpacklo_epi8(spread, spread);
        spread = _mm_unpacklo_epi16(spread, spread);
        spread = _mm_shuffle_epi32(spread, 0x50);
        const __m128i bitOfByte = _mm_set1_epi64x(kBitOfByte);
        return _mm_cmpeq_epi8(_mm_and_si128(spread, bitOfByte), bitOfByte);
    }

    [[gnu::always_inline]] static __m128i textLengths(const std::uint8_t* p, const SlotTables& tables) {
        alignas(16) std::uint8_t lengths[16];
        for (unsigned i = 0; i < 16; ++i) lengths[i] = tables.lengths[p[i]];
        return _mm_load_si128(reinterpret_cast<const __m128i*>(lengths));
    }

    // The length of "-32768 " and every other line number with its space, in 16-bit lanes.
    [[gnu::always_inline]] static __m128i numberLengths(__m128i number) {
        const __m128i sign = _mm_srai_epi16(number, 15);
        const __m128i magnitude = _mm_xor_si128(number, sign);  // one less when negative
        __m128i length = _mm_sub_epi16(_mm_set1_epi16(2), sign);
        for (const short power : kPowersOfTen) {
            const __m128i below = _mm_add_epi16(_mm_set1_epi16(static_cast<short>(power - 1)), sign);
            length = _mm_sub_epi16(length, _mm_cmpgt_epi16(magnitude, below));
        }
        return length;
    }

    [[gnu::always_inline]] static __m128i prefixSum(__m128i x) {
        x = _mm_add_epi8(x, _mm_slli_si128(x, 1));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 2));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
        return _mm_add_epi8(x, _mm_slli_si128(x, 8));
    }

    template <bool kNumbers>
    [[gnu::always_inline]] static unsigned layout(const std::uint8_t* p, const ChunkRecords& records,
                                                  const SlotTables& tables, ChunkLayout& layout) {
        unsigned base = 0;
        const __m128i zero = _mm_setzero_si128();
        for (unsigned at = 0; at < kChunk; at += 16) {
            const __m128i v = load(p + at);
            store(layout.plain + at, _mm_add_epi8(v, _mm_cmpeq_epi8(v, bytes(0x0A))));
            const __m128i lows = expandBits(static_cast<std::uint32_t>(records.numberLows >> at));
            const __m128i highs = expandBits(static_cast<std::uint32_t>(records.numberHighs >> at));
            __m128i length = _mm_andnot_si128(_mm_or_si128(lows, highs), textLengths(p + at, tables));
            if constexpr (kNumbers) {
                const __m128i before = load(p + at - 1);
                // As 16-bit lanes, the loads at p - 1 and p hold the numbers that end at the
                // even and at the odd bytes.
                const __m128i numbers =
                    _mm_or_si128(numberLengths(before), _mm_slli_epi16(numberLengths(v), 8));
                length = _mm_or_si128(length, _mm_and_si128(highs, numbers));
                // Slot indices: a number's two bytes at its high byte, 65536 + b elsewhere.
                const __m128i index0 = select(highs, before, v);
                const __m128i index1 = _mm_and_si128(v, highs);
                const __m128i index2 = _mm_andnot_si128(highs, bytes(1));
                const __m128i low0 = _mm_unpacklo_epi8(index0, index1);
                const __m128i high0 = _mm_unpackhi_epi8(index0, index1);
                const __m128i low1 = _mm_unpacklo_epi8(index2, zero);
                const __m128i high1 = _mm_unpackhi_epi8(index2, zero);
                std::uint32_t* index = layout.slotIndex + at;
                store(index + 0, _mm_unpacklo_epi16(low0, low1));
                store(index + 4, _mm_unpackhi_epi16(low0, low1));
                store(index + 8, _mm_unpacklo_epi16(high0, high1));
                store(index + 12, _mm_unpackhi_epi16(high0, high1));
            }
            const __m128i ends = prefixSum(length);
            const __m128i starts = _mm_sub_epi8(ends, length);
            const __m128i offset = _mm_set1_epi16(static_cast<short>(base));
            store(layout.offsets + at, _mm_add_epi16(_mm_unpacklo_epi8(starts, zero), offset));
            store(layout.offsets + at + 8, _mm_add_epi16(_mm_unpackhi_epi8(starts, zero), offset));
            base += static_cast<unsigned>(_mm_extract_epi16(ends, 7)) >> 8;
        }
        layout.offsets[kChunk] = static_cast<std::uint16_t>(base);
        return base;
    }

    [[gnu::always_inline]] static void copyRun(char* out, const std::uint8_t* src) {
        store(out, load(src));
        store(out + 16, load(src + 16));
    }
};

}  // namespace

char* decodeRecordsSse2(const SlotTables& tables, RecordState& state, const std::uint8_t* bytes,
                        std::size_t count, char* out) {
    return decodeRecordsVector<Sse2>(tables, state, bytes, count, out);
}

char* decodeRecordsSse2Runs(const SlotTables& tables, RecordState& state, const std::uint8_t* bytes,
                        std::size_t count, char* out) {
    return runs::decodeRecordsRuns<Sse2Runs>(tables, state, bytes, count, out);
}

}  // namespace z80

// The AVX2 kernel, built with -mavx2 -mbmi and run only where the processor and the
// system support both. Nothing here may be inline code the linker could share with other
// callers (no library templates, no inline functions with outside linkage): such a copy,
// compiled for AVX2, might be the one every caller gets.

#include <immintrin.h>

#include "record_kernel_runs.h"
#include "record_kernel_vector.h"

namespace z80 {
namespace {

struct Avx2Runs {
    static constexpr unsigned kWidth = 32;

    // Bytes 80 to E5 are the tokens: as signed bytes, -128 to -27.
    [[gnu::always_inline]] static runs::ChunkMasks classify32(const std::uint8_t* p) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i token = _mm256_cmpgt_epi8(_mm256_set1_epi8(-26), v);
        const __m256i control = _mm256_cmpeq_epi8(
            _mm256_and_si256(v, _mm256_set1_epi8(static_cast<char>(0xE0))), _mm256_setzero_si256());
        const __m256i tab = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x0A));
        const __m256i special = _mm256_or_si256(token, _mm256_andnot_si256(tab, control));
        const __m256i zero = _mm256_cmpeq_epi8(v, _mm256_setzero_si256());
        return {static_cast<unsigned>(_mm256_movemask_epi8(special)),
                static_cast<unsigned>(_mm256_movemask_epi8(zero))};
    }

    [[gnu::always_inline]] static runs::ChunkMasks classify(const std::uint8_t* p) {
        const runs::ChunkMasks low = classify32(p);
        const runs::ChunkMasks high = classify32(p + 32);
        return {low.specials | high.specials << 32, low.zeros | high.zeros << 32};
    }

    // 0A plus the all-ones of its comparison is 09, the tab.
    [[gnu::always_inline]] static void copyPlain(char* out, const std::uint8_t* src) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
        const __m256i tabs = _mm256_add_epi8(v, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x0A)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), tabs);
    }
};


struct Avx2 {
    [[gnu::always_inline]] static __m256i load(const void* p) {
        return _mm256_loadu_si256(static_cast<const __m256i*>(p));
    }
    [[gnu::always_inline]] static __m256i bytes(int value) { return _mm256_set1_epi8(static_cast<char>(value)); }

    // Bytes 80 to E5 are the tokens: as signed bytes, -128 to -27.
    [[gnu::always_inline]] static ChunkMasks classify(const std::uint8_t* p) {
        ChunkMasks masks{0, 0, 0};
#pragma GCC unroll 2
        for (unsigned at = 0; at < kChunk; at += 32) {
            const __m256i v = load(p + at);
            const __m256i token = _mm256_cmpgt_epi8(bytes(-26), v);
            const __m256i control =
                _mm256_cmpeq_epi8(_mm256_and_si256(v, bytes(0xE0)), _mm256_setzero_si256());
            const __m256i tab = _mm256_cmpeq_epi8(v, bytes(0x0A));
            const __m256i special = _mm256_or_si256(token, _mm256_andnot_si256(tab, control));
            const __m256i zero = _mm256_cmpeq_epi8(v, _mm256_setzero_si256());
            const __m256i ends = _mm256_and_si256(_mm256_cmpeq_epi8(v, bytes(0xFF)),
                                                  _mm256_cmpeq_epi8(load(p + at - 1), bytes(0xFF)));
            masks.specials |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(special))} << at;
            masks.zeros |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(zero))} << at;
            masks.endPairs |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(ends))} << at;
        }
        return masks;
    }

    // Bit i of bits as byte i: all ones where set.
    [[gnu::always_inline]] static __m256i expandBits(std::uint32_t bits) {
        const __m256i byteOfBit = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,  //
                                                   2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
        const __m256i bitOfByte = _mm256_set1_epi64x(kBitOfByte);
        const __m256i spread =
            _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)), byteOfBit);
        return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bitOfByte), bitOfByte);
    }

    // The text length of every byte, from the length bit planes: the shuffles pick the
    // planes' byte for b / 8 (one table for b below 80, one from 80 on) and the bit for
    // b % 8 is tested in it.
    [[gnu::always_inline]] static __m256i textLengths(__m256i v, const SlotTables& tables) {
        const __m256i group = _mm256_and_si256(_mm256_srli_epi16(v, 3), bytes(0x0F));
        const __m256i bit =
            _mm256_shuffle_epi8(_mm256_set1_epi64x(kBitOfByte), _mm256_and_si256(v, bytes(7)));
        __m256i length = _mm256_setzero_si256();
#pragma GCC unroll 3
        for (int plane = 0; plane < 3; ++plane) {
            const __m256i low = _mm256_broadcastsi128_si256(
                _mm_load_si128(reinterpret_cast<const __m128i*>(tables.lengthBits[plane][0])));
            const __m256i high = _mm256_broadcastsi128_si256(
                _mm_load_si128(reinterpret_cast<const __m128i*>(tables.lengthBits[plane][1])));
            const __m256i planes = _mm256_blendv_epi8(_mm256_shuffle_epi8(low, group),
                                                      _mm256_shuffle_epi8(high, group), v);
            const __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(planes, bit), bit);
            length = _mm256_or_si256(length, _mm256_and_si256(set, bytes(1 << plane)));
        }
        return length;
    }

    // The length of "-32768 " and every other line number with its space, in 16-bit lanes.
    [[gnu::always_inline]] static __m256i numberLengths(__m256i number) {
        const __m256i sign = _mm256_srai_epi16(number, 15);
        const __m256i magnitude = _mm256_xor_si256(number, sign);  // one less when negative
        __m256i length = _mm256_sub_epi16(_mm256_set1_epi16(2), sign);
        for (const short power : kPowersOfTen) {
            const __m256i below = _mm256_add_epi16(_mm256_set1_epi16(static_cast<short>(power - 1)), sign);
            length = _mm256_sub_epi16(length, _mm256_cmpgt_epi16(magnitude, below));
        }
        return length;
    }

    // Inclusive prefix sum of 32 bytes.
    [[gnu::always_inline]] static __m256i prefixSum(__m256i x) {
        x = _mm256_add_epi8(x, _mm256_slli_si256(x, 1));
        x = _mm256_add_epi8(x, _mm256_slli_si256(x, 2));
        x = _mm256_add_epi8(x, _mm256_slli_si256(x, 4));
        x = _mm256_add_epi8(x, _mm256_slli_si256(x, 8));
        const __m256i lowLane = _mm256_permute2x128_si256(x, x, 0x08);  // [0, low lane]
        return _mm256_add_epi8(x, _mm256_shuffle_epi8(lowLane, bytes(15)));
    }

    // The lengths of the 32 bytes at p, and the slot indices when kNumbers.
    template <bool kNumbers>
    [[gnu::always_inline]] static __m256i lay32(const std::uint8_t* p, std::uint32_t lowBits,
                                                std::uint32_t highBits, const SlotTables& tables,
                                                std::uint8_t* plain, std::uint32_t* slotIndex) {
        const __m256i v = load(p);
        const __m256i tabs = _mm256_add_epi8(v, _mm256_cmpeq_epi8(v, bytes(0x0A)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(plain), tabs);
        const __m256i lows = expandBits(lowBits);
        const __m256i highs = expandBits(highBits);
        __m256i length = _mm256_andnot_si256(_mm256_or_si256(lows, highs), textLengths(v, tables));
        if constexpr (kNumbers) {
            const __m256i before = load(p - 1);
            // As 16-bit lanes, the loads at p - 1 and p hold the numbers that end at the
            // even and at the odd bytes.
            const __m256i numbers =
                _mm256_or_si256(numberLengths(before), _mm256_slli_epi16(numberLengths(v), 8));
            length = _mm256_or_si256(length, _mm256_and_si256(highs, numbers));
            // Slot indices: a number's two bytes at its high byte, 65536 + b elsewhere. The
            // 64-bit permutes undo the lane order of the unpacks.
            const __m256i index0 =
                _mm256_permute4x64_epi64(_mm256_blendv_epi8(v, before, highs), 0xD8);
            const __m256i index1 = _mm256_permute4x64_epi64(_mm256_and_si256(v, highs), 0xD8);
            const __m256i index2 =
                _mm256_permute4x64_epi64(_mm256_andnot_si256(highs, bytes(1)), 0xD8);
            const __m256i zero = _mm256_setzero_si256();
            const __m256i words[4] = {
                _mm256_permute4x64_epi64(_mm256_unpacklo_epi8(index0, index1), 0xD8),
                _mm256_permute4x64_epi64(_mm256_unpacklo_epi8(index2, zero), 0xD8),
                _mm256_permute4x64_epi64(_mm256_unpackhi_epi8(index0, index1), 0xD8),
                _mm256_permute4x64_epi64(_mm256_unpackhi_epi8(index2, zero), 0xD8)};
            auto* index = reinterpret_cast<__m256i*>(slotIndex);
            _mm256_storeu_si256(index + 0, _mm256_unpacklo_epi16(words[0], words[1]));
            _mm256_storeu_si256(index + 1, _mm256_unpackhi_epi16(words[0], words[1]));
            _mm256_storeu_si256(index + 2, _mm256_unpacklo_epi16(words[2], words[3]));
            _mm256_storeu_si256(index + 3, _mm256_unpackhi_epi16(words[2], words[3]));
        }
        return length;
    }

    // Stores the offsets of 32 bytes with these lengths, from base.
    [[gnu::always_inline]] static __m256i storeOffsets(__m256i length, __m256i base,
                                                       std::uint16_t* offsets) {
        const __m256i ends = prefixSum(length);
        const __m256i starts = _mm256_sub_epi8(ends, length);
        auto* to = reinterpret_cast<__m256i*>(offsets);
        _mm256_storeu_si256(to, _mm256_add_epi16(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(starts)), base));
        _mm256_storeu_si256(to + 1, _mm256_add_epi16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(starts, 1)), base));
        return ends;
    }

    template <bool kNumbers>
    [[gnu::always_inline]] static unsigned layout(const std::uint8_t* p, const ChunkRecords& records,
                                                  const SlotTables& tables, ChunkLayout& layout) {
        const auto lows = records.numberLows;
        const auto highs = records.numberHighs;
        const __m256i first = lay32<kNumbers>(p, static_cast<std::uint32_t>(lows),
                                              static_cast<std::uint32_t>(highs), tables,
                                              layout.plain, layout.slotIndex);
        const __m256i second = lay32<kNumbers>(p + 32, static_cast<std::uint32_t>(lows >> 32),
                                               static_cast<std::uint32_t>(highs >> 32), tables,
                                               layout.plain + 32, layout.slotIndex + 32);
        const __m256i firstEnds = storeOffsets(first, _mm256_setzero_si256(), layout.offsets);
        // The second half starts where the first ends: its last byte, as 16-bit lanes.
        const __m256i firstLength = _mm256_shuffle_epi8(
            _mm256_permute2x128_si256(firstEnds, firstEnds, 0x11), _mm256_set1_epi16(static_cast<short>(0x800F)));
        const __m256i secondEnds = storeOffsets(second, firstLength, layout.offsets + 32);
        const unsigned length = static_cast<unsigned>(_mm256_extract_epi8(firstEnds, 31)) +
                                static_cast<unsigned>(_mm256_extract_epi8(secondEnds, 31));
        layout.offsets[kChunk] = static_cast<std::uint16_t>(length);
        return length;
    }

    [[gnu::always_inline]] static void copyRun(char* out, const std::uint8_t* src) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), load(src));
    }
};

}  // namespace

char* decodeRecordsAvx2(const SlotTables& tables, RecordState& state, const std::uint8_t* bytes,
                        std::size_t count, char* out) {
    return decodeRecordsVector<Avx2>(tables, state, bytes, count, out);
}

char* decodeRecordsAvx2Runs(const SlotTables& tables, RecordState& state, const std::uint8_t* bytes,
                        std::size_t count, char* out) {
    return runs::decodeRecordsRuns<Avx2Runs>(tables, state, bytes, count, out);
}

}  // namespace z80

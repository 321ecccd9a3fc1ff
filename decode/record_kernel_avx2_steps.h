#pragma once

// The 256-bit steps of the vector loop (see record_kernel_vector.h), for the AVX2 kernel
// and for the AVX-512 one's walked chunks, where they are faster than 512-bit masks: the
// mask compares all run on one port. Internal linkage, as in record_kernel_steps.h: each
// file that includes this compiles it for its own instruction set.

#include <immintrin.h>

#include "decode/record_kernel_vector.h"

namespace z80 {
namespace {

struct Avx2Steps {
    static constexpr unsigned kWidth = 32;

    [[gnu::always_inline]] static ChunkMasks classify32(const std::uint8_t* p) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i token = _mm256_cmpgt_epi8(_mm256_set1_epi8(kTokensEndSigned), v);
        const __m256i control = _mm256_cmpeq_epi8(
            _mm256_and_si256(v, _mm256_set1_epi8(static_cast<char>(0xE0))), _mm256_setzero_si256());
        const __m256i tab = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x0A));
        const __m256i special = _mm256_or_si256(token, _mm256_andnot_si256(tab, control));
        const __m256i zero = _mm256_cmpeq_epi8(v, _mm256_setzero_si256());
        return {static_cast<unsigned>(_mm256_movemask_epi8(special)),
                static_cast<unsigned>(_mm256_movemask_epi8(zero))};
    }

    [[gnu::always_inline]] static ChunkMasks classify(const std::uint8_t* p) {
        const ChunkMasks low = classify32(p);
        const ChunkMasks high = classify32(p + 32);
        return {low.specials | high.specials << 32, low.zeros | high.zeros << 32};
    }

    // 0A plus the all-ones of its comparison is 09, the tab.
    [[gnu::always_inline]] static void copyPlain(char* out, const std::uint8_t* src) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
        const __m256i tabs = _mm256_add_epi8(v, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x0A)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), tabs);
    }
};

}  // namespace
}  // namespace z80

// The SSE2 kernel: every x86-64 processor has SSE2.

#include <emmintrin.h>

#include "decode/record_kernel_vector.h"

namespace z80 {
namespace {

struct Sse2 {
    static constexpr unsigned kWidth = 16;

    [[gnu::always_inline]] static ChunkMasks classify16(const std::uint8_t* p) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // SSE2 has only a signed greater-than for bytes, so the limit goes first: 80 is -128 and
        // passes, while 41 is 65 and does not.
        const __m128i token = _mm_cmpgt_epi8(_mm_set1_epi8(kTokensEndSigned), v);
        // The top three bits are clear only in 00 to 1F: 1F & E0 is 0, but 20 & E0 is 20.
        const __m128i control = _mm_cmpeq_epi8(
            _mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xE0))), _mm_setzero_si128());
        const __m128i tab = _mm_cmpeq_epi8(v, _mm_set1_epi8(0x0A));
        // The andnot inverts its first operand, so tab must come first; 0A drops out and 00 stays
        // special.
        const __m128i special = _mm_or_si128(token, _mm_andnot_si128(tab, control));
        const __m128i zero = _mm_cmpeq_epi8(v, _mm_setzero_si128());
        // Bit i stands for p[i] and bits 16 up are zero, so classifyBy16 can shift and merge the
        // parts without overlap.
        return {static_cast<unsigned>(_mm_movemask_epi8(special)),
                static_cast<unsigned>(_mm_movemask_epi8(zero))};
    }

    [[gnu::always_inline]] static ChunkMasks classify(const std::uint8_t* p) {
        return classifyBy16<Sse2>(p);
    }

    // 0A plus the all-ones of its comparison is 09, the tab.
    [[gnu::always_inline]] static void copyPlain(char* out, const std::uint8_t* src) {
        // Runs start at any byte, hence the unaligned load and store.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i tabs = _mm_add_epi8(v, _mm_cmpeq_epi8(v, _mm_set1_epi8(0x0A)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), tabs);
    }
};

}  // namespace

char* decodeRecordsSse2(const PackedTextTables& tables, RecordState& state,
                        const std::uint8_t* bytes, std::size_t count, char* out) {
    return decodeRecordsVector<Sse2>(tables, state, bytes, count, out);
}

}  // namespace z80

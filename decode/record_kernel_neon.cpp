// The NEON kernel: every AArch64 processor has NEON, so it needs no run-time check.

#include <arm_neon.h>

#include "decode/record_kernel_vector.h"

namespace z80 {
namespace {

struct Neon {
    static constexpr unsigned kWidth = 16;

    // NEON has no byte mask move: each comparison (all-ones or zero per byte) keeps one
    // bit weight per byte, and pairwise adds fold the 64 bytes of four comparisons into
    // 64 bits. The last fold adds specials and zeros side by side, one in each half.
    [[gnu::always_inline]] static uint8x16_t weighFour(const uint8x16_t (&m)[4]) {
        const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        const uint8x16_t low = vpaddq_u8(vandq_u8(m[0], weights), vandq_u8(m[1], weights));
        const uint8x16_t high = vpaddq_u8(vandq_u8(m[2], weights), vandq_u8(m[3], weights));
        return vpaddq_u8(low, high);
    }

    [[gnu::always_inline]] static ChunkMasks classify(const std::uint8_t* p) {
        uint8x16_t special[4];
        uint8x16_t zero[4];
        for (unsigned i = 0; i < 4; ++i) {
            const uint8x16_t v = vld1q_u8(p + 16 * i);
            const uint8x16_t token = vcltq_s8(vreinterpretq_s8_u8(v), vdupq_n_s8(kTokensEndSigned));
            const uint8x16_t control = vcltq_u8(v, vdupq_n_u8(0x20));
            const uint8x16_t tab = vceqq_u8(v, vdupq_n_u8(0x0A));
            special[i] = vorrq_u8(token, vbicq_u8(control, tab));
            zero[i] = vceqzq_u8(v);
        }
        const uint64x2_t masks =
            vreinterpretq_u64_u8(vpaddq_u8(weighFour(special), weighFour(zero)));
        return {vgetq_lane_u64(masks, 0), vgetq_lane_u64(masks, 1)};
    }

    // 0A plus the all-ones of its comparison is 09, the tab.
    [[gnu::always_inline]] static void copyPlain(char* out, const std::uint8_t* src) {
        const uint8x16_t v = vld1q_u8(src);
        vst1q_u8(reinterpret_cast<std::uint8_t*>(out), vaddq_u8(v, vceqq_u8(v, vdupq_n_u8(0x0A))));
    }
};

}  // namespace

char* decodeRecordsNeon(const PackedTextTables& tables, RecordState& state,
                        const std::uint8_t* bytes, std::size_t count, char* out) {
    return decodeRecordsVector<Neon>(tables, state, bytes, count, out);
}

}  // namespace z80

// The WebAssembly SIMD128 kernel, built only into the WebAssembly module made for SIMD128
// (a module holding these instructions does not load where they are missing).

#include <wasm_simd128.h>

#include "decode/record_kernel_vector.h"

namespace z80 {
namespace {

struct Simd128 {
    static constexpr unsigned kWidth = 16;

    [[gnu::always_inline]] static ChunkMasks classify16(const std::uint8_t* p) {
        const v128_t v = wasm_v128_load(p);
        const v128_t token = wasm_i8x16_lt(v, wasm_i8x16_splat(kTokensEndSigned));
        const v128_t control =
            wasm_i8x16_eq(wasm_v128_and(v, wasm_i8x16_splat(static_cast<std::int8_t>(0xE0))),
                          wasm_i8x16_splat(0));
        const v128_t tab = wasm_i8x16_eq(v, wasm_i8x16_splat(0x0A));
        const v128_t special = wasm_v128_or(token, wasm_v128_andnot(control, tab));
        const v128_t zero = wasm_i8x16_eq(v, wasm_i8x16_splat(0));
        return {wasm_i8x16_bitmask(special), wasm_i8x16_bitmask(zero)};
    }

    [[gnu::always_inline]] static ChunkMasks classify(const std::uint8_t* p) {
        return classifyBy16<Simd128>(p);
    }

    // 0A plus the all-ones of its comparison is 09, the tab.
    [[gnu::always_inline]] static void copyPlain(char* out, const std::uint8_t* src) {
        const v128_t v = wasm_v128_load(src);
        wasm_v128_store(out, wasm_i8x16_add(v, wasm_i8x16_eq(v, wasm_i8x16_splat(0x0A))));
    }
};

}  // namespace

char* decodeRecordsSimd128(const PackedTextTables& tables, RecordState& state,
                           const std::uint8_t* bytes, std::size_t count, char* out) {
    return decodeRecordsVector<Simd128>(tables, state, bytes, count, out);
}

}  // namespace z80

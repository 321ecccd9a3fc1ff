// The AVX2 kernel, built with -mavx2 -mbmi and run only where the processor and the
// system support both. Nothing here may be inline code the linker could share with other
// callers (no library templates, no inline functions with outside linkage): such a copy,
// compiled for AVX2, might be the one every caller gets.

#include "decode/record_kernel_avx2_steps.h"

namespace z80 {

char* decodeRecordsAvx2(const PackedTextTables& tables, RecordState& state,
                        const std::uint8_t* bytes, std::size_t count, char* out) {
    return decodeRecordsVector<Avx2Steps>(tables, state, bytes, count, out);
}

}  // namespace z80

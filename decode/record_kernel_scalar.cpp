// The plain record loop: the reference every vector kernel is tested against.

#include <cstdint>

#include "decode/record_kernel.h"
#include "decode/record_kernel_steps.h"

namespace z80 {

char* decodeRecordsScalar(const PackedTextTables& tables, RecordState& state,
                          const std::uint8_t* bytes, std::size_t count, char* out) {
    const std::uint8_t* p = bytes;
    const std::uint8_t* const end = bytes + count;
    // A local, not the member: stores through out may alias anything, and the compiler
    // would reload it after each one.
    const PackedText* const tokens = tables.tokens;
    while (p < end) {
        if (state.where == RecordPlace::Body) {
            // The hot loop: bodies are most of the file.
            std::uint8_t b = 1;
            while (p < end && (b = *p++) != 0) out = putPacked(out, tokens[b]);
            if (b != 0) break;
            out = endLine(out);
            state.where = RecordPlace::NumberLow;
        } else if (state.where == RecordPlace::NumberLow) {
            state.low = *p++;
            state.where = RecordPlace::NumberHigh;
        } else {
            const auto number = static_cast<std::uint16_t>(state.low | *p++ << 8);
            if (number == 0xFFFF) {  // the end marker, -1
                state.where = RecordPlace::Ended;
                break;
            }
            out = startLine(tables, state, out, number);
        }
    }
    return out;
}

// The end of the file acts as a zero byte inside a record, so a record cut short still
// ends its line; a lone byte left for a line number is that number with a high byte 0.
char* finishRecords(const PackedTextTables& tables, RecordState& state, char* out) {
    if (state.where == RecordPlace::NumberHigh) out = startLine(tables, state, out, state.low);
    if (state.where == RecordPlace::Body) out = endLine(out);
    return out;
}

}  // namespace z80

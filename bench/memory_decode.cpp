/*
 * Drives one decoding kernel over a buffer in source blocks, passing the same RecordState through
 * every call so that a record cut by a block boundary goes on in the next.
 */
#include "bench/memory_decode.h"

#include <algorithm>

#include "decode/packed_text.h"

namespace z80::bench {

std::size_t decodeFromMemory(const RecordKernel& kernel, const std::uint8_t* bytes,
                             std::size_t size, bool includeLineNumbers, char* output,
                             std::size_t outputSize) {
    const PackedTextTables& tables = buildPackedTextTables();
    RecordState state;
    state.includeLineNumbers = includeLineNumbers;
    char* out = output;
    for (std::size_t at = 0; at < size && state.where != RecordPlace::Ended;
         at += kSourceBlockSize) {
        const std::size_t count = std::min(kSourceBlockSize, size - at);
        // Checked before the call because the kernel is given no end pointer; a rewound buffer
        // must hold kernelRoomFor(count).
        if (static_cast<std::size_t>(output + outputSize - out) < kernelRoomFor(count))
            out = output;
        out = kernel.decodeRecords(tables, state, bytes + at, count, out);
    }
    finishRecords(tables, state, out);
    return state.lineCount;
}

}  // namespace z80::bench

#include "bench/memory_decode.h"

#include <algorithm>

#include "decode/slot_tables.h"

namespace z80::bench {

std::size_t decodeFromMemory(RecordKernel kernel, const std::uint8_t* bytes, std::size_t size,
                             bool includeLineNumbers, char* output, std::size_t outputSize) {
    constexpr std::size_t kBlockSize = 4096;
    const SlotTables& tables = buildSlotTables();
    RecordState state;
    state.includeLineNumbers = includeLineNumbers;
    char* out = output;
    for (std::size_t at = 0; at < size && state.where != RecordPlace::Ended; at += kBlockSize) {
        const std::size_t count = std::min(kBlockSize, size - at);
        if (static_cast<std::size_t>(output + outputSize - out) < kernelRoomFor(count))
            out = output;
        out = kernel(tables, state, bytes + at, count, out);
    }
    finishRecords(tables, state, out);
    return state.lineCount;
}

}  // namespace z80::bench

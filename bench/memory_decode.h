#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/kernel_table.h"

namespace z80::bench {

// Decodes size bytes from memory with one kernel in source blocks into a reused output
// buffer of outputSize bytes, starting it again whenever the next block might not fit
// (where a sink would take the text); returns the lines decoded. The kernel's speed alone,
// the same measure natively and in WebAssembly.
std::size_t decodeFromMemory(const RecordKernel& kernel, const std::uint8_t* bytes,
                             std::size_t size, bool includeLineNumbers, char* output,
                             std::size_t outputSize);

}  // namespace z80::bench

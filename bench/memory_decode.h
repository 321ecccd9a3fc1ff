#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/record_kernel.h"

namespace z80::bench {

// Decodes size bytes from memory with one kernel in 4096-byte blocks into a reused output
// buffer of outputSize bytes, starting it again whenever the next block might not fit
// (where a sink would take the text); returns the lines decoded. The kernel's speed alone,
// the same measure natively and in WebAssembly.
std::size_t decodeFromMemory(RecordKernel kernel, const std::uint8_t* bytes, std::size_t size,
                             bool includeLineNumbers, char* output, std::size_t outputSize);

}  // namespace z80::bench

#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "decode/record_kernel.h"

// What the benchmarks measure alike: the memory copy that every speed is also given as a
// share of, so that figures from different machines compare, and the peak memory.

namespace z80::bench {

// Copies size bytes from `from` into the reused buffer `to` of toSize bytes (a multiple of
// the block), in the decoder's source blocks: what decoding them would cost if every byte
// stood for itself.
inline void copyInSourceBlocks(const void* from, std::size_t size, char* to, std::size_t toSize) {
    for (std::size_t at = 0; at < size; at += kSourceBlockSize)
        std::memcpy(to + at % toSize, static_cast<const char*>(from) + at, kSourceBlockSize);
    asm volatile("" : : "r"(to) : "memory");  // the copies are used, as far as the compiler knows
}

// The process's peak resident memory so far (Linux's VmHWM), in KiB; -1 where the system
// does not say.
inline long peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

}  // namespace z80::bench

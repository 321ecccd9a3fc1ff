#pragma once

// The record-decoding loop over one input block, in one plain version and in vector
// versions for x86-64 and WebAssembly, with the choice between them made once per process.
//
// Every kernel gives byte-for-byte the same text and leaves the same state. This header
// is included by the AVX2 kernel's file, so it holds no inline library code.

#include <cstddef>
#include <cstdint>

#include "decode/slot_tables.h"

namespace z80 {

// Where decoding stands between two blocks: a record may run across any number of them.
enum class RecordPlace : std::uint8_t { NumberLow, NumberHigh, Body, Ended };

struct RecordState {
    RecordPlace where = RecordPlace::NumberLow;
    std::uint8_t low = 0;  // the line number's low byte, while at NumberHigh
    bool includeLineNumbers = false;
    std::size_t lineCount = 0;  // records begun so far
};

// Output room a kernel needs for a block of count bytes: every input byte yields at most
// 8 output bytes, a line number ("-32768 ") may complete on the block's first byte, and
// stores may reach up to 32 bytes past the end of the text written.
constexpr std::size_t kKernelSlack = 64;
constexpr std::size_t kernelRoomFor(std::size_t count) {
    return count * 8 + kKernelSlack;
}

// Decodes bytes[0, count) from state into out, which has kernelRoomFor(count) bytes of
// room, and returns the end of the text written. Reads no byte outside the block. Stops
// at the end marker (state.where becomes Ended); never called once it has.
using RecordKernel = char* (*)(const SlotTables& tables, RecordState& state,
                               const std::uint8_t* bytes, std::size_t count, char* out);

// The reference: the plain loop, which every other kernel must match.
char* decodeRecordsScalar(const SlotTables& tables, RecordState& state, const std::uint8_t* bytes,
                          std::size_t count, char* out);

// The vector kernels, built on x86-64 only (see record_kernel_vector.h).
char* decodeRecordsSse2(const SlotTables& tables, RecordState& state, const std::uint8_t* bytes,
                        std::size_t count, char* out);
char* decodeRecordsAvx2(const SlotTables& tables, RecordState& state, const std::uint8_t* bytes,
                        std::size_t count, char* out);
// The WebAssembly SIMD128 kernel, built into the module made for SIMD128 only.
char* decodeRecordsSimd128(const SlotTables& tables, RecordState& state, const std::uint8_t* bytes,
                           std::size_t count, char* out);

// The end of the file, where the last block left off; writes at most 16 bytes.
char* finishRecords(const SlotTables& tables, RecordState& state, char* out);

enum class KernelPath { Scalar, Sse2, Avx2, Simd128 };
constexpr KernelPath kAllKernelPaths[] = {KernelPath::Scalar, KernelPath::Sse2, KernelPath::Avx2,
                                          KernelPath::Simd128};

const char* kernelPathName(KernelPath path);

// Whether this build holds the path and this processor and system can run it.
bool kernelPathSupported(KernelPath path);

// The kernel of a supported path.
RecordKernel recordKernelFor(KernelPath path);

// The path decoding uses: the fastest supported one, unless forceKernelPath chose another.
KernelPath activeKernelPath();
RecordKernel activeRecordKernel();

// Makes every later decode in the process use path (for tests, the fuzzer and the
// benchmark); false, and nothing changed, when the path is not supported here.
bool forceKernelPath(KernelPath path);

}  // namespace z80

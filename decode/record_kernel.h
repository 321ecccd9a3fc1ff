#pragma once

// The record-decoding loop over one input block, in one plain version and in vector
// versions for x86-64, AArch64 and WebAssembly. decode/kernel_table.h lists those built
// into this binary.
//
// Every kernel gives byte-for-byte the same text and leaves the same state. This header
// is included by the AVX2 kernel's file, so it holds no inline library code.

#include <cstddef>
#include <cstdint>

#include "decode/packed_text.h"

namespace z80 {

// Where decoding stands between two blocks: a record may run across any number of them.
enum class RecordPlace : std::uint8_t { NumberLow, NumberHigh, Body, Ended };

struct RecordState {
    RecordPlace where = RecordPlace::NumberLow;
    std::uint8_t low = 0;  // the line number's low byte, while at NumberHigh
    bool includeLineNumbers = false;
    std::size_t lineCount = 0;  // records begun so far
};

// The source is read and decoded in blocks of this size; a kernel takes at most this
// much at a time, so that its output room stays small.
constexpr std::size_t kSourceBlockSize = 4096;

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
using DecodeRecordsFunction = char* (*)(const PackedTextTables& tables, RecordState& state,
                                        const std::uint8_t* bytes, std::size_t count, char* out);

// The reference: the plain loop, which every other kernel must match.
char* decodeRecordsScalar(const PackedTextTables& tables, RecordState& state,
                          const std::uint8_t* bytes, std::size_t count, char* out);

// The vector kernels, each built only where its instruction set can be (see
// record_kernel_vector.h): SSE2, AVX2 and AVX-512 on x86-64, NEON on AArch64, SIMD128 into the
// WebAssembly module made for it.
char* decodeRecordsSse2(const PackedTextTables& tables, RecordState& state,
                        const std::uint8_t* bytes, std::size_t count, char* out);
char* decodeRecordsAvx2(const PackedTextTables& tables, RecordState& state,
                        const std::uint8_t* bytes, std::size_t count, char* out);
char* decodeRecordsAvx512(const PackedTextTables& tables, RecordState& state,
                          const std::uint8_t* bytes, std::size_t count, char* out);
char* decodeRecordsNeon(const PackedTextTables& tables, RecordState& state,
                        const std::uint8_t* bytes, std::size_t count, char* out);
char* decodeRecordsSimd128(const PackedTextTables& tables, RecordState& state,
                           const std::uint8_t* bytes, std::size_t count, char* out);

// The end of the file, where the last block left off; writes at most 16 bytes.
char* finishRecords(const PackedTextTables& tables, RecordState& state, char* out);

}  // namespace z80

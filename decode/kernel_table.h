#pragma once

// The record kernels built into this binary, as one table: each row names a kernel, says
// what the processor must have for it and holds its entry point. Decoding is handed a row
// (by default the best one this processor runs), so the choice is made once by whoever
// decodes, never kept as process state: tests, the fuzzer and the benchmarks walk the
// table and pass each row in turn.

#include <span>

#include "decode/record_kernel.h"

namespace z80 {

struct RecordKernel {
    const char* name;    // "AVX2"; a single word, so it also names test cases
    const char* needs;   // what the processor must have, for people to read
    bool (*runsHere)();  // whether this processor and system have it
    DecodeRecordsFunction decodeRecords;
};

// For the kernels that need nothing beyond what the build targets.
bool runsEverywhere();

// The plain loop: the reference, built everywhere and the table's last row.
inline constexpr RecordKernel kScalarKernel{"scalar", "nothing", runsEverywhere,
                                            decodeRecordsScalar};

// Every kernel built here, best first, kScalarKernel last.
std::span<const RecordKernel> builtKernels();

// The first row of builtKernels() that runs here, asked of the processor once.
const RecordKernel& bestKernel();

}  // namespace z80

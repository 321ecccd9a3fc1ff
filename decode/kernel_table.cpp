#include "decode/kernel_table.h"

#include <algorithm>
#include <iterator>

namespace z80 {
namespace {

#if Z80_X86_KERNELS
// Asked of the processor once: the answer holds for the life of the process. The AVX2
// test of the compiler's runtime also checks, with xgetbv, that the system saves the
// 256-bit registers on a task switch.
bool avx2Usable() {
    static const bool usable = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
    return usable;
}
#endif

// Which rows exist is the build's choice (decode/CMakeLists.txt): a kernel is in the
// table exactly when its file is compiled in.
constexpr RecordKernel kBuiltKernels[] = {
#if Z80_X86_KERNELS
    {"AVX2", "x86-64 with AVX2 and BMI1", avx2Usable, decodeRecordsAvx2},
    {"SSE2", "x86-64 (SSE2 is part of it)", runsEverywhere, decodeRecordsSse2},
#endif
#if Z80_NEON_KERNEL
    {"NEON", "AArch64 (NEON is part of it)", runsEverywhere, decodeRecordsNeon},
#endif
#if Z80_SIMD128_KERNEL
    // A module built with it loads only where the engine has SIMD128.
    {"SIMD128", "WebAssembly SIMD128", runsEverywhere, decodeRecordsSimd128},
#endif
    kScalarKernel,
};

}  // namespace

bool runsEverywhere() {
    return true;
}

std::span<const RecordKernel> builtKernels() {
    return kBuiltKernels;
}

const RecordKernel& bestKernel() {
    static const RecordKernel& best =
        *std::find_if(std::begin(kBuiltKernels), std::end(kBuiltKernels),
                      [](const RecordKernel& kernel) { return kernel.runsHere(); });
    return best;
}

}  // namespace z80

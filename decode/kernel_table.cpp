#include "decode/kernel_table.h"

#include <algorithm>
#include <iterator>

#if Z80_X86_KERNELS
#include <cpuid.h>
#endif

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

// Whether the system saves the opmask registers and all 512 bits of the 32 ZMM registers
// on a task switch (XCR0 bits 5 to 7, beside SSE's and AVX's 1 and 2): the processor may
// have AVX-512 and the system not.
bool zmmStateSaved() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0) return false;
    unsigned low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    constexpr unsigned kSseAvxAndZmm = 0xE6;
    return (low & kSseAvxAndZmm) == kSseAvxAndZmm;
}

// The AVX-512 kernel hands some blocks to the AVX2 one.
bool avx512Usable() {
    static const bool usable =
        avx2Usable() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
        __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt") &&
        __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") && zmmStateSaved();
    return usable;
}
#endif

// Which rows exist is the build's choice (decode/CMakeLists.txt): a kernel is in the
// table exactly when its file is compiled in.
constexpr RecordKernel kBuiltKernels[] = {
#if Z80_X86_KERNELS
    {"AVX512", "x86-64 with AVX-512 F, BW, VL, VBMI and VBMI2, saved by the system", avx512Usable,
     decodeRecordsAvx512},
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

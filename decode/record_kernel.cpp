#include "decode/record_kernel.h"

#include <atomic>

namespace z80 {
namespace {

// Asked of the processor once: the answer holds for the life of the process. The AVX2
// test of the compiler's runtime also checks, with xgetbv, that the system saves the
// 256-bit registers on a task switch.
bool avx2Usable() {
#if Z80_X86_KERNELS
    static const bool usable = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
    return usable;
#else
    return false;
#endif
}

KernelPath bestKernelPath() {
    if (Z80_SIMD128_KERNEL) return KernelPath::Simd128;
    if (avx2Usable()) return KernelPath::Avx2;
    if (kernelPathSupported(KernelPath::Sse2)) return KernelPath::Sse2;
    return KernelPath::Scalar;
}

std::atomic<KernelPath>& chosenPath() {
    static std::atomic<KernelPath> path{bestKernelPath()};
    return path;
}

}  // namespace

const char* kernelPathName(KernelPath path) {
    switch (path) {
        case KernelPath::Scalar:
            return "scalar";
        case KernelPath::Sse2:
            return "SSE2";
        case KernelPath::Avx2:
            return "AVX2";
        case KernelPath::Simd128:
            return "SIMD128";
    }
    return "?";
}

bool kernelPathSupported(KernelPath path) {
    switch (path) {
        case KernelPath::Scalar:
            return true;
        case KernelPath::Sse2:
            return Z80_X86_KERNELS != 0;  // part of x86-64 itself
        case KernelPath::Avx2:
            return avx2Usable();
        case KernelPath::Simd128:
            // A module built with it loads only where the engine has SIMD128.
            return Z80_SIMD128_KERNEL != 0;
    }
    return false;
}

RecordKernel recordKernelFor(KernelPath path) {
#if Z80_X86_KERNELS
    if (path == KernelPath::Avx2) return decodeRecordsAvx2;
    if (path == KernelPath::Sse2) return decodeRecordsSse2;
#endif
#if Z80_SIMD128_KERNEL
    if (path == KernelPath::Simd128) return decodeRecordsSimd128;
#endif
    (void)path;
    return decodeRecordsScalar;
}

KernelPath activeKernelPath() {
    return chosenPath().load(std::memory_order_relaxed);
}

RecordKernel activeRecordKernel() {
    return recordKernelFor(activeKernelPath());
}

bool forceKernelPath(KernelPath path) {
    if (!kernelPathSupported(path)) return false;
    chosenPath().store(path, std::memory_order_relaxed);
    return true;
}

}  // namespace z80

#include "platform/cpu/cpu_features.h"

#include <cstdlib>
#include <cstring>

namespace {

SimdLevel Probe() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return SimdLevel::Avx2;
    if (__builtin_cpu_supports("sse2")) return SimdLevel::Sse2;
#elif defined(__wasm_simd128__) && defined(__SSE2__)
    // WebAssembly built with 128-bit SIMD: the SSE2 paths run on it (the
    // compiler maps their intrinsics), and a browser that lacks it does not
    // load the module at all.
    return SimdLevel::Sse2;
#endif
    return SimdLevel::Plain;
}

}  // namespace

SimdLevel ProcessorSimd() {
    static const SimdLevel level = Probe();
    return level;
}

SimdLevel KernelSimdFor(SimdLevel processor, const char* plainKernels) {
    const bool plain = plainKernels && *plainKernels && std::strcmp(plainKernels, "0") != 0;
    return plain ? SimdLevel::Plain : processor;
}

SimdLevel KernelSimd() {
    static const SimdLevel level =
        KernelSimdFor(ProcessorSimd(), std::getenv(kPlainKernelsVariable));
    return level;
}

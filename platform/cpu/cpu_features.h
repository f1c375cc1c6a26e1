// The processor's vector instruction sets, probed once, and the level the
// packed-pixel and audio kernels use. Every kernel dispatches the same way:
//
//     switch (KernelSimd()) {
//         case SimdLevel::Avx2: ...
//         case SimdLevel::Sse2: ...
//         case SimdLevel::Plain: ...
//     }
//
// Setting CW_PLAIN_KERNELS (to anything but "" or "0") makes every kernel
// take its plain path, the one the vector paths are tested against.
#pragma once

enum class SimdLevel : int { Plain = 0, Sse2 = 1, Avx2 = 2 };

inline constexpr const char* kPlainKernelsVariable = "CW_PLAIN_KERNELS";

// The best level this processor runs.
SimdLevel ProcessorSimd();
// The level the kernels use: the processor's, unless CW_PLAIN_KERNELS asks
// for the plain paths. Read once.
SimdLevel KernelSimd();
// The rule KernelSimd follows, given the variable's value (null when unset).
SimdLevel KernelSimdFor(SimdLevel processor, const char* plainKernels);

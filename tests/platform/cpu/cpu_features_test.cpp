/*
 * Checks how the SIMD level for the pixel kernels is chosen. The environment variable forces the
 * plain paths whenever it is set, unless its value is empty or exactly "0", so "00" still forces
 * them. Without a forcing value, the level the processor offers is kept. The second test checks
 * that KernelSimd gives the same result as KernelSimdFor when it is fed the processor's level and
 * the variable as it really stands.
 */
#include "platform/cpu/cpu_features.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(CpuFeatures, TheVariableForcesThePlainPathsUnlessEmptyOrZero) {
    struct Case {
        const char* value;
        SimdLevel expected;
    };
    const Case cases[] = {{nullptr, SimdLevel::Avx2}, {"", SimdLevel::Avx2},
                          {"0", SimdLevel::Avx2},     {"1", SimdLevel::Plain},
                          {"yes", SimdLevel::Plain},  {"00", SimdLevel::Plain}};
    for (const Case& c : cases)
        EXPECT_EQ(KernelSimdFor(SimdLevel::Avx2, c.value), c.expected)
            << (c.value ? c.value : "(unset)");
    EXPECT_EQ(KernelSimdFor(SimdLevel::Sse2, nullptr), SimdLevel::Sse2);
    // A level that is already Plain stays Plain whatever the variable holds.
    EXPECT_EQ(KernelSimdFor(SimdLevel::Plain, "0"), SimdLevel::Plain);
}

TEST(CpuFeatures, KernelsFollowTheProcessorOrTheVariable) {
    const char* plain = std::getenv(kPlainKernelsVariable);
    EXPECT_EQ(KernelSimd(), KernelSimdFor(ProcessorSimd(), plain));
#if defined(__x86_64__)
    EXPECT_GE(ProcessorSimd(), SimdLevel::Sse2);  // every x86-64 processor has SSE2
#endif
    // This repeats the rule from the first test for the real environment: set, not empty and not
    // exactly "0" means Plain.
    if (plain && *plain && std::string(plain) != "0") {
        EXPECT_EQ(KernelSimd(), SimdLevel::Plain);
    }
}

}  // namespace

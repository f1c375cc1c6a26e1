// SSE2 paths where the processor has them (always on x86-64), the plain
// paths elsewhere. The plain versions stay built everywhere as test oracles.
#pragma once

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#define AUDIODEC_SSE2 1
#include <emmintrin.h>
#else
#define AUDIODEC_SSE2 0
#endif

// SSE2 paths where the build targets them (always on x86-64), taken unless
// the kernels' level is plain (platform/cpu); the plain paths elsewhere. The
// plain versions stay built everywhere as test oracles.
#pragma once

#include "platform/cpu/cpu_features.h"

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#define AUDIODEC_SSE2 1
#include <emmintrin.h>
#else
#define AUDIODEC_SSE2 0
#endif

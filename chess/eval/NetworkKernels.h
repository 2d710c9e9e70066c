// The two inner loops of the network, one implementation per SIMD width: the
// portable one is the reference and every other gives the same numbers.
// Arithmetic on the accumulators wraps at 16 bits in every implementation
// (a network within its clipping bounds never gets there).
#pragma once

#include <cstdint>

#include "NetworkFile.h"

// Up to this many rows added and taken away in one update.
constexpr int kMaxAccumulatorRows = 32;

struct NetworkKernels {
  const char* name;
  // to = from + every row in `added` - every row in `removed` (kNetworkHidden lanes each).
  void (*update)(const int16_t* from, int16_t* to, const int16_t* const* added, int addedCount,
                 const int16_t* const* removed, int removedCount);
  // sum over j of (int16)(v[j] * weights[j]) * v[j], with v = clamp(accumulator, 0, QA).
  int32_t (*outputSum)(const int16_t* accumulator, const int16_t* weights);
};

extern const NetworkKernels kPortableKernels;
#if defined(__x86_64__)
// Usable when the processor has AVX2, which is known only at run time.
extern const NetworkKernels kAvx2Kernels;
bool ProcessorHasAvx2();
#endif
#if defined(__aarch64__)
// Every aarch64 processor has NEON.
extern const NetworkKernels kNeonKernels;
#endif

// The widest kernels this build and this processor run.
const NetworkKernels* WidestNetworkKernels();

// The kernels in use: WidestNetworkKernels, chosen at start-up.
extern const NetworkKernels* gNetworkKernels;

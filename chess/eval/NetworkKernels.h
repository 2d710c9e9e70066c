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
  // to = from + every row in `added` - every row in `removed` (`hidden` lanes each, a multiple of 64).
  void (*update)(const int16_t* from, int16_t* to, const int16_t* const* added, int addedCount,
                 const int16_t* const* removed, int removedCount, int hidden);
  // sum over j < hidden of (int16)(v[j] * weights[j]) * v[j], with v = clamp(accumulator, 0, QA): exact at
  // every width (a 1024-lane sum can pass 2^31; no lane of a partial sum can).
  int64_t (*outputSum)(const int16_t* accumulator, const int16_t* weights, int hidden);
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

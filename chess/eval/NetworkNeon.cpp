// The NEON kernels: 8 lanes of 16 bits per register. Every aarch64 processor
// has NEON, so on that target they are chosen when the program is built.
#include "NetworkKernels.h"

#if defined(__aarch64__)
#include <arm_neon.h>

namespace {

constexpr int kLanes = 8;
constexpr int kChunks = kNetworkHidden / kLanes;

// The counts of a move fixed at compile time, as in the AVX2 kernels.
template <int Added, int Removed>
inline void NeonUpdateFixed(const int16_t* from, int16_t* to, const int16_t* const* added,
                            const int16_t* const* removed) {
  for (int c = 0; c < kChunks; ++c) {
    int16x8_t value = vld1q_s16(from + c * kLanes);
    for (int r = 0; r < Added; ++r) value = vaddq_s16(value, vld1q_s16(added[r] + c * kLanes));
    for (int r = 0; r < Removed; ++r) value = vsubq_s16(value, vld1q_s16(removed[r] + c * kLanes));
    vst1q_s16(to + c * kLanes, value);
  }
}

void NeonUpdate(const int16_t* from, int16_t* to, const int16_t* const* added, int addedCount,
                const int16_t* const* removed, int removedCount) {
  if (addedCount == 1 && removedCount == 1) return NeonUpdateFixed<1, 1>(from, to, added, removed);
  if (addedCount == 1 && removedCount == 2) return NeonUpdateFixed<1, 2>(from, to, added, removed);
  if (addedCount == 2 && removedCount == 2) return NeonUpdateFixed<2, 2>(from, to, added, removed);
  for (int c = 0; c < kChunks; ++c) {
    int16x8_t value = vld1q_s16(from + c * kLanes);
    for (int r = 0; r < addedCount; ++r) value = vaddq_s16(value, vld1q_s16(added[r] + c * kLanes));
    for (int r = 0; r < removedCount; ++r) value = vsubq_s16(value, vld1q_s16(removed[r] + c * kLanes));
    vst1q_s16(to + c * kLanes, value);
  }
}

int32_t NeonOutputSum(const int16_t* accumulator, const int16_t* weights) {
  const int16x8_t zero = vdupq_n_s16(0);
  const int16x8_t ceiling = vdupq_n_s16(kNetworkQA);
  int32x4_t sum = vdupq_n_s32(0);
  for (int c = 0; c < kChunks; ++c) {
    int16x8_t v = vld1q_s16(accumulator + c * kLanes);
    v = vminq_s16(vmaxq_s16(v, zero), ceiling);
    // The low 16 bits of v * w, then (v * w) * v widened to 32 bits and summed.
    const int16x8_t product = vmulq_s16(v, vld1q_s16(weights + c * kLanes));
    sum = vmlal_s16(sum, vget_low_s16(product), vget_low_s16(v));
    sum = vmlal_high_s16(sum, product, v);
  }
  return vaddvq_s32(sum);
}

}  // namespace

const NetworkKernels kNeonKernels = {"neon", NeonUpdate, NeonOutputSum};

#endif

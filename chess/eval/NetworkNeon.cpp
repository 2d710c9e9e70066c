// The NEON kernels: 8 lanes of 16 bits per register. Every aarch64 processor
// has NEON, so on that target they are chosen when the program is built.
#include "NetworkKernels.h"

#if defined(__aarch64__)
#include <arm_neon.h>

namespace {

constexpr int kLanes = 8;

// The counts of a move fixed at compile time, as in the AVX2 kernels.
template <int Added, int Removed>
inline void NeonUpdateFixed(const int16_t* from, int16_t* to, const int16_t* const* added,
                            const int16_t* const* removed, int chunks) {
  for (int c = 0; c < chunks; ++c) {
    int16x8_t value = vld1q_s16(from + c * kLanes);
    for (int r = 0; r < Added; ++r) value = vaddq_s16(value, vld1q_s16(added[r] + c * kLanes));
    for (int r = 0; r < Removed; ++r) value = vsubq_s16(value, vld1q_s16(removed[r] + c * kLanes));
    vst1q_s16(to + c * kLanes, value);
  }
}

__attribute__((always_inline)) inline void NeonUpdateChunks(const int16_t* from, int16_t* to,
                                                            const int16_t* const* added, int addedCount,
                                                            const int16_t* const* removed, int removedCount,
                                                            int chunks) {
  if (addedCount == 1 && removedCount == 1) return NeonUpdateFixed<1, 1>(from, to, added, removed, chunks);
  if (addedCount == 1 && removedCount == 2) return NeonUpdateFixed<1, 2>(from, to, added, removed, chunks);
  if (addedCount == 2 && removedCount == 2) return NeonUpdateFixed<2, 2>(from, to, added, removed, chunks);
  for (int c = 0; c < chunks; ++c) {
    int16x8_t value = vld1q_s16(from + c * kLanes);
    for (int r = 0; r < addedCount; ++r) value = vaddq_s16(value, vld1q_s16(added[r] + c * kLanes));
    for (int r = 0; r < removedCount; ++r) value = vsubq_s16(value, vld1q_s16(removed[r] + c * kLanes));
    vst1q_s16(to + c * kLanes, value);
  }
}

// The widths networks are made with get loops of a known length, the first network's tested first.
void NeonUpdate(const int16_t* from, int16_t* to, const int16_t* const* added, int addedCount,
                const int16_t* const* removed, int removedCount, int hidden) {
  if (hidden == kNetworkHidden)
    return NeonUpdateChunks(from, to, added, addedCount, removed, removedCount, kNetworkHidden / kLanes);
  if (hidden == 512)
    return NeonUpdateChunks(from, to, added, addedCount, removed, removedCount, 512 / kLanes);
  if (hidden == 1024)
    return NeonUpdateChunks(from, to, added, addedCount, removed, removedCount, 1024 / kLanes);
  return NeonUpdateChunks(from, to, added, addedCount, removed, removedCount, hidden / kLanes);
}

__attribute__((always_inline)) inline int64_t NeonOutputSumChunks(const int16_t* accumulator,
                                                                  const int16_t* weights, int chunks) {
  const int16x8_t zero = vdupq_n_s16(0);
  const int16x8_t ceiling = vdupq_n_s16(kNetworkQA);
  // The low and high halves in sums of their own: a 32-bit lane gains at most
  // 32768 * 255 a chunk, and 128 chunks (1024 lanes) stay below 2^31.
  int32x4_t low = vdupq_n_s32(0);
  int32x4_t high = vdupq_n_s32(0);
  for (int c = 0; c < chunks; ++c) {
    int16x8_t v = vld1q_s16(accumulator + c * kLanes);
    v = vminq_s16(vmaxq_s16(v, zero), ceiling);
    // The low 16 bits of v * w, then (v * w) * v widened to 32 bits and summed.
    const int16x8_t product = vmulq_s16(v, vld1q_s16(weights + c * kLanes));
    low = vmlal_s16(low, vget_low_s16(product), vget_low_s16(v));
    high = vmlal_high_s16(high, product, v);
  }
  return vaddlvq_s32(low) + vaddlvq_s32(high);
}

int64_t NeonOutputSum(const int16_t* accumulator, const int16_t* weights, int hidden) {
  if (hidden == kNetworkHidden) return NeonOutputSumChunks(accumulator, weights, kNetworkHidden / kLanes);
  if (hidden == 512) return NeonOutputSumChunks(accumulator, weights, 512 / kLanes);
  if (hidden == 1024) return NeonOutputSumChunks(accumulator, weights, 1024 / kLanes);
  return NeonOutputSumChunks(accumulator, weights, hidden / kLanes);
}

}  // namespace

const NetworkKernels kNeonKernels = {"neon", NeonUpdate, NeonOutputSum};

#endif

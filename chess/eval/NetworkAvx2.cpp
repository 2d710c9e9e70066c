// The AVX2 kernels: 16 lanes of 16 bits per register. Only these functions
// are compiled for AVX2, so the rest of the program runs on any x86-64-v2.
#include "NetworkKernels.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

constexpr int kLanes = 16;

__attribute__((target("avx2"), always_inline)) inline __m256i Load(const int16_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// The counts of a move (a quiet move 1 and 1, a capture 1 and 2, castling 2
// and 2) fixed at compile time, so that every row stays in flight at once.
template <int Added, int Removed>
__attribute__((target("avx2"), always_inline)) inline void Avx2UpdateFixed(const int16_t* from, int16_t* to,
                                                                           const int16_t* const* added,
                                                                           const int16_t* const* removed,
                                                                           int chunks) {
  for (int c = 0; c < chunks; ++c) {
    __m256i value = Load(from + c * kLanes);
    for (int r = 0; r < Added; ++r) value = _mm256_add_epi16(value, Load(added[r] + c * kLanes));
    for (int r = 0; r < Removed; ++r) value = _mm256_sub_epi16(value, Load(removed[r] + c * kLanes));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + c * kLanes), value);
  }
}

__attribute__((target("avx2"), always_inline)) inline void Avx2UpdateChunks(const int16_t* from, int16_t* to,
                                                                            const int16_t* const* added,
                                                                            int addedCount,
                                                                            const int16_t* const* removed,
                                                                            int removedCount, int chunks) {
  if (addedCount == 1 && removedCount == 1) return Avx2UpdateFixed<1, 1>(from, to, added, removed, chunks);
  if (addedCount == 1 && removedCount == 2) return Avx2UpdateFixed<1, 2>(from, to, added, removed, chunks);
  if (addedCount == 2 && removedCount == 2) return Avx2UpdateFixed<2, 2>(from, to, added, removed, chunks);
  for (int c = 0; c < chunks; ++c) {
    __m256i value = Load(from + c * kLanes);
    for (int r = 0; r < addedCount; ++r) value = _mm256_add_epi16(value, Load(added[r] + c * kLanes));
    for (int r = 0; r < removedCount; ++r) value = _mm256_sub_epi16(value, Load(removed[r] + c * kLanes));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + c * kLanes), value);
  }
}

// The widths networks are made with get loops of a known length, the first network's tested first.
__attribute__((target("avx2"))) void Avx2Update(const int16_t* from, int16_t* to, const int16_t* const* added,
                                                int addedCount, const int16_t* const* removed,
                                                int removedCount, int hidden) {
  if (hidden == kNetworkHidden)
    return Avx2UpdateChunks(from, to, added, addedCount, removed, removedCount, kNetworkHidden / kLanes);
  if (hidden == 512)
    return Avx2UpdateChunks(from, to, added, addedCount, removed, removedCount, 512 / kLanes);
  if (hidden == 1024)
    return Avx2UpdateChunks(from, to, added, addedCount, removed, removedCount, 1024 / kLanes);
  return Avx2UpdateChunks(from, to, added, addedCount, removed, removedCount, hidden / kLanes);
}

__attribute__((target("avx2"), always_inline)) inline int64_t Avx2OutputSumChunks(const int16_t* accumulator,
                                                                                  const int16_t* weights,
                                                                                  int chunks) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ceiling = _mm256_set1_epi16(kNetworkQA);
  // A 32-bit lane gains at most 2 * 32768 * 255 a chunk: 64 chunks (1024 lanes) stay below 2^31.
  __m256i sum = _mm256_setzero_si256();
  for (int c = 0; c < chunks; ++c) {
    __m256i v = Load(accumulator + c * kLanes);
    v = _mm256_min_epi16(_mm256_max_epi16(v, zero), ceiling);
    const __m256i w = Load(weights + c * kLanes);
    // The low 16 bits of v * w, then pairs of (v * w) * v summed into 32 bits.
    sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_mullo_epi16(v, w), v));
  }
  if (chunks * kLanes <= kNetworkHidden) {
    // 256 lanes of at most 32768 * 255 stay below 2^31: the eight lanes added at 32 bits.
    const __m128i half = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    const __m128i quarter = _mm_add_epi32(half, _mm_shuffle_epi32(half, 0x4e));
    return _mm_cvtsi128_si32(_mm_add_epi32(quarter, _mm_shuffle_epi32(quarter, 0xb1)));
  }
  // The eight lanes added at 64 bits.
  const __m256i wide = _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(sum)),
                                        _mm256_cvtepi32_epi64(_mm256_extracti128_si256(sum, 1)));
  const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(wide), _mm256_extracti128_si256(wide, 1));
  return _mm_cvtsi128_si64(_mm_add_epi64(half, _mm_unpackhi_epi64(half, half)));
}

__attribute__((target("avx2"))) int64_t Avx2OutputSum(const int16_t* accumulator, const int16_t* weights,
                                                      int hidden) {
  if (hidden == kNetworkHidden) return Avx2OutputSumChunks(accumulator, weights, kNetworkHidden / kLanes);
  if (hidden == 512) return Avx2OutputSumChunks(accumulator, weights, 512 / kLanes);
  if (hidden == 1024) return Avx2OutputSumChunks(accumulator, weights, 1024 / kLanes);
  return Avx2OutputSumChunks(accumulator, weights, hidden / kLanes);
}

}  // namespace

const NetworkKernels kAvx2Kernels = {"avx2", Avx2Update, Avx2OutputSum};

bool ProcessorHasAvx2() {
  __builtin_cpu_init();  // the choice is made while the program starts
  return __builtin_cpu_supports("avx2");
}

#endif

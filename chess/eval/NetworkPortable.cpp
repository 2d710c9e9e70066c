// The reference kernels (plain loops, nothing the processor must have) and
// the choice among every implementation this build has.
#include "NetworkKernels.h"

namespace {

void PortableUpdate(const int16_t* from, int16_t* to, const int16_t* const* added, int addedCount,
                    const int16_t* const* removed, int removedCount, int hidden) {
  for (int j = 0; j < hidden; ++j) {
    int value = from[j];
    for (int r = 0; r < addedCount; ++r) value = static_cast<int16_t>(value + added[r][j]);
    for (int r = 0; r < removedCount; ++r) value = static_cast<int16_t>(value - removed[r][j]);
    to[j] = static_cast<int16_t>(value);
  }
}

int64_t PortableOutputSum(const int16_t* accumulator, const int16_t* weights, int hidden) {
  int64_t sum = 0;
  for (int j = 0; j < hidden; ++j) {
    int v = accumulator[j];
    v = v < 0 ? 0 : (v > kNetworkQA ? kNetworkQA : v);
    // Multiply before squaring: the product is kept to 16 bits first.
    const int product = static_cast<int16_t>(v * weights[j]);
    sum += product * v;
  }
  return sum;
}

}  // namespace

const NetworkKernels kPortableKernels = {"portable", PortableUpdate, PortableOutputSum};

const NetworkKernels* WidestNetworkKernels() {
#if defined(__x86_64__)
  return ProcessorHasAvx2() ? &kAvx2Kernels : &kPortableKernels;
#elif defined(__aarch64__)
  return &kNeonKernels;
#else
  return &kPortableKernels;
#endif
}

const NetworkKernels* gNetworkKernels = WidestNetworkKernels();

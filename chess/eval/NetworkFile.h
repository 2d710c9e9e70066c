// The evaluation network in the engine: its weights in memory and loading
// (the format itself is NetworkFormat.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "NetworkFormat.h"

struct AlignedFree {
  void operator()(int16_t* block) const { std::free(block); }
};

// Any shape up to the format's maxima. The three weight blocks lie in one
// 64-byte aligned allocation made when the network is loaded, never while a
// search runs; every row of featureWeights starts on a 64-byte boundary
// (hidden is a multiple of 64).
struct Network {
  NetworkShape shape = FirstNetworkShape();
  int32_t outputScale = 0;
  int16_t* featureWeights = nullptr;  // [inputs][hidden], input-major
  int16_t* featureBias = nullptr;     // [hidden]
  int16_t* outputWeights = nullptr;   // [outputBuckets][2 * hidden]: per bucket the side to move's half first
  int32_t outputBias[kMaxOutputBuckets] = {};
  std::unique_ptr<int16_t, AlignedFree> storage;  // null for the zero network gNetwork starts with
  size_t storageLanes = 0;
  bool kingViews = false;  // whether a view's inputs depend on its king (more than one bucket, or mirrored)
};

// The first row of input `input`.
inline const int16_t* NetworkRow(const Network& network, int input) {
  return network.featureWeights + static_cast<size_t>(input) * static_cast<size_t>(network.shape.hidden);
}

// The network every evaluation reads: until one is loaded, a first-shape
// network of zeros. Written only by UseNetworkBytes and UseNetworkFile
// (through UseParsedNetwork), never while a search runs.
extern Network gNetwork;
// Advanced whenever gNetwork changes, so that accumulators of the old weights are never reused.
extern uint32_t gNetworkGeneration;
// Whether gNetwork holds a network yet.
extern bool gNetworkLoaded;

// Reads a whole file image (either version) into `network`; on a fault `network` may be partly written.
NetworkFault ParseNetwork(const uint8_t* bytes, size_t size, Network& network);
// `to` made a copy of `from` (its own storage).
void CopyNetwork(const Network& from, Network& to);

// Puts the network in the image (or in the file at `path`) in use. On a fault
// the network in use stays as it was.
NetworkFault UseNetworkBytes(const uint8_t* bytes, size_t size);
NetworkFault UseNetworkFile(const std::string& path);
// Puts a network ParseNetwork accepted in use.
void UseParsedNetwork(const Network& network);

// The evaluation network in the engine: its weights in memory and loading
// (the format itself is NetworkFormat.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "NetworkFormat.h"

struct Network {
  alignas(64) int16_t featureWeights[kNetworkInputs][kNetworkHidden];
  alignas(64) int16_t featureBias[kNetworkHidden];
  alignas(64) int16_t outputWeights[2 * kNetworkHidden];
  int32_t outputBias;
  int32_t outputScale;
};

// The network every evaluation reads. Written only by UseNetworkBytes and
// UseNetworkFile (through UseParsedNetwork), never while a search runs.
extern Network gNetwork;
// Advanced whenever gNetwork changes, so that accumulators of the old weights are never reused.
extern uint32_t gNetworkGeneration;
// Whether gNetwork holds a network yet.
extern bool gNetworkLoaded;

// Reads a whole file image into `network`; on a fault `network` may be partly written.
NetworkFault ParseNetwork(const uint8_t* bytes, size_t size, Network& network);

// Puts the network in the image (or in the file at `path`) in use. On a fault
// the network in use stays as it was.
NetworkFault UseNetworkBytes(const uint8_t* bytes, size_t size);
NetworkFault UseNetworkFile(const std::string& path);
// Puts a network ParseNetwork accepted in use.
void UseParsedNetwork(const Network& network);

// The evaluation network: its weights in memory, its file format and loading.
//
// The file (little-endian, no padding): "QNNE", version 1, inputs 768,
// hidden 256, outputs 1, activation 1 (squared clipped ReLU), QA 255, QB 64,
// the output scale (centipawns per unit of the float output), then int16
// feature weights [768][256], int16 feature biases [256], int16 output weights
// [512] (the side to move's half first), int32 output bias, and an FNV-1a 64
// checksum of every byte before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kNetworkInputs = 768;
constexpr int kNetworkHidden = 256;
constexpr int kNetworkQA = 255;
constexpr int kNetworkQB = 64;

struct Network {
  alignas(64) int16_t featureWeights[kNetworkInputs][kNetworkHidden];
  alignas(64) int16_t featureBias[kNetworkHidden];
  alignas(64) int16_t outputWeights[2 * kNetworkHidden];
  int32_t outputBias;
  int32_t outputScale;
};

constexpr size_t kNetworkHeaderBytes = 4 + 8 * 4;  // the magic word and eight numbers
constexpr size_t kNetworkFileBytes =
    kNetworkHeaderBytes +
    sizeof(int16_t) * (kNetworkInputs * kNetworkHidden + kNetworkHidden + 2 * kNetworkHidden) +
    sizeof(int32_t) + sizeof(uint64_t);

// Why a file was refused; NetworkFaultText names each for the user.
enum NetworkFault : uint8_t {
  NetworkFileOk,
  NetworkFileMissing,    // cannot be opened or read
  NetworkFileTruncated,  // shorter than the header or than the sizes it gives
  NetworkFileTrailing,   // bytes after the checksum
  NetworkFileMagic,
  NetworkFileVersion,
  NetworkFileSizes,
  NetworkFileActivation,
  NetworkFileScales,
  NetworkFileChecksum,  // the bytes are not the ones the checksum was made of
};
const char* NetworkFaultText(NetworkFault fault);

// The network every evaluation reads. Written only by UseNetworkBytes and
// UseNetworkFile (through UseParsedNetwork), never while a search runs.
extern Network gNetwork;
// Advanced whenever gNetwork changes, so that accumulators of the old weights are never reused.
extern uint32_t gNetworkGeneration;
// Whether gNetwork holds a network yet.
extern bool gNetworkLoaded;

// FNV-1a 64 over `size` bytes.
uint64_t NetworkChecksum(const uint8_t* bytes, size_t size);

// Reads a whole file image into `network`; on a fault `network` may be partly written.
NetworkFault ParseNetwork(const uint8_t* bytes, size_t size, Network& network);

// Puts the network in the image (or in the file at `path`) in use. On a fault
// the network in use stays as it was.
NetworkFault UseNetworkBytes(const uint8_t* bytes, size_t size);
NetworkFault UseNetworkFile(const std::string& path);
// Puts a network ParseNetwork accepted in use.
void UseParsedNetwork(const Network& network);

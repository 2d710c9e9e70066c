// The evaluation network's format, shared by the engine and the trainer: its
// sizes, its inputs, its file and the integer evaluation every other
// implementation must agree with.
//
// The network: 768 piece-square inputs per perspective, one shared feature
// transformer to 256 hidden neurons per perspective, squared clipped ReLU, one
// output; the side to move's half of the output weights first.
//
// The file (little-endian, no padding): "QNNE", version 1, inputs 768,
// hidden 256, outputs 1, activation 1 (squared clipped ReLU), QA 255, QB 64,
// the output scale (centipawns per unit of the float output), then int16
// feature weights [768][256] (input-major), int16 feature biases [256], int16
// output weights [512], int32 output bias, and an FNV-1a 64 checksum of every
// byte before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kNetworkInputs = 768;
constexpr int kNetworkHidden = 256;
constexpr int kNetworkQA = 255;
constexpr int kNetworkQB = 64;
constexpr uint32_t kNetworkVersion = 1;
constexpr uint32_t kNetworkActivationSCReLU = 1;

constexpr size_t kNetworkHeaderBytes = 4 + 8 * 4;  // the magic word and eight numbers
constexpr size_t kNetworkFileBytes =
    kNetworkHeaderBytes +
    sizeof(int16_t) * (kNetworkInputs * kNetworkHidden + kNetworkHidden + 2 * kNetworkHidden) +
    sizeof(int32_t) + sizeof(uint64_t);

// Input of a man of `colour` and `type` (Pawn 1 .. King 6) on `square` for the view of `perspective`
// (White 1, Black 0).
inline int NetworkInputIndex(int perspective, int colour, int type, int square) {
  const int relative = perspective == 1 ? square : square ^ 56;
  return (colour == perspective ? 0 : 384) + (type - 1) * 64 + relative;
}

// The active inputs of one position from both perspectives: `us` seen by the
// side to move, `them` by the other side, `count` of each.
struct NetFeatures {
  int count;
  uint16_t us[32];
  uint16_t them[32];
};

inline void AddFeatureMan(NetFeatures& features, int sideToMove, int colour, int type, int square) {
  features.us[features.count] = static_cast<uint16_t>(NetworkInputIndex(sideToMove, colour, type, square));
  features.them[features.count] =
      static_cast<uint16_t>(NetworkInputIndex(1 - sideToMove, colour, type, square));
  ++features.count;
}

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
  NetworkFileNotRegular,  // a FIFO or a device: never read, so never waited on
};
const char* NetworkFaultText(NetworkFault fault);

// FNV-1a 64 over `size` bytes: the file's checksum.
uint64_t Fnv1a64(const uint8_t* bytes, size_t size);
inline uint64_t NetworkChecksum(const uint8_t* bytes, size_t size) { return Fnv1a64(bytes, size); }

// Where the integer weights of one network are kept (the engine's arrays, the
// trainer's vectors), in the file's order.
struct NetworkWeightSlots {
  int16_t* featureWeights;  // [kNetworkInputs * kNetworkHidden]
  int16_t* featureBias;     // [kNetworkHidden]
  int16_t* outputWeights;   // [2 * kNetworkHidden]
  int32_t* outputBias;
  int32_t* outputScale;
};
struct NetworkWeights {
  const int16_t* featureWeights;
  const int16_t* featureBias;
  const int16_t* outputWeights;
  int32_t outputBias;
  int32_t outputScale;
};

// Reads a whole file image into `into`; on a fault `into` may be partly written.
NetworkFault ParseNetworkImage(const uint8_t* bytes, size_t size, const NetworkWeightSlots& into);

// The file image of `weights`, checksum included.
std::vector<uint8_t> NetworkImage(const NetworkWeights& weights);

// The integer evaluation in centipawns, side to move's view, before any
// clamp: the reference the engine's kernels and accumulators agree with.
// Accumulators wrap at 16 bits and each product is taken at 16 bits before it
// meets its second factor.
int64_t NetworkReferenceOutput(const NetworkWeights& weights, const NetFeatures& features);

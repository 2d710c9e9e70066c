// The evaluation network's format, shared by the engine and the trainer: its
// shapes, its inputs, its file and the integer evaluation every other
// implementation must agree with.
//
// The network: 768 piece-square inputs per king bucket and perspective, one
// shared feature transformer to `hidden` neurons per perspective, squared
// clipped ReLU, one output per output bucket (chosen by the number of men);
// per bucket the side to move's half of the output weights first.
//
// Version 1 (the first networks: 768 inputs, 256 hidden, one output, no
// buckets), little-endian, no padding: "QNNE", version 1, inputs 768, hidden
// 256, outputs 1, activation 1 (squared clipped ReLU), QA 255, QB 64, the
// output scale (centipawns per unit of the float output), then int16 feature
// weights [768][256] (input-major), int16 feature biases [256], int16 output
// weights [512], int32 output bias, and an FNV-1a 64 checksum of every byte
// before it.
//
// Version 2 adds, after the output scale, u32 king buckets, u32 mirrored (0/1)
// and the 64-byte king-bucket map; inputs are 768 * king buckets, hidden any
// multiple of 64 in 64..1024, outputs 1..8, and the output weights and biases
// are one block per output bucket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kNetworkPieceInputs = 768;  // per king bucket
constexpr int kMaxNetworkHidden = 1024;   // hidden: a multiple of 64, 64 .. 1024
constexpr int kMaxKingBuckets = 16;
constexpr int kMaxOutputBuckets = 8;
constexpr int kNetworkQA = 255;
constexpr int kNetworkQB = 64;
constexpr uint32_t kNetworkActivationSCReLU = 1;

// The bounds the no-overflow reasoning needs: 32 men and the bias stay inside
// an int16 accumulator (33 * 969 < 32768), and v * w for v <= 255 fits an int16.
constexpr int kMaxFeatureWeight = 969;
constexpr int kMaxOutputWeight = 127;

// The first version's fixed sizes.
constexpr int kNetworkInputs = kNetworkPieceInputs;
constexpr int kNetworkHidden = 256;
constexpr uint32_t kNetworkVersion = 1;
constexpr size_t kNetworkHeaderBytes = 4 + 8 * 4;  // the magic word and eight numbers
constexpr size_t kNetworkFileBytes =
    kNetworkHeaderBytes +
    sizeof(int16_t) * (kNetworkInputs * kNetworkHidden + kNetworkHidden + 2 * kNetworkHidden) +
    sizeof(int32_t) + sizeof(uint64_t);

// Version 2's header: the magic word, ten numbers and the king-bucket map.
constexpr uint32_t kNetworkVersion2 = 2;
constexpr size_t kNetworkHeader2Bytes = 4 + 10 * 4 + 64;

struct NetworkShape {
  int hidden;       // v1: 256
  int kingBuckets;  // 1 .. 16 (v1: 1)
  bool mirrored;    // a view whose own king stands on files e..h sees every square mirrored (file a<->h)
  uint8_t kingBucket[64];  // bucket of the view's own king square, that square taken relative to the view
                           // (rank-flipped for Black) and after mirroring; all 0 with one bucket
  int outputBuckets;       // 1 .. 8 (v1: 1)
};

// Version 1's shape: 256 hidden, one king bucket, not mirrored, one output bucket.
constexpr NetworkShape FirstNetworkShape() { return NetworkShape{kNetworkHidden, 1, false, {}, 1}; }
bool SameNetworkShape(const NetworkShape& a, const NetworkShape& b);

// The named king-bucket layouts (the trainer's --king-buckets N): 1 (none, not
// mirrored), and mirrored layouts 4 and 8 over the view's own half (files a-d
// after mirroring):
//   4: rank 1 files a-b | rank 1 files c-d | rank 2 | ranks 3-8
//   8: rank 1 a-b | rank 1 c-d | rank 2 a-b | rank 2 c-d | rank 3 | rank 4 | ranks 5-6 | ranks 7-8
// Fills kingBuckets, mirrored and kingBucket; false (shape untouched) for another count.
bool KingBucketLayout(int buckets, NetworkShape& shape);

inline int NetworkInputCount(const NetworkShape& s) { return kNetworkPieceInputs * s.kingBuckets; }

// What a view's own king decides: the first input of its bucket and the
// squares' flip (56 for Black's rank flip, ^ 7 more when mirrored).
struct NetworkView {
  int base;  // kingBucket * 768
  int flip;  // square ^ flip is the square relative to the view
};
inline NetworkView NetworkViewOf(const NetworkShape& s, int perspective, int ownKing) {
  int flip = perspective == 1 ? 0 : 56;
  if (s.mirrored && ((ownKing ^ flip) & 7) >= 4) flip ^= 7;
  return {s.kingBucket[ownKing ^ flip] * kNetworkPieceInputs, flip};
}
inline int NetworkViewInput(const NetworkView& view, int perspective, int colour, int type, int square) {
  return view.base + (colour == perspective ? 0 : 384) + (type - 1) * 64 + (square ^ view.flip);
}

// Input of a man for the view of `perspective` (White 1, Black 0) whose own king is on `ownKing`.
// With FirstNetworkShape(): (colour == perspective ? 0 : 384) + (type - 1) * 64 + the square relative to
// the view, whatever the king's square.
inline int NetworkInputIndex(const NetworkShape& s, int perspective, int ownKing, int colour, int type,
                             int square) {
  return NetworkViewInput(NetworkViewOf(s, perspective, ownKing), perspective, colour, type, square);
}

// Output bucket of a position with `men` men on the board (kings included, 2..32).
inline int NetworkOutputBucket(const NetworkShape& s, int men) {
  const int bucket = (men - 1) * s.outputBuckets / 32;
  return bucket < s.outputBuckets - 1 ? (bucket < 0 ? 0 : bucket) : s.outputBuckets - 1;
}

// The active inputs of one position from both perspectives: `us` seen by the
// side to move, `them` by the other side, `count` of each, and the output
// bucket its men choose.
struct NetFeatures {
  int count;
  uint16_t us[32];
  uint16_t them[32];
  int outputBucket;
};

// One man of a position: square, colour (White 1, Black 0), type (Pawn 1 .. King 6).
struct NetMan {
  uint8_t square, colour, type;
};

// The features of a position given its men (at most 32 are taken), the side
// to move and both kings' squares: the one function the engine's tests and the
// trainer build features with.
void BuildNetFeatures(const NetworkShape& s, const NetMan* men, int count, int sideToMove, int whiteKing,
                      int blackKing, NetFeatures& out);

// Why a file was refused; NetworkFaultText names each for the user.
enum NetworkFault : uint8_t {
  NetworkFileOk,
  NetworkFileMissing,    // cannot be opened or read
  NetworkFileTruncated,  // shorter than the header or than the sizes it gives
  NetworkFileTrailing,   // bytes after the checksum
  NetworkFileMagic,
  NetworkFileVersion,
  NetworkFileSizes,  // sizes or the king-bucket map
  NetworkFileActivation,
  NetworkFileScales,
  NetworkFileChecksum,     // the bytes are not the ones the checksum was made of
  NetworkFileNotRegular,   // a FIFO or a device: never read, so never waited on
  NetworkFileWeightRange,  // a weight beyond the bounds the integer evaluation needs
};
const char* NetworkFaultText(NetworkFault fault);

// FNV-1a 64 over `size` bytes: the file's checksum.
uint64_t Fnv1a64(const uint8_t* bytes, size_t size);
inline uint64_t NetworkChecksum(const uint8_t* bytes, size_t size) { return Fnv1a64(bytes, size); }

// The integer network as the file holds it.
struct NetworkData {
  NetworkShape shape;
  int32_t outputScale;
  std::vector<int16_t> featureWeights;  // [inputs][hidden], input-major
  std::vector<int16_t> featureBias;     // [hidden]
  std::vector<int16_t>
      outputWeights;                // [outputBuckets][2 * hidden]: per bucket the side to move's half first
  std::vector<int32_t> outputBias;  // [outputBuckets]
};

// The size of the file image of a network of `shape`.
size_t NetworkImageBytes(const NetworkShape& shape);
// The largest image any accepted file has (a reader reads one byte more to see trailing bytes).
size_t MaxNetworkImageBytes();

// Reads a whole file image (version 1 or 2) into `out`; on a fault `out` may be partly written.
NetworkFault ParseNetworkImage(const uint8_t* bytes, size_t size, NetworkData& out);

// The file image of `net`, checksum included: version 1 when its shape is
// FirstNetworkShape(), else version 2.
std::vector<uint8_t> NetworkImage(const NetworkData& net);

// The integer evaluation in centipawns, side to move's view, before any
// clamp, with f.outputBucket's weights: the reference the engine's kernels and
// accumulators agree with. Accumulators wrap at 16 bits and each product is
// taken at 16 bits before it meets its second factor.
int64_t NetworkReferenceOutput(const NetworkData& net, const NetFeatures& f);

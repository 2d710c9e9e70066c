/*
 * Converts networks between their byte image and NetworkData, and evaluates them with plain scalar
 * arithmetic. ParseNetworkImage and NetworkImage are mirror images: field order, little-endian
 * encoding and the choice of header must stay the same in both, and NetworkImageBytes must agree
 * with them on size. The shape drives everything else, since it fixes the weight counts, the king
 * bucket lookup and the header version. BuildNetFeatures turns a list of men into the input
 * indices that NetworkReferenceOutput sums.
 */
#include "NetworkFormat.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Assembling the value byte by byte makes the result independent of the host's byte order and of
// the alignment of p.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
int16_t ReadI16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }
uint64_t ReadU64(const uint8_t* p) { return ReadU32(p) | static_cast<uint64_t>(ReadU32(p + 4)) << 32; }

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutI16(std::vector<uint8_t>& out, int16_t v) {
  const uint16_t u = static_cast<uint16_t>(v);
  out.push_back(static_cast<uint8_t>(u));
  out.push_back(static_cast<uint8_t>(u >> 8));
}

size_t WeightBytes(const NetworkShape& s) {
  const size_t hidden = static_cast<size_t>(s.hidden);
  // Feature weights, feature biases and output weights take 16 bits each, output biases 32. With
  // 64 hidden units and one output bucket, n inputs need 2 * (64n + 64 + 128) + 4 bytes.
  return sizeof(int16_t) * (static_cast<size_t>(NetworkInputCount(s)) * hidden + hidden +
                            2 * hidden * static_cast<size_t>(s.outputBuckets)) +
         sizeof(int32_t) * static_cast<size_t>(s.outputBuckets);
}

// Sizes and map of a version 2 header; the map symmetric when mirrored, since
// a mirrored view only ever looks up files a-d.
bool ShapeIsValid(const NetworkShape& s) {
  if (s.hidden < 64 || s.hidden > kMaxNetworkHidden || s.hidden % 64 != 0) return false;
  if (s.kingBuckets < 1 || s.kingBuckets > kMaxKingBuckets) return false;
  if (s.outputBuckets < 1 || s.outputBuckets > kMaxOutputBuckets) return false;
  for (int sq = 0; sq < 64; ++sq) {
    // An entry at or above kingBuckets would select inputs beyond the feature weight table.
    if (s.kingBucket[sq] >= s.kingBuckets) return false;
    // sq ^ 7 flips the file and keeps the rank, pairing square 0 with 7 and 3 with 4.
    if (s.mirrored && s.kingBucket[sq] != s.kingBucket[sq ^ 7]) return false;
  }
  return true;
}

bool InRange(const std::vector<int16_t>& weights, int bound) {
  // Widening to int before abs lets -32768 become 32768, which 16 bits cannot hold.
  return std::all_of(weights.begin(), weights.end(),
                     [bound](int16_t w) { return std::abs(int{w}) <= bound; });
}

}  // namespace

bool SameNetworkShape(const NetworkShape& a, const NetworkShape& b) {
  return a.hidden == b.hidden && a.kingBuckets == b.kingBuckets && a.mirrored == b.mirrored &&
         a.outputBuckets == b.outputBuckets && std::memcmp(a.kingBucket, b.kingBucket, 64) == 0;
}

bool KingBucketLayout(int buckets, NetworkShape& shape) {
  // An unsupported count leaves the shape untouched. On success only the bucket count, the
  // mirroring and the map change; hidden size and output buckets remain the caller's.
  if (buckets != 1 && buckets != 4 && buckets != 8) return false;
  shape.kingBuckets = buckets;
  shape.mirrored = buckets != 1;
  for (int sq = 0; sq < 64; ++sq) {
    const int rank = sq >> 3;
    const int file = std::min(sq & 7, 7 - (sq & 7));  // files e-h fold onto d-a
    int bucket = 0;
    if (buckets == 4) {
      // The first rank is split by file and the second has its own bucket. Square 6 folds to file
      // 1 and gets bucket 0, square 4 folds to file 3 and gets bucket 1, and everything from the
      // third rank up shares bucket 3.
      bucket = rank == 0 ? (file < 2 ? 0 : 1) : (rank == 1 ? 2 : 3);
    } else if (buckets == 8) {
      if (rank <= 1) {
        // The two lowest ranks use buckets 0 to 3, the next two 4 and 5, and the remaining pairs
        // of ranks 6 and 7. Square 28, on rank index 3, gets bucket 5.
        bucket = rank * 2 + (file < 2 ? 0 : 1);
      } else if (rank <= 3) {
        bucket = rank + 2;
      } else {
        bucket = rank <= 5 ? 6 : 7;
      }
    }
    shape.kingBucket[sq] = static_cast<uint8_t>(bucket);
  }
  return true;
}

void BuildNetFeatures(const NetworkShape& s, const NetMan* men, int count, int sideToMove, int whiteKing,
                      int blackKing, NetFeatures& out) {
  const int themSide = 1 - sideToMove;
  // Colour 1 is White here, so each view is built around its own side's king. Every man then
  // yields two indices, one per view, stored at the same position in both lists.
  const NetworkView us = NetworkViewOf(s, sideToMove, sideToMove == 1 ? whiteKing : blackKing);
  const NetworkView them = NetworkViewOf(s, themSide, themSide == 1 ? whiteKing : blackKing);
  if (count > 32) count = 32;
  if (count < 0) count = 0;
  out.count = count;
  for (int i = 0; i < count; ++i) {
    const NetMan& m = men[i];
    out.us[i] = static_cast<uint16_t>(NetworkViewInput(us, sideToMove, m.colour, m.type, m.square));
    out.them[i] = static_cast<uint16_t>(NetworkViewInput(them, themSide, m.colour, m.type, m.square));
  }
  out.outputBucket = NetworkOutputBucket(s, count);
}

const char* NetworkFaultText(NetworkFault fault) {
  switch (fault) {
    case NetworkFileOk:
      return "accepted";
    case NetworkFileMissing:
      return "the file cannot be read";
    case NetworkFileTruncated:
      return "the file is truncated";
    case NetworkFileTrailing:
      return "the file has bytes after its checksum";
    case NetworkFileMagic:
      return "wrong magic word";
    case NetworkFileVersion:
      return "unknown version";
    case NetworkFileSizes:
      return "wrong sizes (inputs, hidden, outputs, king buckets)";
    case NetworkFileActivation:
      return "unknown activation";
    case NetworkFileScales:
      return "wrong quantization or output scales";
    case NetworkFileChecksum:
      return "the checksum does not match (corrupt file)";
    case NetworkFileNotRegular:
      return "not a regular file";
    case NetworkFileWeightRange:
      return "weights out of range";
  }
  return "refused";
}

uint64_t Fnv1a64(const uint8_t* bytes, size_t size) {
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < size; ++i) {
    // FNV-1a folds the byte in before multiplying, and the product wraps modulo 2^64 by design.
    // Swapping the two steps would change every checksum.
    hash ^= bytes[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

size_t NetworkImageBytes(const NetworkShape& shape) {
  // This must be the same test that NetworkImage uses to pick its header, or the predicted size
  // would be wrong.
  const bool first = SameNetworkShape(shape, FirstNetworkShape());
  return (first ? kNetworkHeaderBytes : kNetworkHeader2Bytes) + WeightBytes(shape) + sizeof(uint64_t);
}

size_t MaxNetworkImageBytes() {
  // The bucket map can stay zero because only the counts enter the size.
  NetworkShape largest{};
  largest.hidden = kMaxNetworkHidden;
  largest.kingBuckets = kMaxKingBuckets;
  largest.outputBuckets = kMaxOutputBuckets;
  return kNetworkHeader2Bytes + WeightBytes(largest) + sizeof(uint64_t);
}

NetworkFault ParseNetworkImage(const uint8_t* bytes, size_t size, NetworkData& out) {
  // Checks run from the outside in: nothing is read before the size is known to cover it, and the
  // weights are touched only after the checksum matches. `out` is filled before the weight range
  // test, so its contents count only when NetworkFileOk is returned.
  if (size < kNetworkHeaderBytes) return NetworkFileTruncated;
  if (std::memcmp(bytes, "QNNE", 4) != 0) return NetworkFileMagic;
  const uint32_t version = ReadU32(bytes + 4);
  if (version != kNetworkVersion && version != kNetworkVersion2) return NetworkFileVersion;
  const size_t headerBytes = version == kNetworkVersion ? kNetworkHeaderBytes : kNetworkHeader2Bytes;
  // Version 2 reads further fields from byte 36 and the bucket map from bytes 44 to 107, so the
  // longer header needs its own length test.
  if (size < headerBytes) return NetworkFileTruncated;
  const uint32_t inputs = ReadU32(bytes + 8), hidden = ReadU32(bytes + 12), outputs = ReadU32(bytes + 16);
  NetworkShape shape = FirstNetworkShape();
  if (version == kNetworkVersion) {
    if (inputs != kNetworkInputs || hidden != kNetworkHidden || outputs != 1) return NetworkFileSizes;
  } else {
    const uint32_t kingBuckets = ReadU32(bytes + 36), mirrored = ReadU32(bytes + 40);
    // Every number is checked before it is narrowed, so a huge one cannot wrap into range.
    if (hidden > kMaxNetworkHidden || outputs > kMaxOutputBuckets || kingBuckets > kMaxKingBuckets ||
        mirrored > 1 || inputs != kNetworkPieceInputs * kingBuckets) {
      return NetworkFileSizes;
    }
    shape.hidden = static_cast<int>(hidden);
    shape.kingBuckets = static_cast<int>(kingBuckets);
    shape.mirrored = mirrored == 1;
    shape.outputBuckets = static_cast<int>(outputs);
    std::memcpy(shape.kingBucket, bytes + 44, 64);
    // Catches what the upper limits above let through, such as zero counts, a hidden size that is
    // not a multiple of 64, or a bad map.
    if (!ShapeIsValid(shape)) return NetworkFileSizes;
  }
  if (ReadU32(bytes + 20) != kNetworkActivationSCReLU) return NetworkFileActivation;
  const int32_t qa = static_cast<int32_t>(ReadU32(bytes + 24));
  const int32_t qb = static_cast<int32_t>(ReadU32(bytes + 28));
  const int32_t outputScale = static_cast<int32_t>(ReadU32(bytes + 32));
  // The overflow bounds of the integer evaluation hold for these scales only.
  if (qa != kNetworkQA || qb != kNetworkQB || outputScale <= 0) return NetworkFileScales;
  // The shape has been validated by now, so this size is bounded, and the image must match it
  // exactly.
  const size_t total = headerBytes + WeightBytes(shape) + sizeof(uint64_t);
  if (size < total) return NetworkFileTruncated;
  if (size > total) return NetworkFileTrailing;
  const size_t checked = total - sizeof(uint64_t);
  if (Fnv1a64(bytes, checked) != ReadU64(bytes + checked)) return NetworkFileChecksum;

  out.shape = shape;
  out.outputScale = outputScale;
  const size_t h = static_cast<size_t>(shape.hidden);
  out.featureWeights.resize(static_cast<size_t>(NetworkInputCount(shape)) * h);
  out.featureBias.resize(h);
  out.outputWeights.resize(2 * h * static_cast<size_t>(shape.outputBuckets));
  out.outputBias.resize(static_cast<size_t>(shape.outputBuckets));
  const uint8_t* p = bytes + headerBytes;
  // Assignment binds tighter than the comma, so the value is read before p advances. The four
  // arrays follow each other without padding, in the order NetworkImage writes them.
  for (int16_t& w : out.featureWeights) w = ReadI16(p), p += 2;
  for (int16_t& w : out.featureBias) w = ReadI16(p), p += 2;
  for (int16_t& w : out.outputWeights) w = ReadI16(p), p += 2;
  for (int32_t& b : out.outputBias) b = static_cast<int32_t>(ReadU32(p)), p += 4;
  if (!InRange(out.featureWeights, kMaxFeatureWeight) || !InRange(out.featureBias, kMaxFeatureWeight) ||
      !InRange(out.outputWeights, kMaxOutputWeight)) {
    return NetworkFileWeightRange;
  }
  return NetworkFileOk;
}

std::vector<uint8_t> NetworkImage(const NetworkData& net) {
  const NetworkShape& s = net.shape;
  // The first shape is written with the short header, which has no room for king buckets or a map.
  // Any other shape needs version 2.
  const bool first = SameNetworkShape(s, FirstNetworkShape());
  std::vector<uint8_t> out;
  out.reserve(NetworkImageBytes(s));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>("QNNE"[i]));
  PutU32(out, first ? kNetworkVersion : kNetworkVersion2);
  PutU32(out, static_cast<uint32_t>(NetworkInputCount(s)));
  PutU32(out, static_cast<uint32_t>(s.hidden));
  PutU32(out, static_cast<uint32_t>(s.outputBuckets));
  PutU32(out, kNetworkActivationSCReLU);
  PutU32(out, static_cast<uint32_t>(kNetworkQA));
  PutU32(out, static_cast<uint32_t>(kNetworkQB));
  PutU32(out, static_cast<uint32_t>(net.outputScale));
  if (!first) {
    PutU32(out, static_cast<uint32_t>(s.kingBuckets));
    PutU32(out, s.mirrored ? 1 : 0);
    for (uint8_t bucket : s.kingBucket) out.push_back(bucket);
  }
  for (int16_t w : net.featureWeights) PutI16(out, w);
  for (int16_t w : net.featureBias) PutI16(out, w);
  for (int16_t w : net.outputWeights) PutI16(out, w);
  for (int32_t b : net.outputBias) PutU32(out, static_cast<uint32_t>(b));
  // The hash covers the header and all weights, so it must be taken before its own eight bytes are
  // appended.
  const uint64_t checksum = Fnv1a64(out.data(), out.size());
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(checksum >> (8 * i)));
  return out;
}

int64_t NetworkReferenceOutput(const NetworkData& net, const NetFeatures& f) {
  const int hidden = net.shape.hidden;
  const int bucket = std::clamp(f.outputBucket, 0, net.shape.outputBuckets - 1);
  const int16_t* featureWeights = net.featureWeights.data();
  // Each output bucket owns 2 * hidden consecutive weights, the side to move's half first. With 64
  // hidden units, bucket 3 starts at 384.
  const int16_t* outputWeights = net.outputWeights.data() + static_cast<size_t>(bucket) * 2 * hidden;
  // 64-bit sums: 1024 lanes of 255 * 255 * 127 pass 2^31.
  int64_t sums[2] = {0, 0};
  for (int half = 0; half < 2; ++half) {
    const uint16_t* active = half == 0 ? f.us : f.them;
    for (int j = 0; j < hidden; ++j) {
      int16_t acc = net.featureBias[j];
      for (int k = 0; k < f.count; ++k) {
        // The sum is cut back to 16 bits after every addition, so it wraps like a 16-bit lane
        // rather than growing as an int.
        acc = static_cast<int16_t>(acc + featureWeights[size_t{active[k]} * hidden + j]);
      }
      // With the 255 and 127 of the note on the sums, v times a weight peaks at 32385 and fits 16
      // bits, whereas 255 * 255 = 65025 would not.
      const int16_t v = static_cast<int16_t>(std::clamp<int>(acc, 0, kNetworkQA));
      // multiply before squaring
      const int16_t product = static_cast<int16_t>(v * outputWeights[half * hidden + j]);
      sums[half] += int64_t{product} * v;
    }
  }
  const int64_t total = sums[0] + sums[1];                          // units QA * QA * QB
  // One factor of QA is divided out first, because the bias is stored in units of QA * QB. Integer
  // division truncates toward zero.
  const int64_t out = total / kNetworkQA + net.outputBias[bucket];  // units QA * QB
  // Scaling before dividing keeps the fraction: half of QA * QB with a scale of 400 gives 200,
  // while dividing first would give 0.
  return out * net.outputScale / (kNetworkQA * kNetworkQB);
}

// The shared network format: shapes, king-bucket layouts, inputs, output
// buckets, both file versions and the reasons a file is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "Board.h"
#include "NetworkFormat.h"
#include "NetworkTestSupport.h"

namespace {

// Numbers squares from a1 = 0 along the ranks to h8 = 63, so Sq('e', 4) is 3 * 8 + 4 = 28. The
// file must be a lower-case letter a to h and the rank 1 to 8.
constexpr int Sq(char file, int rank) { return (rank - 1) * 8 + (file - 'a'); }

// Returns an empty vector when the file cannot be opened; the callers then fail on the size or on
// parsing, not here.
std::vector<uint8_t> ReadWholeFile(const char* path) {
  std::vector<uint8_t> bytes;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return bytes;
  uint8_t buffer[65536];
  size_t got;
  // Only the bytes actually read are appended, so a short last piece adds no leftovers from the
  // buffer. A read of 0 bytes ends the loop.
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(file);
  return bytes;
}

// Writes the low byte first and leaves the checksum stale, so a caller who wants the image judged
// by its contents must seal it afterwards. The four bytes from at must lie within the image.
void Put32At(std::vector<uint8_t>& image, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(NetworkFormat, FirstVersionImagesRoundTripByteForByte) {
  // One image is a stored file and the other is generated, so the writer is compared both with
  // bytes it did not produce and with seeded values.
  const std::vector<std::vector<uint8_t>> images = {ReadWholeFile(QUENLARK_FIRST_VERSION_NETWORK),
                                                    SeededImage(3, 400, 300, 120, 9000)};
  for (const std::vector<uint8_t>& image : images) {
    ASSERT_EQ(image.size(), kNetworkFileBytes);
    NetworkData net;
    ASSERT_EQ(ParseNetworkImage(image.data(), image.size(), net), NetworkFileOk);
    EXPECT_TRUE(SameNetworkShape(net.shape, FirstNetworkShape()));
    EXPECT_EQ(NetworkImageBytes(net.shape), kNetworkFileBytes);
    EXPECT_EQ(NetworkImage(net), image);
  }
}

TEST(NetworkFormat, ASecondVersionImageWithEveryKindOfBucketRoundTrips) {
  const NetworkShape shape = TestShape(512, 8, 8);
  // 969 and 127 are the largest magnitudes the reader accepts, as the refusal cases show with 970
  // and 128, so the round trip covers the full range of weights.
  const NetworkData net = SeededNetworkData(5, shape, 969, 969, 127, 100000);
  const std::vector<uint8_t> image = NetworkImage(net);
  ASSERT_EQ(image.size(), NetworkImageBytes(shape));
  // A 44-byte header and a 64-byte king map come first, then the 16-bit blocks, 8 output biases of
  // 4 bytes and the 8-byte checksum: 6309012 bytes in all.
  ASSERT_EQ(image.size(), 108 + 2 * (768 * 8 * 512 + 512 + 8 * 1024) + 4 * 8 + 8);
  // The header, field by field.
  const std::vector<uint8_t> head(image.begin(), image.begin() + 44);
  // Eleven 4-byte fields, low byte first. The inputs read 0, 24, that is 24 * 256 = 6144 = 768 *
  // 8, and the output scale 144, 1 is 144 + 256 = 400. The last two are the king buckets and the
  // mirrored flag; these two and the map are what the 36-byte first header lacks.
  const std::vector<uint8_t> expected = {'Q', 'N', 'N', 'E', 2, 0, 0, 0, 0, 24,  0, 0, 0, 2,  0,
                                         0,   8,   0,   0,   0, 1, 0, 0, 0, 255, 0, 0, 0, 64, 0,
                                         0,   0,   144, 1,   0, 0, 8, 0, 0, 0,   1, 0, 0, 0};
  EXPECT_EQ(head, expected);
  // The map holds one byte for each square, in square order, directly behind the header.
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 44, image.begin() + 108),
            std::vector<uint8_t>(shape.kingBucket, shape.kingBucket + 64));
  NetworkData back;
  ASSERT_EQ(ParseNetworkImage(image.data(), image.size(), back), NetworkFileOk);
  EXPECT_TRUE(SameNetworkShape(back.shape, shape));
  EXPECT_EQ(back.outputScale, net.outputScale);
  EXPECT_EQ(back.featureWeights, net.featureWeights);
  EXPECT_EQ(back.featureBias, net.featureBias);
  EXPECT_EQ(back.outputWeights, net.outputWeights);
  EXPECT_EQ(back.outputBias, net.outputBias);
  // Writing the parsed network again also covers what the field comparisons leave out, such as the
  // header constants and the checksum.
  EXPECT_EQ(NetworkImage(back), image);
}

// The network built in, whatever its shape, reads and writes back byte for byte.
TEST(NetworkFormat, TheBuiltInNetworksFileRoundTrips) {
  const std::vector<uint8_t> image = ReadWholeFile(QUENLARK_NETWORK_FILE);
  NetworkData net;
  // A network file that could not be read arrives here empty and fails this assertion.
  ASSERT_EQ(ParseNetworkImage(image.data(), image.size(), net), NetworkFileOk);
  EXPECT_EQ(NetworkImageBytes(net.shape), image.size());
  EXPECT_EQ(NetworkImage(net), image);
}

TEST(NetworkFormat, EveryRefusalNamesItsReason) {
  const NetworkShape shape = TestShape(128, 8, 4);
  const NetworkData net = SeededNetworkData(9, shape, 300, 300, 100, 5000);
  const std::vector<uint8_t> good = NetworkImage(net);
  NetworkData firstNet = SeededNetworkData(10, FirstNetworkShape(), 300, 300, 100, 5000);

  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    NetworkFault fault;
  };
  // The header changed and the checksum made anew, so that only the change is wrong.
  auto header = [&](size_t at, uint32_t value) {
    // The offset counts from the start of the image: version at 4, inputs 8, hidden 12, outputs
    // 16, activation 20, output scale 32, king buckets 36, mirrored 40.
    std::vector<uint8_t> image = good;
    Put32At(image, at, value);
    SealImage(image);
    return image;
  };
  auto mapEntry = [&](int square, uint8_t bucket) {
    std::vector<uint8_t> image = good;
    // The king map starts at byte 44, so this changes the bucket of one square and leaves its
    // mirror square alone.
    image[44 + square] = bucket;
    SealImage(image);
    return image;
  };
  // The network is taken by value, so each case changes its own copy and net stays good for the
  // next. The member pointer selects the block, and NetworkImage writes a matching checksum, which
  // leaves the weight as the only fault.
  auto weight = [](NetworkData changed, std::vector<int16_t> NetworkData::*block, size_t at, int16_t value) {
    (changed.*block)[at] = value;
    return NetworkImage(changed);
  };
  std::vector<Case> cases;
  // The unchanged image must pass, otherwise the refusals below would prove nothing about their
  // one change.
  cases.push_back({"accepted", good, NetworkFileOk});
  cases.push_back({"version 3", header(4, 3), NetworkFileVersion});
  // 60 bytes reach past the 44 header bytes but end inside the king map, which runs to byte 108.
  cases.push_back(
      {"second header cut", std::vector<uint8_t>(good.begin(), good.begin() + 60), NetworkFileTruncated});
  // Nine bytes are the whole checksum and one byte of the last output bias.
  cases.push_back({"weights cut", std::vector<uint8_t>(good.begin(), good.end() - 9), NetworkFileTruncated});
  cases.push_back({"a byte too many",
                   [&] {
                     auto i = good;
                     i.push_back(0);
                     return i;
                   }(),
                   NetworkFileTrailing});
  // The king buckets still say 8, so the inputs must be 6144; 5376 contradicts them.
  cases.push_back({"inputs not 768 * buckets", header(8, 768 * 7), NetworkFileSizes});
  cases.push_back({"hidden 100", header(12, 100), NetworkFileSizes});
  cases.push_back({"hidden 0", header(12, 0), NetworkFileSizes});
  cases.push_back({"hidden 1088", header(12, 1088), NetworkFileSizes});
  // As an unsigned number this is 4294967232, and as a signed 32-bit one it is -64. It has to be
  // refused before a block size worked out from it can wrap round to something small.
  cases.push_back({"hidden wraps", header(12, 0xffffffc0u), NetworkFileSizes});
  cases.push_back({"outputs 0", header(16, 0), NetworkFileSizes});
  cases.push_back({"outputs 9", header(16, 9), NetworkFileSizes});
  cases.push_back({"king buckets 0",
                   [&] {
                     // The inputs are set to 768 * 0 as well, so that the two fields agree and the
                     // bucket count itself is what gets refused. That second edit makes another
                     // seal necessary.
                     auto i = header(36, 0);
                     Put32At(i, 8, 0);
                     SealImage(i);
                     return i;
                   }(),
                   NetworkFileSizes});
  cases.push_back({"king buckets 17",
                   [&] {
                     // As above, the inputs follow the count, 768 * 17 = 13056, which leaves 17 as
                     // the only fault.
                     auto i = header(36, 17);
                     Put32At(i, 8, 768 * 17);
                     SealImage(i);
                     return i;
                   }(),
                   NetworkFileSizes});
  cases.push_back({"mirrored 2", header(40, 2), NetworkFileSizes});
  cases.push_back({"a map entry past the buckets",
                   [&] {
                     // Square 20 is e3 and 20 ^ 7 = 19 is d3. Both get bucket 8, so the map stays
                     // symmetric and only the value, outside 0 to 7, is wrong.
                     auto i = mapEntry(20, 8);
                     i[44 + (20 ^ 7)] = 8;
                     SealImage(i);
                     return i;
                   }(),
                   NetworkFileSizes});
  // Only a1 changes; h1 keeps its old bucket, and a mirrored shape needs the two to agree.
  cases.push_back({"a mirrored map not symmetric", mapEntry(0, 1), NetworkFileSizes});
  cases.push_back({"activation", header(20, 2), NetworkFileActivation});
  cases.push_back({"output scale 0", header(32, 0), NetworkFileScales});
  cases.push_back({"a feature weight of 970", weight(net, &NetworkData::featureWeights, 777, 970),
                   NetworkFileWeightRange});
  cases.push_back({"a feature weight of -970", weight(net, &NetworkData::featureWeights, 0, -970),
                   NetworkFileWeightRange});
  cases.push_back(
      {"a feature bias of 970", weight(net, &NetworkData::featureBias, 127, 970), NetworkFileWeightRange});
  cases.push_back({"an output weight of 128", weight(net, &NetworkData::outputWeights, 1000, 128),
                   NetworkFileWeightRange});
  cases.push_back({"an output weight of -128", weight(net, &NetworkData::outputWeights, 3, -128),
                   NetworkFileWeightRange});
  cases.push_back({"every weight at its bound",
                   [&] {
                     // The limits are inclusive on both sides: this network must load, while a
                     // step of one beyond them is refused above.
                     NetworkData n = net;
                     n.featureWeights[5] = 969;
                     n.featureWeights[6] = -969;
                     n.featureBias[0] = -969;
                     n.featureBias[1] = 969;
                     n.outputWeights[7] = 127;
                     n.outputWeights[8] = -127;
                     return NetworkImage(n);
                   }(),
                   NetworkFileOk});
  cases.push_back({"a weight flipped",
                   [&] {
                     auto i = good;
                     // Left unsealed on purpose, since the stale checksum is the fault being
                     // tested.
                     i[5000] ^= 0x10;
                     return i;
                   }(),
                   NetworkFileChecksum});
  // The weight limits hold for the older format too, although its header has no king fields.
  cases.push_back({"first version: a feature weight of 970",
                   weight(firstNet, &NetworkData::featureWeights, 12345, 970), NetworkFileWeightRange});
  cases.push_back({"first version: an output weight of 128",
                   weight(firstNet, &NetworkData::outputWeights, 511, 128), NetworkFileWeightRange});
  for (const Case& c : cases) {
    NetworkData out;
    // Both values are turned into int so that a failure prints their numbers. A fresh network is
    // used each time, so nothing from an earlier case carries over.
    EXPECT_EQ(int{ParseNetworkImage(c.image.data(), c.image.size(), out)}, int{c.fault}) << c.what;
  }
  EXPECT_STREQ(NetworkFaultText(NetworkFileWeightRange), "weights out of range");
  EXPECT_STREQ(NetworkFaultText(NetworkFileSizes), "wrong sizes (inputs, hidden, outputs, king buckets)");
}

TEST(NetworkFormat, TheFirstShapesInputsAreTheFirstVersionsForEveryManAndKing) {
  const NetworkShape first = FirstNetworkShape();
  // Mismatches are counted over all 2 * 64 * 2 * 6 * 64 = 98304 combinations, so a wrong rule
  // gives one failure instead of thousands.
  int differences = 0;
  for (int perspective = 0; perspective < 2; ++perspective) {
    for (int king = 0; king < 64; ++king) {
      for (int colour = 0; colour < 2; ++colour) {
        for (int type = Pawn; type <= King; ++type) {
          // For a black pawn on e7, square 52, White's view gives 384 + 0 + 52 = 436. Black's view
          // gives 0 + 0 + (52 ^ 56) = 12, its own e2. The king's square must not alter either
          // number.
          for (int square = 0; square < 64; ++square) {
            // The first version's inputs: no king in them, Black's squares rank-flipped.
            const int firstInput = (colour == perspective ? 0 : 384) + (type - 1) * 64 +
                                   (perspective == White ? square : square ^ 56);
            if (NetworkInputIndex(first, perspective, king, colour, type, square) != firstInput) {
              ++differences;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST(NetworkFormat, KingBucketLayoutsFoldFilesEToHOntoDToA) {
  struct Case {
    int buckets, square, bucket;
  };
  // The pairs on either side of the fold share a bucket: with 8 buckets g2 folds onto b2 and both
  // are 2, e2 folds onto d2 and both are 3. With 1 bucket every square is 0.
  const Case cases[] = {
      {1, A1, 0},         {1, H8, 0},         {1, Sq('e', 4), 0}, {4, A1, 0},         {4, B1, 0},
      {4, C1, 1},         {4, D1, 1},         {4, E1, 1},         {4, G1, 0},         {4, H1, 0},
      {4, Sq('a', 2), 2}, {4, Sq('h', 2), 2}, {4, Sq('c', 3), 3}, {4, E8, 3},         {8, A1, 0},
      {8, H1, 0},         {8, C1, 1},         {8, F1, 1},         {8, Sq('b', 2), 2}, {8, Sq('g', 2), 2},
      {8, Sq('d', 2), 3}, {8, Sq('e', 2), 3}, {8, Sq('a', 3), 4}, {8, Sq('h', 3), 4}, {8, Sq('d', 4), 5},
      {8, Sq('a', 5), 6}, {8, Sq('h', 6), 6}, {8, Sq('d', 7), 7}, {8, E8, 7}};
  for (const Case& c : cases) {
    NetworkShape shape = FirstNetworkShape();
    ASSERT_TRUE(KingBucketLayout(c.buckets, shape));
    EXPECT_EQ(shape.kingBuckets, c.buckets);
    // A single bucket is not mirrored; the other layouts are, and their maps must then be
    // symmetric to be accepted from a file.
    EXPECT_EQ(shape.mirrored, c.buckets != 1);
    EXPECT_EQ(shape.kingBucket[c.square], c.bucket) << c.buckets << " buckets, square " << c.square;
  }
  // One shape is passed to every refused count, so a write made by any of them would show in the
  // comparison.
  NetworkShape untouched = FirstNetworkShape();
  for (int refused : {0, 2, 3, 5, 16}) {
    EXPECT_FALSE(KingBucketLayout(refused, untouched)) << refused;
    EXPECT_TRUE(SameNetworkShape(untouched, FirstNetworkShape())) << refused;
  }
}

TEST(NetworkFormat, InputsOfABucketedMirroredShape) {
  const NetworkShape shape = TestShape(256, 8, 1);
  struct Case {
    const char* what;
    int perspective, ownKing, colour, type, square, input;
  };
  // Each input is bucket * 768, plus 384 for the other side's man, plus 64 for each type after the
  // pawn, plus the square as seen. Black's squares are rank-flipped first; then all files are
  // mirrored if the viewer's own king stands on e to h.
  const Case cases[] = {
      // White's king on g1 mirrors to b1 (bucket 0); its pawn on h2 is seen on a2.
      {"white, king g1, own pawn h2", White, G1, White, Pawn, Sq('h', 2), Sq('a', 2)},
      {"white, king g1, black queen d8", White, G1, Black, Queen, D8, 384 + 4 * 64 + E8},
      // Black's king on e8 is its e1, mirrored to d1: bucket 1; White's knight on b1 is its b8, mirrored to
      // g8.
      {"black, king e8, white knight b1", Black, E8, White, Knight, B1, 768 + 384 + 64 + G8},
      {"black, king d8, white knight b1", Black, D8, White, Knight, B1, 768 + 384 + 64 + B8},
      {"black, king a6, own rook h7", Black, Sq('a', 6), Black, Rook, Sq('h', 7),
       4 * 768 + 3 * 64 + Sq('h', 2)},
      {"white, king h8, own king h8", White, H8, White, King, H8, 7 * 768 + 5 * 64 + A8},
  };
  // The black king on a6 is seen on a3, bucket 4, on the unmirrored half. Its rook on h7 therefore
  // only flips to h2, square 15, giving 3072 + 192 + 15 = 3279.
  for (const Case& c : cases) {
    EXPECT_EQ(NetworkInputIndex(shape, c.perspective, c.ownKing, c.colour, c.type, c.square), c.input)
        << c.what;
  }
}

TEST(NetworkFormat, OutputBucketsByTheNumberOfMen) {
  NetworkShape shape = FirstNetworkShape();
  for (int men = 2; men <= 32; ++men) EXPECT_EQ(NetworkOutputBucket(shape, men), 0) << men;
  shape.outputBuckets = 8;
  // The pairs sit on the edges of the buckets, four men to each: (men - 1) / 4 rounded down gives
  // 0 for 4 men, 1 for 5 and 7 for 29.
  const int eight[][2] = {{2, 0},  {4, 0},  {5, 1},  {8, 1},  {9, 2},
                          {16, 3}, {17, 4}, {28, 6}, {29, 7}, {32, 7}};
  for (const auto& c : eight) EXPECT_EQ(NetworkOutputBucket(shape, c[0]), c[1]) << c[0];
  shape.outputBuckets = 3;
  // 32 does not divide evenly by 3, so the buckets differ in width. The values follow (men - 1) *
  // 3 / 32 rounded down: 11 men give 30 / 32 = 0, 12 give 33 / 32 = 1 and 23 give 66 / 32 = 2.
  const int three[][2] = {{2, 0}, {11, 0}, {12, 1}, {22, 1}, {23, 2}, {32, 2}};
  for (const auto& c : three) EXPECT_EQ(NetworkOutputBucket(shape, c[0]), c[1]) << c[0];
}

TEST(NetworkFormat, FeaturesAndTheReferenceReadTheBucketsTheyName) {
  const NetworkShape shape = TestShape(128, 4, 8);
  const NetworkData net = SeededNetworkData(21, shape, 200, 200, 100, 5000);
  // Black to move: White's king on f1, Black's on c8, a white rook on a1, a black pawn on h7.
  const NetMan men[] = {{F1, White, King}, {C8, Black, King}, {A1, White, Rook}, {Sq('h', 7), Black, Pawn}};
  NetFeatures f;
  // The side to move is followed by White's king and then Black's, in that fixed order whoever
  // moves.
  BuildNetFeatures(shape, men, 4, Black, F1, C8, f);
  ASSERT_EQ(f.count, 4);
  EXPECT_EQ(f.outputBucket, 0);
  for (int i = 0; i < 4; ++i) {
    // Black moves, so us is Black's view with the king on c8 and them is White's with the king on
    // f1. The features must keep the order of the men for this index by index check.
    EXPECT_EQ(f.us[i], NetworkInputIndex(shape, Black, C8, men[i].colour, men[i].type, men[i].square)) << i;
    EXPECT_EQ(f.them[i], NetworkInputIndex(shape, White, F1, men[i].colour, men[i].type, men[i].square)) << i;
  }
  // The men choose the output bucket: 17 men are bucket 4 of 8.
  NetMan many[17];
  // The thirteen added pawns run from e2 to a4 and overlap none of the first four men. Only their
  // number matters, as it lifts the count to 17.
  for (int i = 0; i < 17; ++i)
    many[i] = i < 4 ? men[i] : NetMan{static_cast<uint8_t>(Sq('a', 2) + i), White, Pawn};
  NetFeatures crowded;
  BuildNetFeatures(shape, many, 17, White, F1, C8, crowded);
  EXPECT_EQ(crowded.count, 17);
  EXPECT_EQ(crowded.outputBucket, 4);
  // The reference with bucket b is the one-bucket network made of bucket b's weights.
  for (int bucket = 0; bucket < 8; ++bucket) {
    NetworkData single = net;
    single.shape.outputBuckets = 1;
    // A bucket owns 256 output weights, 128 for each view, stored one bucket after another: bucket
    // 3 takes 768 to 1023. The feature weights are left as they are, so only the output layer
    // differs.
    single.outputWeights.assign(net.outputWeights.begin() + bucket * 256,
                                net.outputWeights.begin() + bucket * 256 + 256);
    single.outputBias.assign(1, net.outputBias[bucket]);
    NetFeatures inBucket = f;
    // The bucket is set by hand, overriding the 0 that four men give, so all eight are tried with
    // the same inputs.
    inBucket.outputBucket = bucket;
    NetFeatures first = f;
    // The reduced network holds just one bucket, so its index has to be 0 whichever bucket it was
    // cut from.
    first.outputBucket = 0;
    EXPECT_EQ(NetworkReferenceOutput(net, inBucket), NetworkReferenceOutput(single, first)) << bucket;
  }
}

}  // namespace

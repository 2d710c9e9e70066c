// Network files: a good one is taken; each kind of bad one is refused with
// its own reason and the network in use stays as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "NetworkFile.h"
#include "NetworkTestSupport.h"

namespace {

// The shape is compared first and && stops at a difference, so the block sizes taken from a are
// valid for b too when memcmp runs. The trailing factor 2 in each size is the bytes of an int16_t;
// the first shape's output weights take 2 * 256 * 1 * 2 = 1024 bytes. The output bias is compared
// as a whole array, whatever number of buckets is in use.
bool SameNetwork(const Network& a, const Network& b) {
  const size_t hidden = static_cast<size_t>(a.shape.hidden),
               outputs = static_cast<size_t>(a.shape.outputBuckets);
  return SameNetworkShape(a.shape, b.shape) && a.outputScale == b.outputScale &&
         std::memcmp(a.featureWeights, b.featureWeights, NetworkInputCount(a.shape) * hidden * 2) == 0 &&
         std::memcmp(a.featureBias, b.featureBias, hidden * 2) == 0 &&
         std::memcmp(a.outputWeights, b.outputWeights, 2 * hidden * outputs * 2) == 0 &&
         std::memcmp(a.outputBias, b.outputBias, sizeof a.outputBias) == 0;
}

TEST(NetworkFile, AGoodImageIsReadFieldByField) {
  std::vector<uint8_t> image = SeededImage(7, 300, 200, 100, 5000);
  ASSERT_EQ(image.size(), kNetworkFileBytes);
  // Known values at the first and last place of every block, little-endian.
  auto put16 = [&](size_t at, int16_t value) {
    image[at] = static_cast<uint8_t>(value);
    // The cast to unsigned comes before the shift so that a negative value yields its
    // two's-complement high byte: -2 is stored as 0xfe, 0xff.
    image[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
  };
  // Byte offsets of the blocks after the 36-byte header: feature weights at 36, feature bias at
  // 393252, output weights at 393764 and output bias at 394788. Each "- 2" below therefore hits
  // the last value of the block before it.
  const size_t w1 = 36, b1 = w1 + 2 * 768 * 256, w2 = b1 + 2 * 256, b2 = w2 + 2 * 512;
  put16(w1, -2);
  // Weights lie input by input, 256 neurons to each, so a swapped order of the two indexes would
  // put 3 and 4 in the wrong places.
  put16(w1 + 2 * 255, 3);  // input 0, neuron 255
  put16(w1 + 2 * 256, 4);  // input 1, neuron 0
  put16(b1 - 2, -5);       // input 767, neuron 255
  put16(b1, 6);
  put16(w2 - 2, -7);
  put16(w2, 8);
  put16(w2 + 2 * 256, 9);  // the other side's first weight
  put16(b2 - 2, -10);
  // The four bytes read low first make 0xffff3039, which is 12345 - 65536. All four differ from a
  // plain 16-bit value's, so a reader that dropped the upper half would return 12345.
  image[b2] = 0x39;
  image[b2 + 1] = 0x30;
  image[b2 + 2] = 0xff;
  image[b2 + 3] = 0xff;  // -53191
  image[32] = 0x90;
  image[33] = 0x01;  // output scale 400
  // The edits above left the stored checksum stale; it has to be made anew or the parse would be
  // refused.
  SealImage(image);
  auto network = std::make_unique<Network>();
  ASSERT_EQ(ParseNetwork(image.data(), image.size(), *network), NetworkFileOk);
  EXPECT_EQ(network->featureWeights[0], -2);
  EXPECT_EQ(network->featureWeights[255], 3);
  EXPECT_EQ(network->featureWeights[256], 4);
  // Index 196607, the last of 768 * 256 weights, matching the value written just before the bias
  // block.
  EXPECT_EQ(network->featureWeights[767 * 256 + 255], -5);
  EXPECT_EQ(network->featureBias[0], 6);
  EXPECT_EQ(network->featureBias[255], -7);
  EXPECT_EQ(network->outputWeights[0], 8);
  EXPECT_EQ(network->outputWeights[256], 9);
  EXPECT_EQ(network->outputWeights[511], -10);
  EXPECT_EQ(network->outputBias[0], -53191);
  EXPECT_EQ(network->outputScale, 400);
}

TEST(NetworkFile, ChecksumIsFnv1a64) {
  const uint8_t text[] = {'a'};
  // With a length of 0 no byte is hashed and the result is the algorithm's starting value.
  EXPECT_EQ(NetworkChecksum(text, 0), 14695981039346656037ull);
  EXPECT_EQ(NetworkChecksum(text, 1), 0xaf63dc4c8601ec8cull);
  const uint8_t word[] = {'f', 'o', 'o', 'b', 'a', 'r'};
  EXPECT_EQ(NetworkChecksum(word, 6), 0x85944171f73967e8ull);
}

TEST(NetworkFile, EveryKindOfBadFileIsRefusedAndTheNetworkInUseStays) {
  const std::vector<uint8_t> good = SeededImage(11, 200, 200, 100, 5000);
  ASSERT_EQ(UseNetworkBytes(good.data(), good.size()), NetworkFileOk);
  // Taken after the good network is in use, so every refusal below can be checked to leave the
  // number alone.
  const uint32_t generation = gNetworkGeneration;
  auto before = std::make_unique<Network>();
  // A separate copy is needed because gNetwork is the very object a faulty load might overwrite in
  // part.
  CopyNetwork(gNetwork, *before);

  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    NetworkFault fault;
  };
  // Works on a copy of the good image. Without sealing, the old checksum stays in place, which is
  // what the checksum cases rely on; with sealing, only the edit itself is wrong.
  auto changed = [&](auto change, bool seal) {
    std::vector<uint8_t> image = good;
    change(image);
    if (seal) SealImage(image);
    return image;
  };
  auto header = [&](auto change) {
    ImageHeader h;
    change(h);
    return SeededImage(11, 200, 200, 100, 5000, h);
  };
  std::vector<Case> cases;
  // data() of an empty vector may be null, so the length has to be judged before a byte is read.
  cases.push_back({"empty", {}, NetworkFileTruncated});
  cases.push_back(
      {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 20), NetworkFileTruncated});
  cases.push_back(
      {"weights cut", std::vector<uint8_t>(good.begin(), good.end() - 100), NetworkFileTruncated});
  cases.push_back({"checksum cut", std::vector<uint8_t>(good.begin(), good.end() - 1), NetworkFileTruncated});
  // The checksum is not renewed here, yet the expected reason is the length: size faults are
  // reported ahead of a checksum mismatch.
  cases.push_back({"a byte too many", changed([](auto& i) { i.push_back(0); }, false), NetworkFileTrailing});
  cases.push_back({"magic", changed([](auto& i) { i[3] = 'F'; }, true), NetworkFileMagic});
  cases.push_back({"version", header([](ImageHeader& h) { h.version = 3; }), NetworkFileVersion});
  cases.push_back({"inputs", header([](ImageHeader& h) { h.inputs = 769; }), NetworkFileSizes});
  cases.push_back({"hidden", header([](ImageHeader& h) { h.hidden = 512; }), NetworkFileSizes});
  cases.push_back({"outputs", header([](ImageHeader& h) { h.outputs = 2; }), NetworkFileSizes});
  cases.push_back({"activation", header([](ImageHeader& h) { h.activation = 0; }), NetworkFileActivation});
  cases.push_back({"QA", header([](ImageHeader& h) { h.qa = 127; }), NetworkFileScales});
  cases.push_back({"QB", header([](ImageHeader& h) { h.qb = 0; }), NetworkFileScales});
  cases.push_back({"output scale 0", header([](ImageHeader& h) { h.outputScale = 0; }), NetworkFileScales});
  cases.push_back(
      {"output scale < 0", header([](ImageHeader& h) { h.outputScale = -400; }), NetworkFileScales});
  cases.push_back(
      {"a weight flipped", changed([](auto& i) { i[5000] ^= 0x10; }, false), NetworkFileChecksum});
  // The last 8 bytes are the checksum and the 4 before them the output bias, so size - 9 is the
  // bias's final byte.
  cases.push_back(
      {"the bias flipped", changed([](auto& i) { i[i.size() - 9] ^= 1; }, false), NetworkFileChecksum});
  cases.push_back(
      {"checksum flipped", changed([](auto& i) { i.back() ^= 0x80; }, false), NetworkFileChecksum});
  // Each image is tried from memory and from a file, and both ways must give the same reason. The
  // network and its generation are checked every round, so the case that disturbed them is the one
  // named.
  for (const Case& c : cases) {
    EXPECT_EQ(UseNetworkBytes(c.image.data(), c.image.size()), c.fault) << c.what;
    const std::string path = WriteTemporaryFile("bad-network.qnn", c.image);
    EXPECT_EQ(UseNetworkFile(path), c.fault) << c.what << " from a file";
    EXPECT_TRUE(SameNetwork(gNetwork, *before)) << c.what;
    EXPECT_EQ(gNetworkGeneration, generation) << c.what;
    std::remove(path.c_str());
  }
  EXPECT_EQ(UseNetworkFile(::testing::TempDir() + "no-such-network.qnn"), NetworkFileMissing);
  EXPECT_EQ(UseNetworkFile(::testing::TempDir()), NetworkFileMissing) << "a folder";
  EXPECT_TRUE(SameNetwork(gNetwork, *before));

  // A good file then replaces it, and says so by its generation.
  const std::vector<uint8_t> other = SeededImage(12, 200, 200, 100, 5000);
  const std::string goodPath = WriteTemporaryFile("good-network.qnn", other);
  const NetworkFault loaded = UseNetworkFile(goodPath);
  // The result is kept and the file removed before the ASSERT, which would leave the function on
  // failure and skip the removal.
  std::remove(goodPath.c_str());
  ASSERT_EQ(loaded, NetworkFileOk);
  EXPECT_FALSE(SameNetwork(gNetwork, *before));
  EXPECT_NE(gNetworkGeneration, generation);
}

}  // namespace

namespace {

TEST(NetworkFile, ASecondVersionFileIsLoadedWhole) {
  // 512 neurons, 8 king buckets and 8 output buckets, so every block is larger than in the first
  // shape.
  const NetworkData net = SeededNetworkData(13, TestShape(512, 8, 8), 300, 300, 100, 5000);
  const std::vector<uint8_t> image = NetworkImage(net);
  const std::string path = WriteTemporaryFile("wide-network.qnn", image);
  std::vector<uint8_t> longer = image;
  longer.push_back(0);
  const std::string longerPath = WriteTemporaryFile("wide-network-longer.qnn", longer);
  const std::string shorterPath =
      WriteTemporaryFile("wide-network-shorter.qnn", std::vector<uint8_t>(image.begin(), image.end() - 1));
  // The two spoilt copies, one byte longer and one shorter, are tried first, so the good load that
  // follows also shows that a refusal does not hinder the next file.
  EXPECT_EQ(UseNetworkFile(longerPath), NetworkFileTrailing);
  EXPECT_EQ(UseNetworkFile(shorterPath), NetworkFileTruncated);
  const NetworkFault loaded = UseNetworkFile(path);
  std::remove(path.c_str());
  std::remove(longerPath.c_str());
  std::remove(shorterPath.c_str());
  ASSERT_EQ(loaded, NetworkFileOk);
  EXPECT_TRUE(SameNetworkShape(gNetwork.shape, net.shape));
  EXPECT_TRUE(gNetwork.kingViews);
  // The weights must start on a 64-byte boundary, for this larger storage as well.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(gNetwork.featureWeights) % 64, 0u);
  EXPECT_EQ(
      std::vector<int16_t>(gNetwork.featureWeights, gNetwork.featureWeights + net.featureWeights.size()),
      net.featureWeights);
  EXPECT_EQ(std::vector<int16_t>(gNetwork.featureBias, gNetwork.featureBias + 512), net.featureBias);
  EXPECT_EQ(std::vector<int16_t>(gNetwork.outputWeights, gNetwork.outputWeights + net.outputWeights.size()),
            net.outputWeights);
  EXPECT_EQ(std::vector<int32_t>(gNetwork.outputBias, gNetwork.outputBias + 8), net.outputBias);
  // And the first shape again: the storage shrinks back to it.
  const std::vector<uint8_t> first = SeededImage(14, 200, 200, 100, 5000);
  ASSERT_EQ(UseNetworkBytes(first.data(), first.size()), NetworkFileOk);
  EXPECT_TRUE(SameNetworkShape(gNetwork.shape, FirstNetworkShape()));
  EXPECT_FALSE(gNetwork.kingViews);
  // The count must be exact: 196608 feature weights, 256 biases and 512 output weights make
  // 197376, against 3154432 for the wide network just replaced. The output bias is not part of it.
  EXPECT_EQ(gNetwork.storageLanes, size_t{768 * 256 + 256 + 512});
}

}  // namespace

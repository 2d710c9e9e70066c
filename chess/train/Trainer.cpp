/*
 * Trains the evaluation network on stored game records. Loading splits the records by game into
 * training and held-out positions; a run then starts from a seeded network or a checkpoint and
 * walks the shuffled training positions batch by batch. For each batch a crew of threads turns
 * records into features and targets, each thread summing its own gradient, and after a barrier
 * they apply the Adam step to separate stretches of the weights. A finished epoch is followed by
 * validation, the quantized network file and a checkpoint. Shuffle and learning rate depend on the
 * epoch number, so a resumed run can carry on inside an epoch.
 */
#include "Trainer.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <sys/stat.h>
#include <thread>

#include "Random.h"

namespace {

// One position's forward and backward pass over the float network: the
// portable loops, and the same steps in AVX2 vectors, for any hidden size the
// format allows. Each half's hidden values are summed block by block over the
// rows of its active inputs (their king buckets are in the inputs already);
// the output weights and bias are the position's output bucket's.
struct PassPointers {
  // Also the stride from one row of w1 to the next. The shape checks admit multiples of 64 only,
  // so the vector loops in steps of 8 need no remainder.
  int hidden;
  const float* w1;
  const float* b1;
  const float* w2;  // [outputBuckets][2 * hidden]
  const float* b2;  // [outputBuckets]
  float* gw1;       // null: the loss alone
  float* gb1;
  float* gw2;
  float* gb2;
};

// grad must have the net's shape, since both are indexed with the same offsets. Without it all
// four gradient pointers stay null, and the passes test gw1 for the four.
PassPointers PointersOf(const FloatNetwork& net, FloatNetwork* grad) {
  PassPointers p{net.shape.hidden, net.w1.data(), net.b1.data(), net.w2.data(), net.b2.data(),
                 nullptr,          nullptr,       nullptr,       nullptr};
  if (grad != nullptr) {
    p.gw1 = grad->w1.data();
    p.gb1 = grad->b1.data();
    p.gw2 = grad->w2.data();
    p.gb2 = grad->b2.data();
  }
  return p;
}

// Worked in double because the exponential leaves a float's range early: y = -100 needs exp(100),
// about 2.7e43.
float Logistic(float y) { return static_cast<float>(1.0 / (1.0 + std::exp(-static_cast<double>(y)))); }

// Returns the squared error between the logistic of the output and the target. With gradient
// arrays present it adds this position's gradient to what they hold, so a batch is summed by
// calling it repeatedly.
double PositionPassGeneric(const PassPointers& p, const NetFeatures& f, float target) {
  const int H = p.hidden;
  // Start of the bucket's output weights: bucket 2 with 512 hidden neurons begins at 2048, and its
  // second half at 2560.
  const size_t outputAt = static_cast<size_t>(f.outputBucket) * 2 * H;
  alignas(64) float a[2][kMaxNetworkHidden];
  float y = p.b2[f.outputBucket];
  for (int half = 0; half < 2; ++half) {
    const uint16_t* active = half == 0 ? f.us : f.them;
    // __restrict promises the compiler that the sums and the weight row do not overlap, which lets
    // it vectorize the additions.
    float* __restrict acc = a[half];
    for (int j = 0; j < H; ++j) acc[j] = p.b1[j];
    for (int k = 0; k < f.count; ++k) {
      const float* __restrict row = p.w1 + size_t{active[k]} * H;
      for (int j = 0; j < H; ++j) acc[j] += row[j];
    }
    const float* w2 = p.w2 + outputAt + half * H;
    for (int j = 0; j < H; ++j) {
      float c = std::clamp(acc[j], 0.0f, 1.0f);
      y += c * c * w2[j];
    }
  }
  float prediction = Logistic(y);
  float error = prediction - target;
  // The loss-only return has to come before the first write, as the gradient pointers are null
  // here.
  if (p.gw1 == nullptr) return static_cast<double>(error) * error;
  // Derivative of the squared error by y, through the logistic: prediction 0.75 against target 0.5
  // gives 2 * 0.25 * 0.75 * 0.25 = 0.09375.
  float g = 2.0f * error * prediction * (1.0f - prediction);
  p.gb2[f.outputBucket] += g;
  for (int half = 0; half < 2; ++half) {
    const float* w2 = p.w2 + outputAt + half * H;
    float* __restrict gw2 = p.gw2 + outputAt + half * H;
    alignas(64) float delta[kMaxNetworkHidden];
    for (int j = 0; j < H; ++j) {
      float x = a[half][j];
      float c = std::clamp(x, 0.0f, 1.0f);
      gw2[j] += g * c * c;
      // The clamped square has slope 2x strictly between 0 and 1 and none outside. A neuron
      // saturated at 1 therefore still trains its output weight above, but passes nothing back to
      // the bias and the input rows.
      delta[j] = (x > 0.0f && x < 1.0f) ? g * w2[j] * 2.0f * x : 0.0f;
      p.gb1[j] += delta[j];
    }
    const uint16_t* active = half == 0 ? f.us : f.them;
    // An active input counts as 1 and an inactive one as 0, so each active row receives the same
    // delta and the other rows need no visit.
    for (int k = 0; k < f.count; ++k) {
      float* __restrict row = p.gw1 + size_t{active[k]} * H;
      for (int j = 0; j < H; ++j) row[j] += delta[j];
    }
  }
  return static_cast<double>(error) * error;
}

#if defined(__x86_64__)
// The target attribute lets this one function use AVX2 and FMA in a build for plain x86-64, so it
// may run only where TrainerCanUseAvx2 is true. Its sums are added in another order and with fused
// steps, so its results can differ from the portable pass in the last bits.
[[gnu::target("avx2,fma")]] double PositionPassAvx2(const PassPointers& p, const NetFeatures& f, float target) {
  const int H = p.hidden;
  const size_t outputAt = static_cast<size_t>(f.outputBucket) * 2 * H;
  alignas(64) float a[2][kMaxNetworkHidden];
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  __m256 sum = _mm256_setzero_ps();
  // Row after row, each read straight through: rows a multiple of 4 KiB apart
  // would fight for the same cache sets if read block by block side by side.
  for (int half = 0; half < 2; ++half) {
    const uint16_t* active = half == 0 ? f.us : f.them;
    float* acc = a[half];
    // Aligned loads and stores are used for the local arrays alone; the networks' vectors promise
    // no 32-byte alignment and need the unaligned forms.
    for (int j = 0; j < H; j += 8) _mm256_store_ps(acc + j, _mm256_loadu_ps(p.b1 + j));
    for (int k = 0; k < f.count; ++k) {
      const float* row = p.w1 + size_t{active[k]} * H;
      for (int j = 0; j < H; j += 8) {
        _mm256_store_ps(acc + j, _mm256_add_ps(_mm256_load_ps(acc + j), _mm256_loadu_ps(row + j)));
      }
    }
    const float* w2 = p.w2 + outputAt + half * H;
    for (int j = 0; j < H; j += 8) {
      __m256 c = _mm256_min_ps(_mm256_max_ps(_mm256_load_ps(acc + j), zero), one);
      sum = _mm256_fmadd_ps(_mm256_mul_ps(c, c), _mm256_loadu_ps(w2 + j), sum);
    }
  }
  alignas(32) float lanes[8];
  _mm256_store_ps(lanes, sum);
  float y = p.b2[f.outputBucket];
  for (int l = 0; l < 8; ++l) y += lanes[l];
  float prediction = Logistic(y);
  float error = prediction - target;
  if (p.gw1 == nullptr) return static_cast<double>(error) * error;
  float gs = 2.0f * error * prediction * (1.0f - prediction);
  p.gb2[f.outputBucket] += gs;
  // g2 already contains the 2 of the square's slope, so the delta below is g2 * w2 * x.
  const __m256 g = _mm256_set1_ps(gs), g2 = _mm256_set1_ps(2.0f * gs);
  alignas(64) float delta[kMaxNetworkHidden];
  for (int half = 0; half < 2; ++half) {
    const uint16_t* active = half == 0 ? f.us : f.them;
    const float* w2 = p.w2 + outputAt + half * H;
    float* gw2 = p.gw2 + outputAt + half * H;
    for (int j = 0; j < H; j += 8) {
      __m256 x = _mm256_load_ps(a[half] + j);
      __m256 c = _mm256_min_ps(_mm256_max_ps(x, zero), one);
      _mm256_storeu_ps(gw2 + j, _mm256_fmadd_ps(g, _mm256_mul_ps(c, c), _mm256_loadu_ps(gw2 + j)));
      // Each comparison yields a lane of all ones or all zeroes; and-ing the mask with the product
      // keeps the delta of a live neuron and turns the others into 0 without a branch.
      __m256 live = _mm256_and_ps(_mm256_cmp_ps(x, zero, _CMP_GT_OQ), _mm256_cmp_ps(x, one, _CMP_LT_OQ));
      __m256 d = _mm256_and_ps(live, _mm256_mul_ps(_mm256_mul_ps(g2, _mm256_loadu_ps(w2 + j)), x));
      _mm256_store_ps(delta + j, d);
      _mm256_storeu_ps(p.gb1 + j, _mm256_add_ps(_mm256_loadu_ps(p.gb1 + j), d));
    }
    for (int k = 0; k < f.count; ++k) {
      float* row = p.gw1 + size_t{active[k]} * H;
      for (int j = 0; j < H; j += 8) {
        _mm256_storeu_ps(row + j, _mm256_add_ps(_mm256_loadu_ps(row + j), _mm256_load_ps(delta + j)));
      }
    }
  }
  return static_cast<double>(error) * error;
}
#endif

// Loss and gradient are sums over the n positions, not means. CrewUpdate and the loss reports
// divide by the number of positions later.
double PassGeneric(const FloatNetwork& net, const NetFeatures* f, const float* t, int n, FloatNetwork* grad) {
  PassPointers p = PointersOf(net, grad);
  double loss = 0;
  for (int i = 0; i < n; ++i) loss += PositionPassGeneric(p, f[i], t[i]);
  return loss;
}

#if defined(__x86_64__)
// It carries the same target attribute as the pass it calls, since a compiler inlines such a
// function only into one with matching features.
[[gnu::target("avx2,fma")]] double PassAvx2(const FloatNetwork& net, const NetFeatures* f, const float* t, int n,
                                             FloatNetwork* grad) {
  PassPointers p = PointersOf(net, grad);
  double loss = 0;
  for (int i = 0; i < n; ++i) loss += PositionPassAvx2(p, f[i], t[i]);
  return loss;
}
#else
// Never chosen: without x86 there is no AVX2 path and TrainerCanUseAvx2 says so.
double PassAvx2(const FloatNetwork& net, const NetFeatures* f, const float* t, int n, FloatNetwork* grad) {
  return PassGeneric(net, f, t, n, grad);
}
#endif

// Shifts and odd multipliers make this a one-to-one mapping, so two different inputs never
// collide. Zero maps to zero.
uint64_t Mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  return x ^ (x >> 33);
}

// A Fisher-Yates shuffle whose generator is seeded from the run's seed and the epoch alone. From
// the same starting order it gives the same result each time, and a checkpoint can therefore store
// a batch number instead of the order.
void ShuffleFor(std::vector<uint32_t>& order, uint64_t seed, int epoch) {
  uint64_t state = Mix(seed * 1000003 + static_cast<uint64_t>(epoch) + 1);
  for (size_t i = order.size(); i > 1; --i) {
    // j runs from 0 to i - 1 inclusive, so an entry may stay where it is.
    size_t j = static_cast<size_t>(SplitMix64(state) % i);
    std::swap(order[i - 1], order[j]);
  }
}

// A directory is replaced by the .qdat files directly inside it. Any other path is passed on
// unchanged, even one that does not exist, so that the reader of the files reports it.
std::vector<std::string> ExpandPaths(const std::vector<std::string>& paths) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      std::vector<std::string> inside;
      if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
          std::string name = entry->d_name;
          if (name.size() > 5 && name.compare(name.size() - 5, 5, ".qdat") == 0) inside.push_back(path + "/" + name);
        }
        closedir(dir);
      }
      // readdir promises no order, while a file's place in the list feeds the held-out choice in
      // LoadTrainingSet. Sorting keeps that choice the same from run to run.
      std::sort(inside.begin(), inside.end());
      files.insert(files.end(), inside.begin(), inside.end());
    } else {
      files.push_back(path);
    }
  }
  return files;
}

// Adam on one stretch of parameters: the thread gradients summed (and zeroed), then the step.
void AdamStretch(float* w, float* m, float* v, float* const* grads, int threads, size_t begin, size_t end,
                 float scale, float lr, float correction1, float correction2, float limit) {
  // Threads may run this side by side on the same arrays as long as their begin..end stretches do
  // not overlap: each touches its own indices in the weights, the moments and all the gradients.
  const float beta1 = 0.9f, beta2 = 0.999f, epsilon = 1e-8f;
  for (size_t i = begin; i < end; ++i) {
    float g = 0;
    for (int t = 0; t < threads; ++t) {
      g += grads[t][i];
      // Clearing here readies the gradients for the next batch; no other step zeroes them between
      // batches.
      grads[t][i] = 0;
    }
    g *= scale;
    m[i] = beta1 * m[i] + (1 - beta1) * g;
    v[i] = beta2 * v[i] + (1 - beta2) * g * g;
    // The corrections undo the zero start of m and v. At step 1, m is 0.1 g and correction1 is
    // 0.1, so the quotient is g again; v gives g * g likewise, and the first step is about lr in
    // size whatever the gradient's scale.
    float step = lr * (m[i] / correction1) / (std::sqrt(v[i] / correction2) + epsilon);
    // Clamping after each step keeps the weights inside the range the quantized format can hold,
    // so training already feels the limit that rounding would impose.
    w[i] = std::clamp(w[i] - step, -limit, limit);
  }
}

}  // namespace

// False when the record gives fewer than two men or lacks a king of either colour; features is
// then left untouched. LoadTrainingSet uses this as its test for malformed records.
bool FeaturesFromRecord(const TrainingRecord& record, NetFeatures& features, const NetworkShape& shape) {
  RecordMan men[32];
  const int count = UnpackRecordMen(record, men);
  if (count < 2) return false;
  NetMan netMen[32];
  int kings[2] = {-1, -1};
  for (int i = 0; i < count; ++i) {
    netMen[i] = {men[i].square, men[i].colour, men[i].type};
    if (men[i].type == King) kings[men[i].colour & 1] = men[i].square;
  }
  if (kings[0] < 0 || kings[1] < 0) return false;
  BuildNetFeatures(shape, netMen, count, record.sideToMove, kings[1], kings[0], features);
  return true;
}

// Unlike the record's version this cannot refuse: a colour without a king would be treated as
// having it on square 0, so the board must hold both kings.
NetFeatures FeaturesFromBoard(const GameBoard& board, const NetworkShape& shape) {
  NetMan men[32];
  int count = 0;
  int kings[2] = {0, 0};
  // b is a copy from which PopLowestSquare takes one square per turn; the bound on count protects
  // the 32-entry array.
  for (Bitboard b = board.occupied; b != 0 && count < 32;) {
    const int square = PopLowestSquare(b);
    const int colour = ColourOnSquare(board, square), type = board.squares[square];
    men[count++] = {static_cast<uint8_t>(square), static_cast<uint8_t>(colour), static_cast<uint8_t>(type)};
    if (type == King) kings[colour & 1] = square;
  }
  NetFeatures features;
  BuildNetFeatures(shape, men, count, board.side[0].colour, kings[1], kings[0], features);
  return features;
}

// Mixes the game's result with the search score squashed by K, both from the side to move's view.
// A win (2) at score 0 with lambda 0.25 gives 0.25 * 1 + 0.75 * 0.5 = 0.625. scaleK must not be 0.
float RecordTarget(const TrainingRecord& record, double lambda, double scaleK) {
  double result = record.result * 0.5;
  return static_cast<float>(lambda * result + (1.0 - lambda) * Sigmoid(record.score / scaleK));
}

// Golden-section search for the K between 50 and 1000 that brings the squashed scores closest to
// the results, taking the error to have a single minimum there. An empty sample has error 0
// everywhere, which sends the search to the upper end.
double FitSigmoidScale(const std::vector<TrainingRecord>& records, const std::vector<uint32_t>& sample) {
  auto error = [&](double k) {
    double sum = 0;
    for (uint32_t i : sample) {
      double d = Sigmoid(records[i].score / k) - records[i].result * 0.5;
      sum += d * d;
    }
    return sum;
  };
  double lo = 50, hi = 1000;
  const double phi = 0.6180339887498949;
  // The first probes are about 412.9 and 637.1. Each turn keeps 0.618 of the interval, and one old
  // probe lands on a new probe's place, so a turn costs one pass over the sample; 16 turns bring
  // 950 below 0.5.
  double x1 = hi - phi * (hi - lo), x2 = lo + phi * (hi - lo);
  double e1 = error(x1), e2 = error(x2);
  while (hi - lo > 0.5) {
    if (e1 < e2) {
      hi = x2, x2 = x1, e2 = e1;
      x1 = hi - phi * (hi - lo), e1 = error(x1);
    } else {
      lo = x1, x1 = x2, e1 = e2;
      x2 = lo + phi * (hi - lo), e2 = error(x2);
    }
  }
  return (lo + hi) / 2;
}

#if defined(__x86_64__)
// Both features are asked for because the vector pass uses fused multiply-adds, which AVX2 alone
// does not include.
bool TrainerCanUseAvx2() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }
#else
bool TrainerCanUseAvx2() { return false; }
#endif

// Adds to grad without clearing it, so the caller must start from zeroes. The return value is the
// summed squared error measured with the weights as they stand.
double AccumulateGradient(const FloatNetwork& net, const NetFeatures* features, const float* targets, int count,
                          FloatNetwork& grad, bool avx2) {
  return avx2 ? PassAvx2(net, features, targets, count, &grad) : PassGeneric(net, features, targets, count, &grad);
}

double SummedLoss(const FloatNetwork& net, const NetFeatures* features, const float* targets, int count, bool avx2) {
  return avx2 ? PassAvx2(net, features, targets, count, nullptr) : PassGeneric(net, features, targets, count, nullptr);
}

// Fills the set with the decodable records and two index lists into them. A file that cannot be
// read ends the load with false, and the set then still holds what the earlier files gave.
bool LoadTrainingSet(const std::vector<std::string>& paths, int validationPermille, uint64_t maxPositions,
                     TrainingSet& set, std::string& report) {
  set.records.clear();
  set.train.clear();
  set.validation.clear();
  std::vector<std::string> files = ExpandPaths(paths);
  uint64_t malformed = 0, games = 0, heldGames = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    std::vector<TrainingRecord> records;
    if (!ReadTrainingFile(files[f], records)) {
      report = "cannot read " + files[f];
      return false;
    }
    int previousGame = -1;
    bool held = false;
    for (const TrainingRecord& record : records) {
      // The limit ends this file's loop but not the outer one: later files are still read, so an
      // unreadable one is reported even when its records would not be used.
      if (set.records.size() >= maxPositions) break;
      NetFeatures features;
      // The features are thrown away: decoding here drops bad records early, and CrewShare can
      // later decode without testing the result.
      if (!FeaturesFromRecord(record, features)) {
        ++malformed;
        continue;
      }
      // A change of number starts a new game, so a game's records must be consecutive to be
      // counted once. previousGame starts afresh for each file because files may reuse numbers.
      if (record.game != previousGame) {
        previousGame = record.game;
        // Whole games are held out, as neighbouring positions of one game are too alike to test
        // on. With 50 permille a game is held when its hash modulo 1000 is 0 to 49; the hash
        // depends on the file's place and the game number, so the same file list splits the same
        // way.
        held = Mix(Mix(f + 1) ^ record.game) % 1000 < static_cast<uint64_t>(validationPermille);
        ++games;
        heldGames += held ? 1 : 0;
      }
      (held ? set.validation : set.train).push_back(static_cast<uint32_t>(set.records.size()));
      // The index pushed above was the size before this line, which is this record's place;
      // swapping the two would shift the indices by one.
      set.records.push_back(record);
    }
  }
  report = std::to_string(files.size()) + " files, " + std::to_string(set.records.size()) + " positions, " +
           std::to_string(games) + " games (" + std::to_string(heldGames) + " held out: " +
           std::to_string(set.validation.size()) + " positions), " + std::to_string(malformed) + " malformed";
  return true;
}

namespace {

// Checkpoint file: "QCK3", uint64 step, int32 epoch, int32 batch, double K,
// the shape (uint32 hidden, king buckets, mirrored, output buckets, then the
// 64-byte king-bucket map), the weights, Adam's m and v (each w1 b1 w2 b2 as
// floats), then uint64 FNV-1a 64 of every byte before it. "QCK2" is the same
// without the shape, "QCKP" without the shape and the checksum: both hold the
// first shape.
constexpr char kCheckpointMagic[4] = {'Q', 'C', 'K', '3'};
constexpr char kUnshapedCheckpointMagic[4] = {'Q', 'C', 'K', '2'};
constexpr char kOldCheckpointMagic[4] = {'Q', 'C', 'K', 'P'};
constexpr size_t kCheckpointCountsBytes = 28;  // magic, step, epoch, batch, K
// Four uint32 and the map make 80 bytes, so in a shaped checkpoint the weights start at byte 108.
constexpr size_t kCheckpointShapeBytes = 4 * 4 + 64;

void PutBytes(std::vector<uint8_t>& out, const void* bytes, size_t size) {
  const size_t at = out.size();
  out.resize(at + size);
  // An empty vector may hand over a null pointer, which memcpy does not allow even for zero bytes.
  if (size > 0) std::memcpy(out.data() + at, bytes, size);
}

// TakeFloats reads the arrays back in this order and FloatsBytes counts them; the three must
// change together.
void PutFloats(std::vector<uint8_t>& out, const FloatNetwork& net) {
  for (const std::vector<float>* part : {&net.w1, &net.b1, &net.w2, &net.b2}) {
    PutBytes(out, part->data(), part->size() * sizeof(float));
  }
}

// With 768 inputs, 64 hidden neurons and one output bucket this is 49152 + 64 + 129 = 49345
// floats, or 197380 bytes.
size_t FloatsBytes(const NetworkShape& shape) {
  const size_t hidden = static_cast<size_t>(shape.hidden), outputs = static_cast<size_t>(shape.outputBuckets);
  return (static_cast<size_t>(NetworkInputCount(shape)) * hidden + hidden + outputs * (2 * hidden + 1)) *
         sizeof(float);
}

// Copies without a bounds check, so the caller must already have matched the buffer's length to
// the shape. Returns the place just after the floats taken, where the next network starts.
const uint8_t* TakeFloats(const uint8_t* p, const NetworkShape& shape, FloatNetwork& net) {
  ResizeFloatNetwork(net, shape);
  for (std::vector<float>* part : {&net.w1, &net.b1, &net.w2, &net.b2}) {
    std::memcpy(part->data(), p, part->size() * sizeof(float));
    p += part->size() * sizeof(float);
  }
  return p;
}

void PutShape(std::vector<uint8_t>& out, const NetworkShape& shape) {
  const uint32_t fields[4] = {static_cast<uint32_t>(shape.hidden), static_cast<uint32_t>(shape.kingBuckets),
                              shape.mirrored ? 1u : 0u, static_cast<uint32_t>(shape.outputBuckets)};
  PutBytes(out, fields, sizeof fields);
  PutBytes(out, shape.kingBucket, 64);
}

// False when the recorded shape is none the network format allows.
bool TakeShape(const uint8_t* p, NetworkShape& shape) {
  uint32_t fields[4];
  std::memcpy(fields, p, sizeof fields);
  std::memcpy(shape.kingBucket, p + sizeof fields, 64);
  // The ranges are tested while the fields are still unsigned, so a huge value is refused instead
  // of turning negative in the casts. The file size and the fixed arrays of the passes rely on
  // these bounds.
  if (fields[0] < 64 || fields[0] > kMaxNetworkHidden || fields[0] % 64 != 0) return false;
  if (fields[1] < 1 || fields[1] > kMaxKingBuckets || fields[2] > 1) return false;
  if (fields[3] < 1 || fields[3] > kMaxOutputBuckets) return false;
  shape.hidden = static_cast<int>(fields[0]);
  shape.kingBuckets = static_cast<int>(fields[1]);
  shape.mirrored = fields[2] == 1;
  shape.outputBuckets = static_cast<int>(fields[3]);
  for (int sq = 0; sq < 64; ++sq) {
    if (shape.kingBucket[sq] >= fields[1]) return false;
    // sq ^ 7 reflects a square within its row of eight, for example 12 to 11. A mirrored layout
    // has to give both squares the same bucket.
    if (shape.mirrored && shape.kingBucket[sq] != shape.kingBucket[sq ^ 7]) return false;
  }
  return true;
}

bool AllFinite(const FloatNetwork& net) {
  auto finite = [](const std::vector<float>& values) {
    for (float x : values) {
      if (!std::isfinite(x)) return false;
    }
    return true;
  };
  return finite(net.w1) && finite(net.b1) && finite(net.w2) && finite(net.b2);
}

// Up to `most` bytes of `path`; false when it cannot be read.
bool ReadAtMost(const std::string& path, size_t most, std::vector<uint8_t>& bytes, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot read checkpoint " + path + ": " + std::strerror(errno);
    return false;
  }
  bytes.resize(most);
  size_t got = std::fread(bytes.data(), 1, most, file);
  // The error flag must be read before fclose, after which the stream may not be touched.
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  // A file shorter than asked for is no error here; LoadCheckpoint judges the length itself.
  bytes.resize(got);
  if (readError) error = "cannot read checkpoint " + path;
  return !readError;
}

}  // namespace

bool SaveCheckpoint(const std::string& path, const TrainerState& state) {
  std::vector<uint8_t> bytes;
  // Reserving the full size spares the large buffer from being copied as it grows: header, shape,
  // three networks and the 8-byte checksum.
  bytes.reserve(kCheckpointCountsBytes + kCheckpointShapeBytes + 3 * FloatsBytes(state.net.shape) + 8);
  int32_t counts[2] = {state.epoch, state.batchIndex};
  PutBytes(bytes, kCheckpointMagic, 4);
  PutBytes(bytes, &state.step, 8);
  PutBytes(bytes, counts, 8);
  PutBytes(bytes, &state.scaleK, 8);
  PutShape(bytes, state.net.shape);
  PutFloats(bytes, state.net);
  PutFloats(bytes, state.m);
  PutFloats(bytes, state.v);
  // Taken before the checksum itself is appended, so it covers the magic, the counts, the shape
  // and all three networks.
  uint64_t sum = Fnv1a64(bytes.data(), bytes.size());
  PutBytes(bytes, &sum, 8);
  return ReplaceFileBytes(path, bytes);
}

// Reads the file twice: first the header, which tells the shape and so the exact length, then the
// whole. The last checks come after state has been filled, so after a false return state may be
// partly overwritten and must be dropped.
bool LoadCheckpoint(const std::string& path, TrainerState& state, std::string& error) {
  std::vector<uint8_t> bytes;
  const size_t headerBytes = kCheckpointCountsBytes + kCheckpointShapeBytes;
  if (!ReadAtMost(path, headerBytes, bytes, error)) return false;
  error = "checkpoint " + path + " is refused: ";
  const bool old = bytes.size() >= 4 && std::memcmp(bytes.data(), kOldCheckpointMagic, 4) == 0;
  const bool unshaped = bytes.size() >= 4 && std::memcmp(bytes.data(), kUnshapedCheckpointMagic, 4) == 0;
  if (!old && !unshaped && (bytes.size() < 4 || std::memcmp(bytes.data(), kCheckpointMagic, 4) != 0)) {
    error += "not a checkpoint";
    return false;
  }
  NetworkShape shape = FirstNetworkShape();
  size_t floatsAt = kCheckpointCountsBytes;
  if (!old && !unshaped) {
    if (bytes.size() < headerBytes) {
      error += "cut short";
      return false;
    }
    if (!TakeShape(bytes.data() + kCheckpointCountsBytes, shape)) {
      error += "a network shape the format does not allow";
      return false;
    }
    floatsAt = headerBytes;
  }
  const size_t size = floatsAt + 3 * FloatsBytes(shape) + 8;  // header, three networks, checksum
  // The oldest format ends where the checksum would begin, so 8 bytes fewer are expected.
  const size_t wanted = old ? size - 8 : size;
  std::string readError;
  // One byte more than wanted is asked for, so a file that is too long shows up as a wrong size
  // without being read to its end.
  if (!ReadAtMost(path, wanted + 1, bytes, readError)) {
    error = readError;
    return false;
  }
  if (bytes.size() != wanted) {
    error += bytes.size() < wanted ? "cut short" : "longer than a checkpoint";
    return false;
  }
  uint64_t sum = 0;
  if (!old) std::memcpy(&sum, bytes.data() + size - 8, 8);  // the format before checksums ends before it
  if (!old && sum != Fnv1a64(bytes.data(), size - 8)) {
    error += "damaged (its checksum does not match)";
    return false;
  }
  int32_t counts[2];
  // Offsets follow SaveCheckpoint: step at 4, epoch and batch at 12, K at 20. memcpy is needed
  // because byte 4 is not aligned for a 64-bit value.
  std::memcpy(&state.step, bytes.data() + 4, 8);
  std::memcpy(counts, bytes.data() + 12, 8);
  std::memcpy(&state.scaleK, bytes.data() + 20, 8);
  const uint8_t* p = bytes.data() + floatsAt;
  p = TakeFloats(p, shape, state.net);
  p = TakeFloats(p, shape, state.m);
  TakeFloats(p, shape, state.v);
  state.epoch = counts[0];
  state.batchIndex = counts[1];
  if (state.epoch < 0 || state.batchIndex < 0) {
    error += "a negative epoch or batch";
    return false;
  }
  // K divides the scores in RecordTarget and becomes the network's output scale, so zero, negative
  // and non-finite values are refused.
  if (!std::isfinite(state.scaleK) || state.scaleK <= 0) {
    error += "K is not a positive number";
    return false;
  }
  if (!AllFinite(state.net) || !AllFinite(state.m) || !AllFinite(state.v)) {
    error += "a weight that is not a finite number";
    return false;
  }
  error.clear();
  return true;
}

namespace {

// What the threads share for one training run.
struct Crew {
  int threads;
  bool avx2;
  const TrainingSet* set;
  TrainerState* state;
  const std::vector<uint32_t>* order;  // the batch's positions come from here
  // The calling thread changes these between passes, while the helpers wait at the barrier; during
  // a pass they are only read, so no lock is needed.
  size_t begin, end;                   // the batch (or validation stretch) in `order`
  bool validate;
  bool quit;
  float lr;
  double lambda;
  // One gradient per thread lets the shares be summed without locks; CrewUpdate adds them
  // together.
  std::vector<FloatNetwork> grads;
  std::vector<double> loss;
  std::vector<std::vector<NetFeatures>> features;
  std::vector<std::vector<float>> targets;
};

// First half of a pass: thread t decodes its share of the positions and leaves its summed loss,
// and in training its gradient, in its own slots. The weights are only read here.
void CrewShare(Crew& crew, int t) {
  size_t n = crew.end - crew.begin;
  // Rounding down at both ends leaves no gap and no overlap: 10 positions on 4 threads are cut at
  // 0, 2, 5, 7 and 10.
  size_t from = crew.begin + n * t / crew.threads, to = crew.begin + n * (t + 1) / crew.threads;
  std::vector<NetFeatures>& features = crew.features[t];
  std::vector<float>& targets = crew.targets[t];
  int count = 0;
  for (size_t i = from; i < to; ++i) {
    const TrainingRecord& record = crew.set->records[(*crew.order)[i]];
    FeaturesFromRecord(record, features[count], crew.state->net.shape);
    targets[count] = RecordTarget(record, crew.lambda, crew.state->scaleK);
    ++count;
  }
  crew.loss[t] = crew.validate ? SummedLoss(crew.state->net, features.data(), targets.data(), count, crew.avx2)
                               : AccumulateGradient(crew.state->net, features.data(), targets.data(), count,
                                                    crew.grads[t], crew.avx2);
}

// Second half of a training pass, to be entered once all threads have finished CrewShare, because
// each stretch sums the gradients of the whole crew.
void CrewUpdate(Crew& crew, int t) {
  TrainerState& s = *crew.state;
  const float scale = 1.0f / static_cast<float>(crew.end - crew.begin);
  // step must be at least 1 here: at 0 both corrections would be 0 and the Adam step would divide
  // by them. TrainEpochBatches counts it up before the pass.
  const float c1 = 1.0f - std::pow(0.9f, static_cast<float>(s.step));
  const float c2 = 1.0f - std::pow(0.999f, static_cast<float>(s.step));
  const size_t H = static_cast<size_t>(s.net.shape.hidden);
  std::vector<float*> g(crew.threads);
  const size_t rows = static_cast<size_t>(NetworkInputCount(s.net.shape));
  // Cut at whole input rows: 768 rows on 5 threads are split at 0, 153, 307, 460, 614 and 768. The
  // division comes before the multiplication by H, which keeps the cuts on row starts.
  const size_t from = rows * t / crew.threads * H, to = rows * (t + 1) / crew.threads * H;
  for (int k = 0; k < crew.threads; ++k) g[k] = crew.grads[k].w1.data();
  AdamStretch(s.net.w1.data(), s.m.w1.data(), s.v.w1.data(), g.data(), crew.threads, from, to, scale, crew.lr, c1,
              c2, kFeatureWeightLimit);
  // The remaining arrays are small beside w1, so the last thread does them alone.
  if (t != crew.threads - 1) return;
  for (int k = 0; k < crew.threads; ++k) g[k] = crew.grads[k].b1.data();
  AdamStretch(s.net.b1.data(), s.m.b1.data(), s.v.b1.data(), g.data(), crew.threads, 0, H, scale, crew.lr, c1, c2,
              kFeatureWeightLimit);
  for (int k = 0; k < crew.threads; ++k) g[k] = crew.grads[k].w2.data();
  AdamStretch(s.net.w2.data(), s.m.w2.data(), s.v.w2.data(), g.data(), crew.threads, 0, s.net.w2.size(), scale,
              crew.lr, c1, c2, kOutputWeightLimit);
  for (int k = 0; k < crew.threads; ++k) g[k] = crew.grads[k].b2.data();
  // b2 has no quantization limit, so the bound passed here is far beyond any ordinary bias.
  AdamStretch(s.net.b2.data(), s.m.b2.data(), s.v.b2.data(), g.data(), crew.threads, 0, s.net.b2.size(), scale,
              crew.lr, c1, c2, 1e9f);
}

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

namespace {

// The state the run starts from: the checkpoint to resume, or a seeded network
// with K given or fitted. False (said why) when the checkpoint is refused.
bool StartingState(const TrainingSet& set, const TrainerSettings& settings, TrainerState& state) {
  // On resume the weights, moments, counters and K all come from the file; settings.scaleK is not
  // consulted.
  if (!settings.resume.empty()) {
    std::string error;
    if (!LoadCheckpoint(settings.resume, state, error)) {
      std::fprintf(stderr, "quenlark-train: %s\n", error.c_str());
      return false;
    }
    // The buffers and the weight layout follow the shape, so a checkpoint of another shape is
    // refused rather than converted.
    if (!SameNetworkShape(state.net.shape, settings.shape)) {
      std::fprintf(stderr, "quenlark-train: checkpoint %s holds a network of %s, not the %s asked for\n",
                   settings.resume.c_str(), ShapeText(state.net.shape).c_str(), ShapeText(settings.shape).c_str());
      return false;
    }
    std::printf("resumed from %s: epoch %d, batch %d, K %.1f\n", settings.resume.c_str(), state.epoch,
                state.batchIndex, state.scaleK);
  } else {
    InitFloatNetwork(state.net, settings.seed, settings.shape);
    ResizeFloatNetwork(state.m, settings.shape);
    ResizeFloatNetwork(state.v, settings.shape);
    state.step = 0;
    state.epoch = 0;
    state.batchIndex = 0;
    state.scaleK = settings.scaleK;
    if (state.scaleK <= 0) {
      std::vector<uint32_t> sample;
      // The stride thins large sets: 5000000 positions give a stride of 2 and 2500000 samples.
      // Below 4000000 the stride is 1 and the whole set is used.
      for (size_t i = 0; i < set.train.size(); i += std::max<size_t>(1, set.train.size() / 2000000)) {
        sample.push_back(set.train[i]);
      }
      // K is rounded so that the targets use the same whole number that RunTraining passes on as
      // the output scale.
      state.scaleK = std::round(FitSigmoidScale(set.records, sample));
      std::printf("K fitted from %zu positions: %.0f\n", sample.size(), state.scaleK);
    }
  }
  return true;
}

// The crew's settings and each thread's buffers, for batches and validation stretches alike.
void PrepareCrew(Crew& crew, const TrainingSet& set, TrainerState& state, const TrainerSettings& settings) {
  crew.threads = std::max(1, settings.threads);
  crew.avx2 = TrainerCanUseAvx2() && !settings.portable;
  crew.set = &set;
  crew.state = &state;
  crew.quit = false;
  crew.lambda = settings.lambda;
  crew.grads.resize(crew.threads);
  crew.loss.assign(crew.threads, 0);
  crew.features.resize(crew.threads);
  crew.targets.resize(crew.threads);
  // Shares differ by at most one position, so the quotient plus 2 has room for the largest: 16384
  // on 6 threads reserves 2732 and needs 2731.
  const size_t share = static_cast<size_t>(settings.batch) / crew.threads + 2;
  // 65536 is the stretch ValidationLoss hands to one pass; the two numbers must change together or
  // a thread would write past its buffers.
  const size_t validationShare = 65536 / crew.threads + 2;
  for (int t = 0; t < crew.threads; ++t) {
    ResizeFloatNetwork(crew.grads[t], state.net.shape);
    crew.features[t].resize(std::max(share, validationShare));
    crew.targets[t].resize(std::max(share, validationShare));
  }
}

// Whether the run can go on from `state` with `batches` batches an epoch: 1
// (said why) when it cannot, or when the network of the epoch a checkpoint
// ends cannot be written again.
int CheckStartingPoint(const TrainerState& state, const TrainerSettings& settings, size_t batches,
                       int outputScale, const std::string& networkPath) {
  int status = 0;
  if (batches == 0) {
    std::fprintf(stderr, "quenlark-train: fewer training positions than one batch\n");
    status = 1;
  } else if (state.epoch > settings.epochs || (state.epoch == settings.epochs && state.batchIndex > 0)) {
    std::fprintf(stderr, "quenlark-train: checkpoint %s is at epoch %d batch %d, past --epochs %d\n",
                 settings.resume.c_str(), state.epoch, state.batchIndex, settings.epochs);
    status = 1;
  } else if (static_cast<size_t>(state.batchIndex) >= batches) {
    std::fprintf(stderr, "quenlark-train: checkpoint %s is at batch %d of an epoch of %zu batches (other data or"
                 " another --batch?)\n", settings.resume.c_str(), state.batchIndex, batches);
    status = 1;
  } else if (!settings.resume.empty() && state.epoch > 0 && state.batchIndex == 0) {
    // The network of the epoch the checkpoint ends: a kill may have come before it was written.
    std::vector<uint8_t> wanted = SerializeNetwork(QuantizeNetwork(state.net, outputScale));
    std::vector<uint8_t> found;
    if (FILE* file = std::fopen(networkPath.c_str(), "rb")) {
      uint8_t chunk[65536];
      size_t got;
      while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) found.insert(found.end(), chunk, chunk + got);
      std::fclose(file);
    }
    // Quantizing is repeatable, so a byte comparison tells whether the file belongs to this epoch.
    // A missing file reads as empty and is written; a network left one epoch ahead of the
    // checkpoint is put back.
    if (found != wanted) {
      if (!WriteNetworkFile(networkPath, QuantizeNetwork(state.net, outputScale))) {
        std::fprintf(stderr, "quenlark-train: cannot write %s: %s\n", networkPath.c_str(), std::strerror(errno));
        status = 1;
      } else {
        std::printf("%s written again: it was not epoch %d's\n", networkPath.c_str(), state.epoch);
      }
    }
  }
  if (status == 0 && state.epoch == settings.epochs) {
    std::printf("all %d epochs were trained already\n", settings.epochs);
  }
  return status;
}

// How far the integer evaluation strays from the float model, on held-out positions.
double QuantizationGap(const TrainingSet& set, const FloatNetwork& net, const NetworkData& q) {
  double sum = 0;
  int n = 0;
  // The stride spreads the sample over the held-out set: 5000 positions give a step of 3 and 1667
  // samples. The mean is therefore over at most 2000 positions.
  for (size_t i = 0; i < set.validation.size() && n < 2000; i += 1 + set.validation.size() / 2000, ++n) {
    NetFeatures f;
    FeaturesFromRecord(set.records[set.validation[i]], f, net.shape);
    // The float output is in units of the scale, so it is multiplied by outputScale to compare
    // centipawns with centipawns.
    sum += std::fabs(IntegerEvaluate(q, f) - FloatForward(net, f) * q.outputScale);
  }
  return n > 0 ? sum / n : 0.0;
}

// A non-finite loss stops the run before anything is saved: the last checkpoint stays the last good one.
bool LossIsFinite(double loss, const char* what, const TrainerState& state, const std::string& checkpointPath) {
  if (std::isfinite(loss)) return true;
  std::fprintf(stderr, "quenlark-train: the %s loss is not a finite number (epoch %d, batch %d); %s keeps the"
               " last good state\n", what, state.epoch + 1, state.batchIndex + 1, checkpointPath.c_str());
  return false;
}

// False (said why) when a weight is not finite or the checkpoint cannot be written.
bool SaveFiniteCheckpoint(const TrainerState& state, const std::string& checkpointPath) {
  // A batch's loss is taken before its step: the step itself may have left weights that are not finite.
  if (!AllFinite(state.net) || !AllFinite(state.m) || !AllFinite(state.v)) {
    std::fprintf(stderr, "quenlark-train: a weight is not a finite number after epoch %d batch %d; %s keeps the"
                 " last good state\n", state.epoch + 1, state.batchIndex, checkpointPath.c_str());
    return false;
  }
  if (SaveCheckpoint(checkpointPath, state)) return true;
  std::fprintf(stderr, "quenlark-train: cannot write %s: %s\n", checkpointPath.c_str(), std::strerror(errno));
  return false;
}

// The network first: a checkpoint that says an epoch is done comes with that epoch's network.
bool SaveEpoch(const TrainerState& state, const NetworkData& quantized, const std::string& networkPath,
               const std::string& checkpointPath) {
  if (!AllFinite(state.net)) return SaveFiniteCheckpoint(state, checkpointPath);  // refuses, and says why
  // If the run is killed between these two writes, the older checkpoint remains, and the resumed
  // run trains the remaining batches again and rewrites the network.
  if (!WriteNetworkFile(networkPath, quantized)) {
    std::fprintf(stderr, "quenlark-train: cannot write %s: %s\n", networkPath.c_str(), std::strerror(errno));
    return false;
  }
  return SaveFiniteCheckpoint(state, checkpointPath);
}

}  // namespace

namespace {

// The crew's threads: in each pass all threads take their share of the batch,
// then their stretch of the update; thread 0 is the caller's.
struct CrewThreads {
  // The barrier counts the calling thread as well as the helpers, so each wait needs the caller to
  // arrive too.
  explicit CrewThreads(int threads) : sync(threads) {}
  std::barrier<> sync;
  std::vector<std::thread> helpers;
};

// Each pass has three waits, and RunPass makes the same three for thread 0. Adding or dropping one
// on a single side would leave the threads waiting at different points.
void StartCrewThreads(Crew& crew, CrewThreads& threads) {
  auto work = [&crew, &threads](int t) {
    for (;;) {
      // Helpers rest here between passes. The crew's fields are set before the caller arrives, so
      // what they read afterwards is the new pass, or the quit flag.
      threads.sync.arrive_and_wait();
      if (crew.quit) return;
      CrewShare(crew, t);
      // No weight may change until all shares are done: others may still be reading the weights,
      // and the update needs their complete gradients.
      threads.sync.arrive_and_wait();
      if (!crew.validate) CrewUpdate(crew, t);
      // This wait lets the caller read the losses and alter the crew only after the last update
      // has finished.
      threads.sync.arrive_and_wait();
    }
  };
  for (int t = 1; t < crew.threads; ++t) threads.helpers.emplace_back(work, t);
}

// Must be called while the helpers rest at their first wait, that is, between passes. They see
// quit on waking and return, and joining them here keeps crew and barrier alive until they are
// gone.
void StopCrewThreads(Crew& crew, CrewThreads& threads) {
  crew.quit = true;
  threads.sync.arrive_and_wait();
  for (std::thread& helper : threads.helpers) helper.join();
}

// One pass of all threads over crew.begin .. crew.end; the summed loss.
double RunPass(Crew& crew, CrewThreads& threads) {
  threads.sync.arrive_and_wait();
  CrewShare(crew, 0);
  threads.sync.arrive_and_wait();
  if (!crew.validate) CrewUpdate(crew, 0);
  threads.sync.arrive_and_wait();
  double sum = 0;
  // Added in thread order, so the rounding does not depend on which thread finished first.
  for (double l : crew.loss) sum += l;
  return sum;
}

// The mean loss on the held-out positions against the target of `lambda`
// (1: against the results alone).
double ValidationLoss(Crew& crew, CrewThreads& threads, double lambda) {
  const std::vector<uint32_t>& validation = crew.set->validation;
  const double trainingLambda = crew.lambda;
  crew.lambda = lambda;
  crew.validate = true;
  // order and the batch bounds are left pointing at the held-out list; RunTraining sets order
  // again for the next epoch, and TrainEpochBatches sets the bounds.
  crew.order = &validation;
  double sum = 0;
  for (size_t at = 0; at < validation.size(); at += 65536) {
    crew.begin = at;
    crew.end = std::min(validation.size(), at + 65536);
    sum += RunPass(crew, threads);
  }
  crew.lambda = trainingLambda;
  crew.validate = false;
  // With nothing held out the loss is reported as 0, which also passes the finite test in
  // FinishEpoch.
  return validation.empty() ? 0.0 : sum / static_cast<double>(validation.size());
}

// What one epoch's batches came to.
struct EpochTally {
  double loss = 0;
  size_t trained = 0;
  double seconds = 0;
  bool cut = false;  // stopped by --max-batches
};

// Trains the epoch's batches from state.batchIndex on, saving a checkpoint
// every checkpointBatches; 1 when a loss is not finite or a checkpoint fails.
int TrainEpochBatches(Crew& crew, CrewThreads& threads, const TrainerSettings& settings, size_t batches,
                      int& runBatches, const std::string& checkpointPath, EpochTally& tally) {
  TrainerState& state = *crew.state;
  const double start = Seconds();
  for (size_t b = static_cast<size_t>(state.batchIndex); b < batches; ++b) {
    // runBatches counts over all epochs of this run. The test comes before a batch, so a limit
    // reached with the epoch's last batch lets the loop end uncut and the epoch be finished.
    if (settings.maxBatches > 0 && runBatches >= settings.maxBatches) {
      tally.cut = true;
      break;
    }
    ++runBatches;
    crew.begin = b * settings.batch;
    crew.end = crew.begin + settings.batch;
    ++state.step;
    const double loss = RunPass(crew, threads);
    if (!LossIsFinite(loss, "training", state, checkpointPath)) return 1;
    // Each batch's loss was measured before its own step, so the sum describes weights that were
    // still moving, not those at the epoch's end.
    tally.loss += loss;
    tally.trained += static_cast<size_t>(settings.batch);
    // Advanced only after the pass, so a checkpoint names the next batch to train and a resumed
    // run neither repeats nor skips one.
    state.batchIndex = static_cast<int>(b + 1);
    if (settings.checkpointBatches > 0 && (b + 1) % settings.checkpointBatches == 0 &&
        !SaveFiniteCheckpoint(state, checkpointPath)) {
      return 1;
    }
  }
  tally.seconds = Seconds() - start;
  return 0;
}

// The end of an epoch: the validation losses, its line, its network and checkpoint.
int FinishEpoch(Crew& crew, CrewThreads& threads, const TrainingSet& set, const EpochTally& tally, int epoch,
                int outputScale, const std::string& networkPath, const std::string& checkpointPath) {
  TrainerState& state = *crew.state;
  const double validation = ValidationLoss(crew, threads, crew.lambda);
  // With lambda 1 the target is the game result alone, which allows runs with different lambdas to
  // be compared.
  const double resultLoss = ValidationLoss(crew, threads, 1.0);
  if (!LossIsFinite(validation, "validation", state, checkpointPath) ||
      !LossIsFinite(resultLoss, "validation", state, checkpointPath)) {
    return 1;
  }
  // The counters move on before saving: epoch 3 with batch 0 means that three epochs are complete.
  state.epoch = epoch + 1;
  state.batchIndex = 0;
  const NetworkData quantized = QuantizeNetwork(state.net, outputScale);
  std::printf("epoch %d train loss %.6f validation loss %.6f (results %.6f) positions/s %.0f time %.1f s lr %.6f"
              " quantization gap %.1f cp\n",
              epoch + 1, tally.trained > 0 ? tally.loss / static_cast<double>(tally.trained) : 0.0, validation,
              resultLoss, tally.seconds > 0 ? static_cast<double>(tally.trained) / tally.seconds : 0.0,
              tally.seconds, crew.lr, QuantizationGap(set, state.net, quantized));
  // Output to a pipe or file is buffered; flushing makes the epoch's line visible before the next
  // one has been trained.
  std::fflush(stdout);
  return SaveEpoch(state, quantized, networkPath, checkpointPath) ? 0 : 1;
}

}  // namespace

// Returns 0 when the run ended as asked, a stop by maxBatches included, and 1 after a refusal, a
// non-finite number or a failed write.
int RunTraining(const TrainingSet& set, const TrainerSettings& settings) {
  TrainerState state;
  if (!StartingState(set, settings, state)) return 1;
  const int outputScale = static_cast<int>(std::lround(state.scaleK));

  Crew crew;
  PrepareCrew(crew, set, state, settings);
  std::printf("network: %s\n", ShapeText(state.net.shape).c_str());
  std::printf("threads %d, %s path, batch %d, lambda %.2f, K %d, learning rate %g (x%.2f per epoch)\n",
              crew.threads, crew.avx2 ? "AVX2" : "portable", settings.batch, settings.lambda, outputScale,
              settings.learningRate, settings.learningRateDecay);
  std::fflush(stdout);
  CrewThreads threads(crew.threads);
  // From here on the function must leave through StopCrewThreads: destroying a thread that was not
  // joined ends the program. Failures below therefore set status instead of returning.
  StartCrewThreads(crew, threads);

  const std::string checkpointPath = settings.outDir + "/checkpoint.bin";
  const std::string networkPath = settings.outDir + "/network.qnn";
  // Only whole batches are trained: 100000 positions in batches of 16384 make 6 and leave 1696
  // over. The shuffle changes which positions those are from epoch to epoch.
  const size_t batches = set.train.size() / static_cast<size_t>(settings.batch);
  int status = CheckStartingPoint(state, settings, batches, outputScale, networkPath);
  int runBatches = 0;
  std::vector<uint32_t> order;
  for (int epoch = state.epoch; status == 0 && epoch < settings.epochs; ++epoch) {
    // Each epoch starts again from the unshuffled list. Shuffling the last epoch's order further
    // would make it depend on all earlier epochs, and a resumed run could not rebuild it.
    order = set.train;
    ShuffleFor(order, settings.seed, epoch);
    crew.order = &order;
    crew.validate = false;
    // Computed from the epoch number rather than carried along, so a resumed run gets the same
    // rate: 0.001 with decay 0.5 is 0.00025 in epoch 2.
    crew.lr = static_cast<float>(settings.learningRate * std::pow(settings.learningRateDecay, epoch));
    EpochTally tally;
    status = TrainEpochBatches(crew, threads, settings, batches, runBatches, checkpointPath, tally);
    if (status != 0) break;
    if (tally.cut) {
      // A run cut inside an epoch saves its checkpoint but writes no network file; that waits for
      // the end of the epoch.
      if (!SaveFiniteCheckpoint(state, checkpointPath)) status = 1;
      std::printf("stopped after %d batches: epoch %d, batch %d saved\n", runBatches, state.epoch + 1,
                  state.batchIndex);
      break;
    }
    status = FinishEpoch(crew, threads, set, tally, epoch, outputScale, networkPath, checkpointPath);
  }
  StopCrewThreads(crew, threads);
  return status;
}

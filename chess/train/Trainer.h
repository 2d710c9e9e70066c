// The trainer: training records turned into network inputs and targets, the
// batch gradient (a portable path and an AVX2 one chosen at run time), Adam
// on all threads, validation on whole held-out games, and checkpoints.
//
// Prediction p = sigmoid(y), where y is the float output (so the evaluation in
// centipawns is y * K); target t = lambda * result + (1 - lambda) *
// sigmoid(score / K), result 0, 0.5 or 1 for the side to move; loss (p - t)^2.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Network.h"
#include "TrainingRecord.h"

// The inputs of a record for a network of `shape`; false when the record is
// malformed (a man that is no man, or not one king of each colour).
bool FeaturesFromRecord(const TrainingRecord& record, NetFeatures& features,
                        const NetworkShape& shape = FirstNetworkShape());
// The inputs of a position (side[0] to move), men in rising square order as in a record.
NetFeatures FeaturesFromBoard(const GameBoard& board, const NetworkShape& shape = FirstNetworkShape());

inline double Sigmoid(double x) { return 1.0 / (1.0 + __builtin_exp(-x)); }

// The blended target of a record.
float RecordTarget(const TrainingRecord& record, double lambda, double scaleK);

// The K that makes sigmoid(score / K) fit the game results best (least
// squares over the records given), searched between 50 and 1000.
double FitSigmoidScale(const std::vector<TrainingRecord>& records, const std::vector<uint32_t>& sample);

// Gradient of the summed loss over `count` positions (their features built
// for `net`'s shape), added into `grad` (sized like `net`); returns the summed
// loss. `avx2` picks the AVX2 path (the caller checks the processor has it).
double AccumulateGradient(const FloatNetwork& net, const NetFeatures* features, const float* targets, int count,
                          FloatNetwork& grad, bool avx2);
// The summed loss alone.
double SummedLoss(const FloatNetwork& net, const NetFeatures* features, const float* targets, int count, bool avx2);
bool TrainerCanUseAvx2();  // AVX2 with FMA, which the trainer's fast path needs

struct TrainingSet {
  std::vector<TrainingRecord> records;
  std::vector<uint32_t> train;       // indices into records
  std::vector<uint32_t> validation;  // whole games, picked by a hash of file and game
};

// Reads every file (a directory stands for its *.qdat files, in name order)
// and splits the whole games; validationPermille of the games are held out.
// Malformed records are left out. False when a file cannot be read.
bool LoadTrainingSet(const std::vector<std::string>& paths, int validationPermille, uint64_t maxPositions,
                     TrainingSet& set, std::string& report);

struct TrainerSettings {
  int epochs = 10;
  int batch = 16384;
  double learningRate = 0.001;
  double learningRateDecay = 0.75;  // per epoch
  double lambda = 0.25;
  double scaleK = 0;  // 0: fitted from the data
  int threads = 8;
  uint64_t seed = 1;
  int checkpointBatches = 500;
  bool portable = false;  // the portable path even where AVX2 is there
  int maxBatches = 0;     // stop after this many batches of this run (checkpoint saved); 0: no limit
  std::string outDir;
  std::string resume;  // a checkpoint to go on from, whose shape must be this one
  NetworkShape shape = FirstNetworkShape();
};

// Trains and writes, in outDir, network.qnn and then checkpoint.bin after
// every epoch (and the checkpoint every checkpointBatches batches); prints one
// line per epoch. A resume from the end of an epoch writes that epoch's
// network again when network.qnn is not it. Returns 0 on success, 1 on a
// failed write, a checkpoint that does not fit the run, or a loss that is not
// finite (training stops there, nothing more saved).
int RunTraining(const TrainingSet& set, const TrainerSettings& settings);

// Adam's state beside the weights: what a checkpoint holds.
struct TrainerState {
  FloatNetwork net;
  FloatNetwork m;
  FloatNetwork v;
  uint64_t step;
  int epoch;       // epochs finished
  int batchIndex;  // batches of the current epoch finished
  double scaleK;
};
// A checkpoint carries the network's shape and a checksum; a damaged one, or
// one with a shape the format does not allow, a negative count, a K that is
// not positive or a weight that is not finite, is refused with `error` saying
// why. The two formats before the shape was recorded read as the first shape.
bool SaveCheckpoint(const std::string& path, const TrainerState& state);
bool LoadCheckpoint(const std::string& path, TrainerState& state, std::string& error);

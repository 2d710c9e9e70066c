/*
 * Turns a pair of accumulators into a score: each half of the output weights is applied to one
 * side's accumulator, the mover's first, then the summed result is rescaled and clamped to 3000
 * either way.
 */
#include "NetworkEvaluate.h"

#include "NetworkKernels.h"

EvaluationMode gEvaluationMode = EvaluationClassic;

int64_t NetworkOutputCentipawns(const AccumulatorEntry& entry, int us) {
  const int32_t sumUs = gNetworkKernels->outputSum(entry.values[us], gNetwork.outputWeights);
  const int32_t sumThem =
      gNetworkKernels->outputSum(entry.values[us ^ 1], gNetwork.outputWeights + kNetworkHidden);
  // Each sum fits 32 bits, but two near their limit of 2139029760 would overflow together, so they
  // are added in 64.
  const int64_t total = static_cast<int64_t>(sumUs) + sumThem;   // units QA * QA * QB
  const int64_t out = total / kNetworkQA + gNetwork.outputBias;  // units QA * QB
  return out * gNetwork.outputScale / (kNetworkQA * kNetworkQB);
}

int NetworkEvaluate(AccumulatorStack& stack, const GameBoard& board, int ply) {
  const int64_t cp = NetworkOutputCentipawns(AccumulatorFor(stack, board, ply), board.side[0].colour);
  if (cp > kNetworkScoreLimit) return kNetworkScoreLimit;
  if (cp < -kNetworkScoreLimit) return -kNetworkScoreLimit;
  return static_cast<int>(cp);
}

/*
 * Turns a position's two accumulators into a clamped centipawn score, the side to move's view
 * taking the first half of the bucket's weights.
 */
#include "NetworkEvaluate.h"

#include "NetworkKernels.h"

EvaluationMode gEvaluationMode = EvaluationClassic;

int64_t NetworkOutputCentipawns(const AccumulatorEntry& entry, int us) {
  const int hidden = gNetwork.shape.hidden;
  // Each bucket owns 2 * hidden weights: with hidden 256, bucket 3 starts at 1536.
  const int16_t* weights = gNetwork.outputWeights + static_cast<size_t>(entry.outputBucket) * 2 * hidden;
  const int64_t sumUs = gNetworkKernels->outputSum(entry.values[us], weights, hidden);
  const int64_t sumThem = gNetworkKernels->outputSum(entry.values[us ^ 1], weights + hidden, hidden);
  const int64_t total = sumUs + sumThem;                                             // units QA * QA * QB
  // The bias is in QA * QB, so one QA is divided out before adding it.
  const int64_t out = total / kNetworkQA + gNetwork.outputBias[entry.outputBucket];  // units QA * QB
  return out * gNetwork.outputScale / (kNetworkQA * kNetworkQB);
}

int NetworkEvaluate(AccumulatorStack& stack, const GameBoard& board, int ply) {
  const int64_t cp = NetworkOutputCentipawns(AccumulatorFor(stack, board, ply), board.side[0].colour);
  // Clamped while still 64 bits wide, so the final cast loses nothing.
  if (cp > kNetworkScoreLimit) return kNetworkScoreLimit;
  if (cp < -kNetworkScoreLimit) return -kNetworkScoreLimit;
  return static_cast<int>(cp);
}

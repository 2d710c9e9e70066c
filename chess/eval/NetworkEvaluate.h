// The network's evaluation of a position: the output layer on the side to
// move's and the other side's accumulators, in centipawns of the classic
// scale, clamped well inside the mate scores.
#pragma once

#include <cstdint>

#include "Accumulator.h"
#include "Board.h"

constexpr int kNetworkScoreLimit = 3000;

// The evaluation the search uses: classic unless a front end chose the network.
enum EvaluationMode : uint8_t { EvaluationClassic = 0, EvaluationNetwork = 1 };
extern EvaluationMode gEvaluationMode;

// The integer output before the clamp, side `us` to move, from one pair of accumulators (and the
// output bucket their men chose).
int64_t NetworkOutputCentipawns(const AccumulatorEntry& entry, int us);

// Side[0]'s score from the network: the accumulators at `ply` of `stack` (Accumulator.h), clamped.
int NetworkEvaluate(AccumulatorStack& stack, const GameBoard& board, int ply);

// The static evaluation as the search asks for it: the classic one with the
// thread's pawn table, or the network's with the thread's accumulators.
#pragma once

#include "DrawishScaling.h"
#include "Evaluate.h"
#include "NetworkEvaluate.h"
#include "SearchThread.h"

// `board` is a record of this thread's search at `ply` (the classic
// evaluation swaps its sides in place and back).
inline int StaticEvaluation(SearchThread& thread, const GameBoard& board, int ply, int alpha, int beta) {
  if (gEvaluationMode == EvaluationNetwork) return NetworkEvaluate(*thread.accumulators, board, ply);
  return Evaluate(const_cast<GameBoard&>(board), *thread.pawns, alpha, beta);
}

// The same for quenlark-uci's own search: the network's score scaled down
// where the material usually draws (the classic evaluation has its own rules).
inline int EngineStaticEvaluation(SearchThread& thread, const GameBoard& board, int ply, int alpha, int beta) {
  if (gEvaluationMode == EvaluationNetwork) {
    return ScaleDrawishScore(board, NetworkEvaluate(*thread.accumulators, board, ply));
  }
  return Evaluate(const_cast<GameBoard&>(board), *thread.pawns, alpha, beta);
}

// The engine search's rules of thumb, one function each, so that the search
// reads as a list of decisions and each margin can be tried on its own. The
// console's search uses none of them.
#pragma once

#include "Search.h"

// Pruning and extensions stay away from mates and table results.
constexpr int kDecisiveBound = kTablebaseWinBound;
inline bool IsDecisive(int score) { return score >= kDecisiveBound || score <= -kDecisiveBound; }

// The bonus of a move that cut off at `depth`, and the malus of the quiet
// moves tried before it; never beyond the history's limit.
inline int HistoryBonus(int depth) {
  const int bonus = 150 * depth - 100;
  return bonus < 1600 ? bonus : 1600;
}

// Reverse futility: at a shallow node off the principal variation, an
// evaluation this far above beta is trusted to hold without a search.
constexpr int kReverseFutilityDepth = 8;
inline bool ReverseFutilityPrunes(int depth, int staticEval, int beta, bool improving) {
  if (depth > kReverseFutilityDepth || IsDecisive(beta) || IsDecisive(staticEval)) return false;
  return staticEval - 80 * (depth - (improving ? 1 : 0)) >= beta;
}

// The null move: tried when the evaluation is at least beta, and searched
// shallower the deeper the node and the further the evaluation stands above beta.
inline int NullMoveReduction(int depth, int staticEval, int beta) {
  int lead = (staticEval - beta) / 200;
  if (lead > 3) lead = 3;
  return 3 + depth / 3 + lead;
}

// Late-move pruning: how many quiet moves a shallow node searches at most.
constexpr int kLateMovePruningDepth = 8;
inline int LateMoveQuietLimit(int depth, bool improving) { return (3 + depth * depth) / (improving ? 1 : 2); }

// Futility: a quiet move cannot lift an evaluation this far below alpha.
constexpr int kFutilityDepth = 6;
inline bool FutilityPrunes(int depth, int staticEval, int alpha) {
  return depth <= kFutilityDepth && staticEval + 100 + 100 * depth <= alpha;
}

// Exchange pruning: the least exchange balance on the target square (in
// the exchange's own units, a pawn is 10) that a move keeps at `depth`.
constexpr int kQuietExchangeDepth = 8;
constexpr int kCaptureExchangeDepth = 6;
inline int QuietExchangeFloor(int depth) { return -3 * depth; }
inline int CaptureExchangeFloor(int depth) { return -10 * depth; }

// Late-move reductions: the base from depth and move number (1 the first move).
void FillReductionTable();
int LateMoveReductionBase(int depth, int number);

// The reduction of a quiet move searched late, from its base: less for the
// killers and the counter move, checks, pawns to the seventh rank and moves
// with a good history; more off the principal variation. Never so deep
// that the move skips the quiescence search: at most newDepth - 1.
struct QuietMoveFacts {
  int depth;
  int number;  // 1 for the first move searched
  int newDepth;
  int history;
  bool isPV;
  bool killerOrCounter;
  bool givesCheck;
  bool pawnToSeventh;
};
int QuietMoveReduction(const QuietMoveFacts& facts);

// The singular test's margin under the table's score, and its depth.
constexpr int kSingularDepth = 8;
inline int SingularBeta(int tableScore, int depth) { return tableScore - 2 * depth; }
inline int SingularSearchDepth(int depth) { return (depth - 1) / 2; }

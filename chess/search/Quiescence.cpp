#include "Quiescence.h"

#include "AttackTables.h"
#include "DeadDraws.h"
#include "MakeMove.h"
#include "MoveGen.h"
#include "NextMoves.h"
#include "Search.h"
#include "SearchThread.h"
#include "StaticEvaluation.h"
#include "TranspositionTable.h"

namespace {

// No capture sequence can bring back more than this; a pawn about to queen might.
constexpr int kDeltaMargin = 1050;

template <bool kUsesTable>
int QuiescenceNode(SearchThread& thread, const GameBoard& board, int qdepth, int alpha, int beta, int ply);

template <bool kUsesTable>
int AnswerCheck(SearchThread& thread, const GameBoard& board, int qdepth, int alpha, int beta, int ply) {
  Move buffer[kMaxMoves];
  int n = GetOutOfCheckMoves(board, buffer);
  int legal = 0;
  for (int i = 0; i < n; ++i) {
    GameBoard child = board;
    child.parent = &board;
    if (!MakeMove(child, buffer[i])) continue;
    SwapSides(child);
    ++legal;
    int v = -QuiescenceNode<kUsesTable>(thread, child, qdepth - 1, -beta, -alpha, ply + 1);
    if (v > alpha) {
      if (v >= beta) return v;
      alpha = v;
    }
  }
  if (legal == 0) return ply - kMateScore;
  return alpha;
}

// The captures (and the answers to check) below `board`, fail-hard inside the window.
template <bool kUsesTable>
int CaptureSearch(SearchThread& thread, const GameBoard& board, int qdepth, int alpha, int beta, int ply) {
  if ((qdepth == 27 || qdepth == 25) && KingInCheck(board)) {
    return AnswerCheck<kUsesTable>(thread, board, qdepth, alpha, beta, ply);
  }

  // The engine's quiescence (the one with the table) takes the engine's evaluation.
  int standPat = kUsesTable ? EngineStaticEvaluation(thread, board, ply, alpha, beta)
                            : StaticEvaluation(thread, board, ply, alpha, beta);
  if (standPat >= beta) return standPat;
  Bitboard seventhRank = gBitsForRank[board.side[0].colour == White ? 6 : 1];
  if (standPat + kDeltaMargin < alpha && (board.side[0].pawns & seventhRank) == 0) return standPat;
  if (standPat > alpha) alpha = standPat;
  if (qdepth <= 0) return alpha;

  Move buffer[kMaxMoves];
  int n = CaptureMoves(board, buffer);
  for (int i = 0; i < n; ++i) {
    const Move move = buffer[i];
    if (gPieceEstGain[board.squares[move.to]] < gPieceEstGain[board.squares[move.from]] &&
        SEEGain_WithXrays(move, board) < 0) {
      continue;
    }
    GameBoard child = board;
    child.parent = &board;
    if (!MakeMove(child, move)) continue;
    SwapSides(child);
    int v = -QuiescenceNode<kUsesTable>(thread, child, qdepth - 1, -beta, -alpha, ply + 1);
    if (v > alpha) {
      alpha = v;
      if (v >= beta) return v;
    }
  }
  return alpha;
}

// Quiescence entries have depth 0, below every entry of the main search,
// which therefore never takes their scores; one never replaces a deeper
// entry of its own position. Only the levels that answer checks (27 and 25)
// use the table: a deeper level stands pat in check, and its score would
// hide a mate from the levels above.
template <bool kUsesTable>
int QuiescenceNode(SearchThread& thread, const GameBoard& board, int qdepth, int alpha, int beta, int ply) {
  // A spent node budget ends the capture sequences too, which never look at the stop flag.
  if (thread.budgetSpent) return alpha;
  CountVisit(thread, ply);
  if constexpr (!kUsesTable) {
    return CaptureSearch<false>(thread, board, qdepth, alpha, beta, ply);
  } else {
    // A capture into a dead draw ends the sequence: nothing after it can win.
    if (IsDeadDraw(board)) return 0;
    if (qdepth != 27 && qdepth != 25) return CaptureSearch<true>(thread, board, qdepth, alpha, beta, ply);
    if (SearchAborted()) return alpha;
    const uint64_t key = board.hashKey;
    TTProbe probe;
    LookupInHashTable(key, 0, alpha, beta, ply, probe);
    if (probe.usable) return probe.score;
    const int v = CaptureSearch<true>(thread, board, qdepth, alpha, beta, ply);
    if (SearchAborted()) return alpha;
    if (!probe.found)
      SaveInHashTable(key, kNoMove, v, 0, ply, v >= beta ? BoundLower : v > alpha ? BoundExact : BoundUpper);
    return v;
  }
}

}  // namespace

int QuiescenceSearch(SearchThread& thread, const GameBoard& board, int qdepth, int alpha, int beta, int ply) {
  return QuiescenceNode<false>(thread, board, qdepth, alpha, beta, ply);
}

int EngineQuiescenceSearch(SearchThread& thread, const GameBoard& board, int qdepth, int alpha, int beta,
                           int ply) {
  return QuiescenceNode<true>(thread, board, qdepth, alpha, beta, ply);
}

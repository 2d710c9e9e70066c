#include "Quiescence.h"

#include "AttackTables.h"
#include "DeadDraws.h"
#include "MakeMove.h"
#include "MoveGen.h"
#include "NextMoves.h"
#include "Search.h"
#include "SearchThread.h"
#include "StaticEvaluation.h"

namespace {

// No capture sequence can bring back more than this; a pawn about to queen might.
constexpr int kDeltaMargin = 1050;

template <bool kEngineRules>
int QuiescenceNode(SearchThread& thread, const GameBoard& board, int qdepth, int alpha, int beta, int ply);

template <bool kEngineRules>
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
    int v = -QuiescenceNode<kEngineRules>(thread, child, qdepth - 1, -beta, -alpha, ply + 1);
    if (v > alpha) {
      if (v >= beta) return v;
      alpha = v;
    }
  }
  if (legal == 0) return ply - kMateScore;
  return alpha;
}

// The captures (and the answers to check) below `board`, fail-hard inside the window.
template <bool kEngineRules>
int CaptureSearch(SearchThread& thread, const GameBoard& board, int qdepth, int alpha, int beta, int ply) {
  if ((qdepth == 27 || qdepth == 25) && KingInCheck(board)) {
    return AnswerCheck<kEngineRules>(thread, board, qdepth, alpha, beta, ply);
  }

  // The engine's quiescence takes the engine's evaluation.
  int standPat = kEngineRules ? EngineStaticEvaluation(thread, board, ply, alpha, beta)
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
    int v = -QuiescenceNode<kEngineRules>(thread, child, qdepth - 1, -beta, -alpha, ply + 1);
    if (v > alpha) {
      alpha = v;
      if (v >= beta) return v;
    }
  }
  return alpha;
}

// The console's captures, or the engine's: its evaluation and its dead draws.
template <bool kEngineRules>
int QuiescenceNode(SearchThread& thread, const GameBoard& board, int qdepth, int alpha, int beta, int ply) {
  // A spent node budget ends the capture sequences too, which never look at the stop flag.
  if (thread.budgetSpent) return alpha;
  CountVisit(thread, ply);
  if constexpr (kEngineRules) {
    // A capture into a dead draw ends the sequence: nothing after it can win.
    if (IsDeadDraw(board)) return 0;
  }
  return CaptureSearch<kEngineRules>(thread, board, qdepth, alpha, beta, ply);
}

}  // namespace

int QuiescenceSearch(SearchThread& thread, const GameBoard& board, int qdepth, int alpha, int beta, int ply) {
  return QuiescenceNode<false>(thread, board, qdepth, alpha, beta, ply);
}

int EngineQuiescenceSearch(SearchThread& thread, const GameBoard& board, int qdepth, int alpha, int beta,
                           int ply) {
  return QuiescenceNode<true>(thread, board, qdepth, alpha, beta, ply);
}

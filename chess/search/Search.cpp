/*
 * Searches the tree below the root by alpha-beta, each score seen from the side to move and
 * negated on its way up a ply. A node settles draws and spent depth first, then passes through
 * EnterInteriorNode, the transposition table, the endgame tables and the cuts before moves, and
 * only then tries the batches NextMoves hands out. The clock, the Escape key or a spent budget
 * raises one shared stop flag, which interior nodes read on entry and again after each child.
 * Polling hangs on the low bits of the node count, so ScheduleKeyPoll shifts it by changing that
 * count alone.
 */
#include "Search.h"

#include "MakeMove.h"
#include "MoveGen.h"
#include "NextMoves.h"
#include "Quiescence.h"
#include "SearchThread.h"
#include "StaticEvaluation.h"
#include "TranspositionTable.h"

std::atomic<uint8_t> gAbortSearch{0};
MonotonicTime sPollNextTime = 0;
int32_t sPollInterval = 0;
uint8_t sPollDriftFree = 0;

static KeyPollHook sKeyPollHook = nullptr;

static_assert(kTTTablebaseScore == kTablebaseWinBound && kTTTablebaseTop == kTablebaseWinScore,
              "the table keeps table results relative to their node");
static_assert(kTablebaseWinScore <= kMateBound, "a table win stays below every mate");

TablebaseSearchHook sTablebases = {nullptr, 0, 1, true};

void SetSearchTablebases(TablebaseWdlProbe probe, int men, int probeDepth, bool rule50) {
  // A null probe forces men to 0, and Search tests men before it probes, so the null pointer is
  // never called.
  sTablebases = TablebaseSearchHook{probe, probe != nullptr ? men : 0, probeDepth, rule50};
}

void TablebaseScore(int wdl, bool rule50, int ply, int& score, int& bound) {
  const bool win = wdl == 4 || (wdl == 3 && !rule50);
  const bool loss = wdl == 0 || (wdl == 1 && !rule50);
  // The ply makes a nearer win score higher and a later loss less bad: at ply 6 a win is 9894 and
  // a loss -9894. A cursed win under rule50 is neither, so it scores an exact 0.
  score = win ? kTablebaseWinScore - ply : loss ? ply - kTablebaseWinScore : 0;
  bound = win ? BoundLower : loss ? BoundUpper : BoundExact;
}

void SetSearchKeyPollHook(KeyPollHook hook) { sKeyPollHook = hook; }

void ScheduleKeyPoll(int nodes) {
  if (nodes < 1) nodes = 1;
  if (nodes > 65536) nodes = 65536;
  // The next multiple of 65,536 comes after exactly `nodes` more interior nodes.
  uint64_t& count = gMainSearchThread.nodes;
  // Adding 2 rather than 1 keeps the count from ever running backwards: from 70,000 with 1,000
  // nodes asked for, it becomes 196,608 - 1,000 = 195,608.
  count = (((count >> 16) + 2) << 16) - static_cast<uint64_t>(nodes);
}

bool PollDeadline(const SearchThread& thread) {
  if (!IsMainSearchThread(thread)) return thread.budgetSpent;
  if ((thread.nodes & 65535) == 0 && sKeyPollHook != nullptr) {
    // Escape need not make this function return true, since EnterInteriorNode reads the stop flag
    // right after the poll.
    if (sKeyPollHook() == kEscapeKey) AbortSearch();
  }
  MonotonicTime now = MonotonicNow();
  if (now > sPollNextTime) {
    sPollNextTime = MonotonicAddMilliseconds(sPollDriftFree ? sPollNextTime : now, sPollInterval);
    AbortSearch();
    return true;
  }
  return false;
}

constexpr int kTablebaseEntryDepth = 63;  // any later search of the node takes it

bool ProbeTablebases(SearchThread& thread, const GameBoard& board, int alpha, int beta, int ply, int& score) {
  if ((board.side[0].castling | board.side[1].castling) & (CastleKingSide | CastleQueenSide)) return false;
  if (PopCount(board.occupied) > sTablebases.men) return false;
  const int wdl = sTablebases.probe(board);
  if (wdl < 0) return false;
  CountTablebaseHit(thread);
  int bound = BoundExact;
  TablebaseScore(wdl, sTablebases.rule50, ply, score, bound);
  // A bound inside the window proves too little to stop: a win at ply 4 gives at least 9896, which
  // cuts against a beta of 50 but not against one of 9950, where a mate may still be found.
  if (bound == BoundExact || (bound == BoundLower && score >= beta) || (bound == BoundUpper && score <= alpha)) {
    SaveInHashTable(board.hashKey, kNoMove, score, kTablebaseEntryDepth, ply, bound);
    return true;
  }
  return false;
}

bool EnterInteriorNode(SearchThread& thread, uint64_t key, int ply, int& alpha, int& beta) {
  __builtin_prefetch(sTT + TTBucketIndex(key));
  ++thread.nodes;
  if ((thread.nodes & 127) == 0 && PollDeadline(thread)) return true;
  if (SearchAborted()) return true;
  // At ply 5 the worst result is being mated here, -9995, and the best is mating with the next
  // move, 9994. When alpha already reaches that best, the window closes and the node ends.
  if (alpha < ply - kMateScore) alpha = ply - kMateScore;
  if (beta >= kMateScore - ply) beta = kMateScore - 1 - ply;
  return alpha >= beta;
}

// The cuts tried before any move at a node off the principal variation, not in
// check, with pieces and a null move allowed: the static evaluation far enough
// above beta at depth 1 or 2, then a passed move whose reduced search still
// fails high. True with `score` when one of them ends the node.
static bool CutBeforeMoves(SearchThread& thread, const GameBoard& board, int d, int alpha, int beta, int ply,
                           int& score) {
  bool haveEval = false;
  int staticEval = 0;
  if (beta <= kMateBound && d <= 2) {
    staticEval = StaticEvaluation(thread, board, ply, alpha, beta);
    haveEval = true;
    int margin = d == 1 ? 125 : 400;
    if (staticEval >= beta + margin) {
      // Taking the margin off keeps the score at beta or above: at depth 1 with beta 100, an
      // evaluation of 225 returns 100.
      score = staticEval - margin;
      return true;
    }
  }
  if (d >= 2) {
    if (!haveEval) staticEval = StaticEvaluation(thread, board, ply, alpha, beta);
    // Marked likely, as it mostly is: the passed move's board copy then stays as fast as a move's.
    if (staticEval >= beta - 200) [[likely]] {
      GameBoard child;
      MakeNullMove(board, child);
      PrincipalVariation scratch;
      // The child may not pass in its turn, so two null moves never follow each other. At d = 2
      // its depth is -1, which goes straight to quiescence.
      int v = -Search(thread, false, child, d < 6 ? d - 3 : d - 4, false, -beta, -beta + 1, ply + 1, scratch);
      // Neither a mate nor a table win behind a passed move is trusted.
      if (v >= beta) {
        score = v > kTablebaseWinBound ? beta : v;
        return true;
      }
    }
  }
  return false;
}

int Search(SearchThread& thread, bool isPV, const GameBoard& board, int depth, bool nullAllowed, int alpha, int beta,
           int ply, PrincipalVariation& pv) {
  pv.count = 0;
  // Tested before the visit is counted, so a thread that has spent its budget adds no more visits
  // while it unwinds.
  if (thread.budgetSpent) return alpha;
  CountVisit(thread, ply);
  if (board.halfMoveClock > 99) return 0;
  if (EarlierOccurrences(board, 1) > 0) return 0;  // one earlier occurrence is a draw
  if (depth < 1 || ply >= 63) return QuiescenceSearch(thread, board, kQuiescenceBudget, alpha, beta, ply);

  const uint64_t key = board.hashKey;
  if (EnterInteriorNode(thread, key, ply, alpha, beta)) return alpha;

  TTProbe probe;
  LookupInHashTable(key, depth, alpha, beta, ply, probe);
  // A principal-variation node takes only the move from the table, because returning here would
  // leave its line empty.
  if (probe.usable && !isPV) return probe.score;
  const Move hashMove = probe.found ? probe.move : kNoMove;

  // The distance tables are never asked here: win/draw/loss only, right after a capture or pawn move.
  if (sTablebases.men != 0 && board.halfMoveClock == 0 && depth >= sTablebases.probeDepth) {
    int score = 0;
    if (ProbeTablebases(thread, board, alpha, beta, ply, score)) return score;
  }

  const bool inCheck = KingInCheck(board);
  const int d = inCheck ? depth + 1 : depth;

  if (nullAllowed && !inCheck && !isPV && board.side[0].material > 0) {
    int score = 0;
    if (CutBeforeMoves(thread, board, d, alpha, beta, ply, score)) return score;
  }

  NextMovesState state;
  StartNextMoves(state, hashMove, inCheck);
  Move buffer[kMaxMoves];
  // Used only when d is above 3: at d = 4 it is 2, one ply less than the full 3, and from d = 5 on
  // it is two plies less.
  const int reducedDepth = d < 5 ? d - 2 : d - 3;
  int searched = 0;
  PrincipalVariation childPV;

  for (;;) {
    int n = NextMoves(board, state, &thread.killers, ply, buffer);
    if (n == 0) break;
    const int stage = state.stage;
    for (int i = 0; i < n; ++i) {
      const Move move = buffer[i];
      GameBoard child = board;
      child.parent = &board;
      // Illegal moves are dropped here and never counted, so searched is still 0 at the end only
      // for mate or stalemate.
      if (!MakeMove(child, move)) continue;
      SwapSides(child);
      int v = 0;
      if (isPV && searched == 0) {
        v = -Search(thread, true, child, d - 1, true, -beta, -alpha, ply + 1, childPV);
      } else {
        bool finished = false;
        if (stage == 3 && d > 3 && !inCheck && move.order <= 0 && !IsPawnToSecondOrSeventhRank(board, move) &&
            !KingInCheck(child)) {
          v = -Search(thread, false, child, reducedDepth, true, -alpha - 1, -alpha, ply + 1, childPV);
          finished = v <= alpha;
        }
        if (!finished) {
          // A window one point wide only asks whether the move beats alpha. With alpha 20 and beta
          // 60, a 35 at a principal-variation node is searched again with the full window for its
          // true score and line.
          v = -Search(thread, false, child, d - 1, true, -alpha - 1, -alpha, ply + 1, childPV);
          if (isPV && v > alpha && v < beta) {
            v = -Search(thread, true, child, d - 1, true, -beta, -alpha, ply + 1, childPV);
          }
        }
      }
      // An interrupted child returns a meaningless score, so the node leaves before it can reach
      // the line, the killers or the table.
      if (SearchAborted()) return alpha;
      ++searched;
      if (v > alpha) {
        SetPVFromChild(pv, move, childPV);
        if (v >= beta) {
          if (!inCheck && board.squares[move.to] == Empty && move.promotion == 0) {
            UpdateKillerMoves(thread.killers, ply, move);
          }
          SaveInHashTable(key, move, v, d, ply, BoundLower);
          return v;
        }
        alpha = v;
      }
    }
  }
  // The line is non-empty only if a move raised alpha, and that is how an exact score is told from
  // an upper bound.
  return LeaveInteriorNode(key, pv, hashMove, searched, inCheck, alpha, d, ply);
}

#include "EngineTablebases.h"

#include <cstdio>
#include <vector>

#include "Castling.h"
#include "Legal.h"
#include "MakeMove.h"
#include "MoveGen.h"
#include "ProtocolOutput.h"
#include "Search.h"
#include "SearchThread.h"
#include "Tablebases.h"

std::string gUciSyzygyPath;
int gUciSyzygyProbeDepth = 1;
bool gUciSyzygy50MoveRule = true;
int gUciSyzygyProbeLimit = kMaxSyzygyProbeLimit;

namespace {

int ProbeMen() {
  const int men = TablebaseMaxMen();
  return men < gUciSyzygyProbeLimit ? men : gUciSyzygyProbeLimit;
}

// The result a move keeps, as the ranking sees it: 4 win, 3 cursed win, 2
// draw, 1 blessed loss, 0 loss; without the 50-move rule the cursed wins are
// wins and the blessed losses losses.
int ResultClass(int wdl) {
  if (gUciSyzygy50MoveRule) return wdl;
  if (wdl == kTableCursedWin) return kTableWin;
  if (wdl == kTableBlessedLoss) return kTableLoss;
  return wdl;
}

// Within one result: a win reaches its next zeroing move soonest, a loss puts it off longest.
bool RanksBefore(const TableRootMove& a, const TableRootMove& b, int result) {
  if (result > kTableDraw) return a.dtz < b.dtz;
  if (result < kTableDraw) return a.dtz > b.dtz;
  return false;
}

// Fathom's own lines go to standard error, never to the GUI; a line it
// repeats (one per table as it frees them) is written once with its count.
void RelayLibraryOutput(const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size();) {
    size_t same = i + 1;
    while (same < lines.size() && lines[same] == lines[i]) ++same;
    if (same - i > 1) {
      std::fprintf(stderr, "Fathom: %s (%zu times)\n", lines[i].c_str(), same - i);
    } else {
      std::fprintf(stderr, "Fathom: %s\n", lines[i].c_str());
    }
    i = same;
  }
  std::fflush(stderr);
}

// Whether a position of the game since its last capture or pawn move stood twice.
bool GameHasRepeated(const GameBoard& board) {
  for (const GameBoard* node = &board; node != nullptr; node = node->parent) {
    if (EarlierOccurrences(*node, 1) > 0) return true;
    if (node->halfMoveClock == 0) break;
  }
  return false;
}

// A won root keeps the moves that lead to a position not seen before in the
// game (the search would call a return a draw), and once the game has
// repeated only those that reach the next zeroing move soonest: from then on
// the distance falls with every move, so the game can never come back.
int KeepProgress(const GameBoard& board, TableRootMove* ranked, int64_t* scores, int count) {
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    GameBoard child;
    if (!MakeChild(board, ranked[i].move, child)) continue;
    child.parent = &board;
    if (EarlierOccurrences(child, 1) > 0) continue;
    ranked[kept] = ranked[i];
    scores[kept] = scores[i];
    ++kept;
  }
  if (kept == 0) return count;  // every winning move returns: the ranking as it was (nothing was moved)
  if (!GameHasRepeated(board)) return kept;
  int quickest = kept;
  // The list is ordered by distance: the first entries are the quickest.
  for (int i = 1; i < kept; ++i) {
    if (ranked[i].dtz != ranked[0].dtz) {
      quickest = i;
      break;
    }
  }
  return quickest;
}

bool Zeroes(const GameBoard& board, Move move) {
  const uint64_t to = uint64_t{1} << move.to;
  return (board.side[0].pawns & (uint64_t{1} << move.from)) != 0 || (board.side[1].pieces & to) != 0;
}

// A win whose distance to zeroing and the clock together reach exactly 100
// is a win by Fathom's count, but the tables round some distances by a ply:
// such a move is kept only when no winning move leaves one ply to spare.
// The list is in order of distance; a zeroing move always spares them all.
int KeepSpareOfTheClock(const GameBoard& board, TableRootMove* ranked, int64_t* scores, int count) {
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    const bool zeroes = Zeroes(board, ranked[i].move);
    if (!zeroes && ranked[i].dtz + board.halfMoveClock > kSpareClockPlies) continue;
    ranked[kept] = ranked[i];
    scores[kept] = scores[i];
    ++kept;
  }
  return kept == 0 ? count : kept;
}

// Once the clock has run kQuickestFromClock plies without a zeroing move a
// won root keeps only the moves that reach the next one soonest: left to
// choose among equal wins the search may mark time until the clock leaves no
// choice, and then any ply the tables round may cost the win.
int KeepQuickestOnceTheClockRuns(const GameBoard& board, TableRootMove* ranked, int count) {
  if (board.halfMoveClock < kQuickestFromClock) return count;
  int quickest = 1;  // the list is in order of distance
  while (quickest < count && ranked[quickest].dtz == ranked[0].dtz) ++quickest;
  return quickest;
}

// The tables' result of each move from the WDL tables alone, when the
// distance tables cannot rank the root: the moves that keep the best result,
// in their order, for the search to choose among.
bool RankRootMovesByWdl(const GameBoard& board, const Move* moves, int count, TableRootMove* ranked) {
  for (int i = 0; i < count; ++i) {
    GameBoard child;
    if (!MakeChild(board, moves[i], child)) return false;
    child.parent = &board;
    Move replies[kMaxMoves];
    int wdl;
    if (LegalMoves(child, replies) == 0) {
      wdl = KingInCheck(child) ? kTableWin : kTableDraw;  // mate or stalemate
    } else {
      const int theirs = ProbeTablebaseWdlAnyClock(child);
      if (theirs < 0) return false;
      wdl = kTableWin - theirs;
    }
    ranked[i] = TableRootMove{moves[i], wdl, 0};
    CountTablebaseHit(gMainSearchThread);
  }
  return true;
}

const char* ResultName(int wdl) {
  static const char* const kNames[] = {"loss", "blessed loss", "draw", "cursed win", "win"};
  return wdl >= 0 && wdl <= 4 ? kNames[wdl] : "unknown";
}

}  // namespace

void SetSyzygyPath(const std::string& paths) {
  const std::string wanted = paths == "<empty>" ? std::string() : paths;
  // A GUI may send the same folders before every game: the tables loaded
  // from them stay as they are, and nothing is said.
  if (!wanted.empty() && wanted == gUciSyzygyPath && TablebaseMaxMen() > 0) return;
  gUciSyzygyPath = wanted;
  if (gUciSyzygyPath.empty()) {
    UnloadTablebases();
    ApplyTablebaseSettings();
    UciSendInfoString("Syzygy tables off");
    return;
  }
  const TablebaseLoad load = LoadTablebases(gUciSyzygyPath);
  RelayLibraryOutput(load.libraryOutput);
  for (const std::string& note : load.notes) UciSendInfoString("Syzygy: " + note);
  if (load.tables == 0) {
    UciSendInfoString("Syzygy: no tables found; playing without them");
  } else {
    UciSendInfoString("Syzygy: " + std::to_string(load.tables) + " tables found, up to " +
                      std::to_string(load.maxMen) + " pieces");
  }
  ApplyTablebaseSettings();
}

void ApplyTablebaseSettings() {
  const int men = ProbeMen();
  if (men >= 3) {
    SetSearchTablebases(ProbeTablebaseWdl, men, gUciSyzygyProbeDepth, gUciSyzygy50MoveRule);
  } else {
    SetSearchTablebases(nullptr, 0, gUciSyzygyProbeDepth, gUciSyzygy50MoveRule);
  }
}

void ResetTablebaseOptions() {
  gUciSyzygyPath.clear();
  gUciSyzygyProbeDepth = 1;
  gUciSyzygy50MoveRule = true;
  gUciSyzygyProbeLimit = kMaxSyzygyProbeLimit;
  UnloadTablebases();
  ApplyTablebaseSettings();
}

bool TablebasesInUse() { return ProbeMen() >= 3; }

int RankRootMovesByTables(const GameBoard& board, Move* moves, int64_t* scores, int count, bool& hasTableScore,
                          int& tableScore) {
  hasTableScore = false;
  tableScore = 0;
  if (!TablebasesInUse() || count == 0 || HasCastlingRights(board) || PopCount(board.occupied) > ProbeMen())
    return count;
  TableRootMove table[kMaxMoves];
  int tableCount = 0;
  // Each of our root moves with its table entry.
  TableRootMove ranked[kMaxMoves];
  int64_t rankedScores[kMaxMoves];
  const bool distances = ProbeTablebaseRoot(board, table, tableCount);
  if (distances) {
    CountTablebaseHit(gMainSearchThread);  // the root's probe, counted once
    for (int i = 0; i < count; ++i) {
      int k = 0;
      while (k < tableCount && !SameMove(table[k].move, moves[i])) ++k;
      if (k == tableCount) return count;
      ranked[i] = table[k];
      ranked[i].move = moves[i];
    }
  } else if (!RankRootMovesByWdl(board, moves, count, ranked)) {
    return count;
  }
  for (int i = 0; i < count; ++i) rankedScores[i] = scores[i];
  int best = kTableLoss;
  for (int i = 0; i < count; ++i) {
    if (ResultClass(ranked[i].wdl) > best) best = ResultClass(ranked[i].wdl);
  }
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (ResultClass(ranked[i].wdl) != best) continue;
    // Stable insertion by distance to zeroing.
    const TableRootMove entry = ranked[i];
    const int64_t score = rankedScores[i];
    int j = kept++;
    while (j > 0 && RanksBefore(entry, ranked[j - 1], best)) {
      ranked[j] = ranked[j - 1];
      rankedScores[j] = rankedScores[j - 1];
      --j;
    }
    ranked[j] = entry;
    rankedScores[j] = score;
  }
  if (best == kTableWin && distances) {
    // Only the rule's clock makes a win urgent.
    if (gUciSyzygy50MoveRule) {
      kept = KeepSpareOfTheClock(board, ranked, rankedScores, kept);
      kept = KeepQuickestOnceTheClockRuns(board, ranked, kept);
    }
    kept = KeepProgress(board, ranked, rankedScores, kept);
  } else if (best == kTableWin) {
    kept = KeepProgress(board, ranked, rankedScores, kept);
  }
  for (int i = 0; i < kept; ++i) {
    moves[i] = ranked[i].move;
    scores[i] = rankedScores[i];
  }
  int bound = 0;
  TablebaseScore(best, gUciSyzygy50MoveRule, 0, tableScore, bound);
  hasTableScore = true;
  return kept;
}

int ReportedScore(int searchScore, bool hasTableScore, int tableScore) {
  if (!hasTableScore || searchScore > kMateBound || searchScore < -kMateBound) return searchScore;
  return tableScore;
}

std::string TablebaseLine(const GameBoard& board) {
  if (TablebaseMaxMen() == 0) return std::string();
  int wdl = 0;
  int dtz = 0;
  if (ProbeTablebasePosition(board, wdl, dtz)) return std::string("tablebase ") + ResultName(wdl) + " dtz " + std::to_string(dtz);
  // Without its distance table the result alone, as if the clock were 0.
  wdl = ProbeTablebaseWdlAnyClock(board);
  if (wdl < 0) return "tablebase none";
  return std::string("tablebase ") + ResultName(wdl) + " (no distance table)";
}

/*
 * Builds the text of two reports, a perft count and an evaluation breakdown, and returns it as
 * lines without printing. The perft walks the root moves and hands each child to a recursive
 * counter, which can ask a stop hook between subtrees. Hook and stop flag are file-level state set
 * afresh by each report, so two perfts must not overlap. The evaluation report turns figures held
 * by side to move into White and Black columns.
 */
#include "PositionReports.h"

#include <cstdio>

#include "Clock.h"
#include "Evaluate.h"
#include "MakeMove.h"
#include "MoveGen.h"
#include "Perft.h"
#include "ProtocolOutput.h"

namespace {

// Below this many plies a subtree is counted in one go: it takes well under a millisecond.
constexpr int kPerftLookDepth = 3;

PerftStopHook sPerftStop = nullptr;
bool sPerftStopped = false;

// PerftCount, with a look at `sPerftStop` before every subtree of kPerftLookDepth plies.
uint64_t StoppablePerftCount(const GameBoard& board, int depth) {
  if (sPerftStopped) return 0;
  // Only subtrees deeper than three plies are split. In a perft 5 each root move arrives with
  // depth 4, the hook is asked once, and each reply goes whole to PerftCount with depth 3; a perft
  // of 4 or less never asks the hook.
  if (depth <= kPerftLookDepth || sPerftStop == nullptr) return PerftCount(board, depth);
  if (sPerftStop()) {
    sPerftStopped = true;
    // This 0 is no count: callers must look at sPerftStopped before using the sum.
    return 0;
  }
  Move list[kMaxMoves];
  const int count = GeneratePseudoLegalMoves(board, list);
  GameBoard child;
  uint64_t nodes = 0;
  for (int i = 0; i < count && !sPerftStopped; ++i) {
    // The generator's moves are pseudo-legal; MakeChild turns down the illegal ones, which must
    // add nothing.
    if (!MakeChild(board, list[i], child)) continue;
    nodes += StoppablePerftCount(child, depth - 1);
  }
  return nodes;
}

}  // namespace

std::vector<std::string> PerftReport(const GameBoard& board, int depth, PerftStopHook stop, bool* stopped) {
  std::vector<std::string> lines;
  const double start = MicrosecondClock();
  Move list[kMaxMoves];
  const int count = GeneratePseudoLegalMoves(board, list);
  GameBoard child;
  uint64_t nodes = 0;
  sPerftStop = stop;
  sPerftStopped = false;
  for (int i = 0; i < count; ++i) {
    if (!MakeChild(board, list[i], child)) continue;
    const uint64_t below = StoppablePerftCount(child, depth - 1);
    if (sPerftStopped) break;  // a move counted in part has no line
    nodes += below;
    lines.push_back(MoveToLAN(list[i]) + ": " + std::to_string(below));
  }
  // The hook ends with this call, while the flag stays readable for the lines below.
  sPerftStop = nullptr;
  if (stopped != nullptr) *stopped = sPerftStopped;
  if (sPerftStopped) return lines;
  const double seconds = (MicrosecondClock() - start) / 1e6;
  const unsigned long long rate =
      seconds > 0 ? static_cast<unsigned long long>(static_cast<double>(nodes) / seconds) : nodes;
  char total[128];
  std::snprintf(total, sizeof total, "nodes %llu time %.3f nps %llu", static_cast<unsigned long long>(nodes),
                seconds, rate);
  lines.push_back(total);
  return lines;
}

namespace {

// The header row uses the same widths, 21, 6 and 8, so a change here must be made there too.
std::string TermLine(const char* name, int white, int black) {
  char line[96];
  std::snprintf(line, sizeof line, "%-21s%6d%8d", name, white, black);
  return line;
}

}  // namespace

std::vector<std::string> EvaluationReport(const GameBoard& position) {
  GameBoard board = position;
  EvaluationTerms t;
  const int total = EvaluateTerms(board, gPawnTable, t);
  // Index 0 is the side to move; the report's columns are White then Black.
  const int w = board.side[0].colour == White ? 0 : 1;
  const int b = 1 - w;
  // The total is from the side to move's view: with Black to move w is 1, and a total of 30
  // becomes -30 for White.
  const int whiteView = w == 0 ? total : -total;
  std::vector<std::string> lines;
  char header[96];
  std::snprintf(header, sizeof header, "%-21s%6s%8s", "term", "White", "Black");
  lines.push_back(header);
  lines.push_back(TermLine("pawns", t.pawns[w], t.pawns[b]));
  lines.push_back(TermLine("pieces", t.pieces[w], t.pieces[b]));
  lines.push_back(TermLine("piece-square", t.pieceSquare[w], t.pieceSquare[b]));
  lines.push_back(TermLine("bishop pair", t.bishopPair[w], t.bishopPair[b]));
  if (t.drawnWithoutPawns) {
    lines.push_back("no pawns and too little material to mate: the score is 0");
  } else if (t.moppingUp) {
    // Like the total, the mop-up is one signed figure for the side to move, so it is negated when
    // Black moves.
    lines.push_back("mop-up of the bare king " + std::to_string(w == 0 ? t.mopUp : -t.mopUp));
  } else {
    const PositionalTerms& pw = t.positional[w];
    const PositionalTerms& pb = t.positional[b];
    lines.push_back(TermLine("castling", pw.castling, pb.castling));
    lines.push_back(TermLine("pawn structure", pw.pawnStructure, pb.pawnStructure));
    lines.push_back(TermLine("pawn support", pw.pawnSupport, pb.pawnSupport));
    lines.push_back(TermLine("blocked centre", pw.blockedCentre, pb.blockedCentre));
    lines.push_back(TermLine("rooks", pw.rooks, pb.rooks));
    lines.push_back(TermLine("early queen", pw.earlyQueen, pb.earlyQueen));
    lines.push_back(TermLine("king shelter", pw.kingShelter, pb.kingShelter));
    lines.push_back(TermLine(t.endgame ? "king square endgame" : "king square", pw.kingSquare, pb.kingSquare));
    lines.push_back(TermLine("positional", pw.total, pb.total));
    lines.push_back("positional difference " +
                    std::to_string(w == 0 ? t.positionalDifference : -t.positionalDifference));
  }
  lines.push_back("eval white " + std::to_string(whiteView));
  lines.push_back("eval side to move " + std::to_string(total));
  return lines;
}

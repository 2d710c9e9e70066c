/*
 * Turns one position into related ones by editing its FEN text, and rebuilds an evaluation from
 * its parts for comparison with Evaluate. LayeredScore adds the clamped positional difference to
 * RecomputedBase. Both scores are side[0] minus side[1].
 */
#include "EvalTestSupport.h"

#include <algorithm>
#include <initializer_list>
#include <sstream>
#include <vector>

#include "Evaluate.h"
#include "Fen.h"

namespace {

char SwapCase(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

}  // namespace

std::string MirrorFEN(const std::string& fen) {
  std::istringstream in(fen);
  std::string placement, toMove, castling, ep, half = "0", full = "1";
  in >> placement >> toMove >> castling >> ep >> half >> full;

  std::vector<std::string> ranks;
  std::string rank;
  for (char c : placement) {
    if (c == '/') {
      ranks.push_back(rank);
      rank.clear();
    } else {
      rank += SwapCase(c);
    }
  }
  ranks.push_back(rank);
  // Only the rank order turns over; files stay, so e4 lands on e5.
  std::reverse(ranks.begin(), ranks.end());
  std::string mirrored;
  for (size_t i = 0; i < ranks.size(); ++i) mirrored += (i ? "/" : "") + ranks[i];

  // Rights in the usual KQkq order; "-" when there are none.
  char rights[5] = {'-', 0, 0, 0, 0};
  int count = 0;
  for (char c : {'K', 'Q', 'k', 'q'}) {
    // Each right is looked up under the other colour's letter, so "Kq" becomes "Qk" and the output
    // order holds.
    if (castling != "-" && castling.find(SwapCase(c)) != std::string::npos) rights[count++] = c;
  }
  if (ep != "-") ep[1] = static_cast<char>('1' + '8' - ep[1]);
  return mirrored + " " + (toMove == "w" ? "b" : "w") + " " + rights + " " + ep + " " + half + " " + full;
}

std::string WithoutMen(const std::string& fen, char man) {
  // The FEN needs a space after the placement, or the final substr throws.
  const size_t end = fen.find(' ');
  std::string placement;
  int empty = 0;
  for (char c : fen.substr(0, end)) {
    if (c == man || (c >= '1' && c <= '8')) {
      // Removed men join neighbouring digits in one run: 4P3 gives 4 + 1 + 3 = 8, not 413.
      empty += c == man ? 1 : c - '0';
      continue;
    }
    if (empty) placement += static_cast<char>('0' + empty);
    empty = 0;
    placement += c;  // a man of another letter or the '/' between ranks
  }
  if (empty) placement += static_cast<char>('0' + empty);
  return placement + fen.substr(end);
}

int RecomputedBase(const GameBoard& board) {
  int sum[2] = {0, 0};
  for (int s = 0; s < 2; ++s) {
    const BoardSide& side = board.side[s];
    sum[s] += 100 * PopCount(side.pawns);
    for (int type = Knight; type <= Queen; ++type) sum[s] += gPieceValue[type] * PopCount(side.byType[type - 1]);
    for (int type = Pawn; type <= Queen; ++type) {
      // A copy, because PopLowestSquare empties it as the loop runs.
      Bitboard men = side.byType[type - 1];
      while (men) sum[s] += gPieceSquareValue[side.colour][type][PopLowestSquare(men)];
    }
    sum[s] += gPieceSquareValue[side.colour][King][side.kingSquare];
    if (PopCount(side.bishops) >= 2) sum[s] += 45;
  }
  return sum[0] - sum[1];
}

int LayeredScore(GameBoard& board, int endgame) {
  int mine = EvaluateMySidePosition(board, endgame);
  SwapSides(board);
  int theirs = EvaluateMySidePosition(board, endgame);
  // Swapping back restores the caller's board and keeps RecomputedBase's sign right. A difference
  // of 176 then adds only 160.
  SwapSides(board);
  return RecomputedBase(board) + std::clamp(mine - theirs, -160, 160);
}

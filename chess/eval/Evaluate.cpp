/*
 * Scores a position in layers, from cheap to costly: a draw test, then material and piece squares,
 * then either the mop-up score against a bare king or the positional terms. The scoring helpers
 * look from side[0], so the other side is scored by exchanging the sides, calling the same helper
 * and exchanging them back. EvaluateTerms follows the same path without a window and keeps each
 * figure. Its conditions and weights are written out a second time, so a change to one path has to
 * be made in the other.
 */
#include "Evaluate.h"

#include <algorithm>

#include "AttackTables.h"
#include "EvalTables.h"
#include "PawnStructure.h"

namespace {

// The positional difference is clamped to this; the early exit uses the same
// margin, so it never moves the result to the other side of the window.
constexpr int kPositionalLimit = 160;
constexpr int kBishopPair = 45;
// These sums are compared with BoardSide::material, so they must agree with the piece values used
// there. The one-point gap lets a sum name the pieces: 660 is two knights, 661 a knight and a
// bishop.
constexpr int kKnightAndBishop = 330 + 331;
constexpr int kTwoKnights = 2 * 330;
constexpr int kRookValue = 500;
// Combined non-pawn material up to this is the endgame.
constexpr int kEndgameMaterial = 1500;

constexpr Bitboard Bit(int square) { return 1ULL << square; }

// Holds only when neither side has pawns. Below 500 a side has at most one minor piece. Two
// knights (660) against a lone bishop is a draw, while bishop and knight (661) against a bare king
// is not.
bool IsDrawWithoutPawns(int m0, int m1) {
  return (m0 < kRookValue && (m1 == kTwoKnights || m1 < kRookValue)) || (m0 == kTwoKnights && m1 < kRookValue);
}

// A pawn on its starting square with any man directly in front of it.
int BlockedCentrePawns(const GameBoard& board, int colour) {
  // Takes the pawns of side[0], so `colour` must be that side's colour.
  const Bitboard pawns = board.side[0].pawns;
  const int step = colour == White ? 8 : -8;
  const int d = colour == White ? 11 : 51;  // d2 or d7
  const int e = d + 1;                      // e2 or e7
  int penalty = 0;
  if ((pawns & Bit(d)) && board.squares[d + step] != Empty) penalty += 20;
  if ((pawns & Bit(e)) && board.squares[e + step] != Empty) penalty += 20;
  return penalty;
}

int RookTerms(const BoardSide& mine, const BoardSide& theirs) {
  int score = 0;
  const int theirKingRank = RankOf(theirs.kingSquare);
  Bitboard rooks = mine.rooks;
  while (rooks) {
    const int square = PopLowestSquare(rooks);
    const Bitboard file = gFileBitsExceptMe[square];
    if ((file & mine.pawns) == 0) {
      // The mask leaves out the rook's own square, so a hit means a second rook. Each of the two
      // earns the 20, and each earns 10 more if the enemy has no pawn there: 60 for a doubled pair
      // on an open file.
      score += (file & mine.rooks) ? 20 : 10;
      if ((file & theirs.pawns) == 0) score += 10;
    }
    const int rank = RankOf(square);
    // The enemy king's rank picks the rank that counts: the one next to the edge on which the king
    // stands.
    if ((theirKingRank == 7 && rank == 6) || (theirKingRank == 0 && rank == 1)) score += 15;
  }
  return score;
}

}  // namespace

int Evaluate(GameBoard& board, const PawnTable& pawns, int alpha, int beta) {
  const int p0 = PopCount(board.side[0].pawns);
  const int p1 = PopCount(board.side[1].pawns);
  const int m0 = board.side[0].material;
  const int m1 = board.side[1].material;

  if (p0 == 0 && p1 == 0 && IsDrawWithoutPawns(m0, m1)) return 0;

  int base = 100 * (p0 - p1) + (m0 - m1) + (board.side[0].pieceSquareScore - board.side[1].pieceSquareScore);
  if (PopCount(board.side[0].bishops) >= 2) base += kBishopPair;
  if (PopCount(board.side[1].bishops) >= 2) base -= kBishopPair;

  // Only the side with the bare king must be without pawns; the stronger side may still have some.
  // This return comes before the window test, so a mop-up score is always computed in full.
  if (m0 >= kRookValue && m1 == 0 && p1 == 0) return base + EvaluateMoppingUp(board);
  if (p0 == 0 && m0 == 0 && m1 >= kRookValue) {
    SwapSides(board);
    const int mopUp = EvaluateMoppingUp(board);
    SwapSides(board);
    return base - mopUp;
  }

  // With base 300 and alpha 500, the full score could reach at most 460, so the 300 returned is on
  // the same side of the window.
  if (base + kPositionalLimit <= alpha || base - kPositionalLimit >= beta) return base;

  // Counts both sides together, so both kings are judged by the same phase. Rook and knight
  // against rook is 1330 and an endgame; with a knight on each side it is 1660 and not.
  const int endgame = m0 + m1 <= kEndgameMaterial ? 1 : 0;
  const int mine = EvaluateMySidePosition(board, pawns, endgame);
  SwapSides(board);
  const int theirs = EvaluateMySidePosition(board, pawns, endgame);
  SwapSides(board);
  return base + std::clamp(mine - theirs, -kPositionalLimit, kPositionalLimit);
}

int EvaluateMySidePosition(const GameBoard& board, const PawnTable& pawns, int endgame) {
  const BoardSide& mine = board.side[0];
  const BoardSide& theirs = board.side[1];
  const int colour = mine.colour;
  const int king = mine.kingSquare;
  int score = 0;

  // Three cases: castled gains 50, no right left loses 20, and a king that still has at least one
  // right scores nothing.
  if (mine.castling & HasCastled) {
    score += 50;
  } else if ((mine.castling & (CastleKingSide | CastleQueenSide)) == 0) {
    score -= 20;
  }

  if (mine.pawns) {
    Bitboard attacked = 0;
    // Also fills `attacked`, so this call must come before the support term.
    score += PawnStructureScore(board, pawns, attacked);
    score += 2 * PopCount(mine.pieces & attacked);
    score -= BlockedCentrePawns(board, colour);
  }

  score += RookTerms(mine, theirs);

  // Queen out early while the minor pieces are still at home and castling is still possible.
  if ((mine.castling & (CastleKingSide | CastleQueenSide)) && board.squares[gQueenHomeSquare[colour]] != Queen) {
    const int minorsAtHome =
        PopCount(mine.knights & gKnightHomeSquares[colour]) + PopCount(mine.bishops & gBishopHomeSquares[colour]);
    // Needs at least three of the four minor pieces on their home squares.
    if (minorsAtHome > 2) score -= 20;
  }

  const Bitboard shelter = mine.pawns & gKingAttacks[king];
  // The first pawn beside the king is worth 25, from -15 to 10; each further one adds 10.
  score += shelter ? 10 * PopCount(shelter) : -15;

  score += endgame ? gKingEndgameSquareValue[king] : gKingSquareValue[colour][king];
  return score;
}

int EvaluateMoppingUp(const GameBoard& board) {
  const BoardSide& strong = board.side[0];
  const int bareKing = board.side[1].kingSquare;
  // Rewards bringing the kings together: 8 at distance 2, down to -12 at distance 7.
  int score = 16 - 4 * gChebyshevDistance[strong.kingSquare][bareKing];

  const Bitboard diagonal = strong.bishops | strong.queens;
  const Bitboard straight = strong.rooks | strong.queens;
  Bitboard around = gKingAttacks[bareKing];
  while (around) {
    const int square = PopLowestSquare(around);
    // Looks outward from the square, so a hit is a piece that attacks it. The sets are joined
    // before counting, so a queen counts once for each square.
    const Bitboard attackers = (gKnightAttacks[square] & strong.knights) |
                               (BishopAttacks(square, board.occupied) & diagonal) |
                               (RookAttacks(square, board.occupied) & straight);
    score += 2 * PopCount(attackers);
  }

  // The bishop test also ensures that LowestSquare gets a set that is not empty.
  if (strong.material == kKnightAndBishop && strong.bishops) {
    // Mate is forced only in a corner of the bishop's colour.
    const int bishop = LowestSquare(strong.bishops);
    const uint8_t* distance = gChebyshevDistance[bareKing];
    const int d = gWhiteSquares[bishop] ? std::min(distance[A8], distance[H1]) : std::min(distance[A1], distance[H8]);
    // Gives 48 in a corner of the right colour, 0 at distance 4 and -36 in a wrong corner, so the
    // king is driven away from corners where it could hold out.
    score += 48 - 12 * d;
  } else {
    // A poor square for the bare king is a gain for the stronger side: a stored -20 adds 20.
    score -= gKingEndgameSquareValue[bareKing];
  }
  return score;
}

namespace {

void FillPositionalTerms(const GameBoard& board, const PawnTable& pawns, int endgame, PositionalTerms& t) {
  const BoardSide& mine = board.side[0];
  const BoardSide& theirs = board.side[1];
  const int colour = mine.colour;
  const int king = mine.kingSquare;
  // Terms skipped below must read as 0, since the total adds them all. Penalties are stored as
  // negative numbers for the same reason.
  t = PositionalTerms{};
  if (mine.castling & HasCastled) {
    t.castling = 50;
  } else if ((mine.castling & (CastleKingSide | CastleQueenSide)) == 0) {
    t.castling = -20;
  }
  if (mine.pawns) {
    Bitboard attacked = 0;
    t.pawnStructure = PawnStructureScore(board, pawns, attacked);
    t.pawnSupport = 2 * PopCount(mine.pieces & attacked);
    t.blockedCentre = -BlockedCentrePawns(board, colour);
  }
  t.rooks = RookTerms(mine, theirs);
  if ((mine.castling & (CastleKingSide | CastleQueenSide)) && board.squares[gQueenHomeSquare[colour]] != Queen) {
    const int minorsAtHome =
        PopCount(mine.knights & gKnightHomeSquares[colour]) + PopCount(mine.bishops & gBishopHomeSquares[colour]);
    if (minorsAtHome > 2) t.earlyQueen = -20;
  }
  const Bitboard shelter = mine.pawns & gKingAttacks[king];
  t.kingShelter = shelter ? 10 * PopCount(shelter) : -15;
  t.kingSquare = endgame ? gKingEndgameSquareValue[king] : gKingSquareValue[colour][king];
  t.total = t.castling + t.pawnStructure + t.pawnSupport + t.blockedCentre + t.rooks + t.earlyQueen +
            t.kingShelter + t.kingSquare;
}

}  // namespace

int EvaluateTerms(GameBoard& board, const PawnTable& pawns, EvaluationTerms& terms) {
  terms = EvaluationTerms{};
  int base = 0;
  for (int i = 0; i < 2; ++i) {
    const BoardSide& side = board.side[i];
    terms.pawns[i] = 100 * PopCount(side.pawns);
    terms.pieces[i] = side.material;
    terms.pieceSquare[i] = side.pieceSquareScore;
    terms.bishopPair[i] = PopCount(side.bishops) >= 2 ? kBishopPair : 0;
    const int own = terms.pawns[i] + terms.pieces[i] + terms.pieceSquare[i] + terms.bishopPair[i];
    base += i == 0 ? own : -own;
  }
  const int p0 = PopCount(board.side[0].pawns);
  const int p1 = PopCount(board.side[1].pawns);
  const int m0 = board.side[0].material;
  const int m1 = board.side[1].material;
  terms.endgame = m0 + m1 <= kEndgameMaterial;
  if (p0 == 0 && p1 == 0 && IsDrawWithoutPawns(m0, m1)) {
    terms.drawnWithoutPawns = true;
    // The per-side figures already filled in stay for the report, though they no longer add up to
    // the total.
    return terms.total = 0;
  }
  if (m0 >= kRookValue && m1 == 0 && p1 == 0) {
    terms.moppingUp = true;
    terms.mopUp = EvaluateMoppingUp(board);
  } else if (p0 == 0 && m0 == 0 && m1 >= kRookValue) {
    terms.moppingUp = true;
    SwapSides(board);
    // Computed with the sides exchanged, so the sign is turned to give side[0]'s view.
    terms.mopUp = -EvaluateMoppingUp(board);
    SwapSides(board);
  }
  // The positional terms stay at zero in this case.
  if (terms.moppingUp) return terms.total = base + terms.mopUp;
  const int endgame = terms.endgame ? 1 : 0;
  FillPositionalTerms(board, pawns, endgame, terms.positional[0]);
  SwapSides(board);
  // Fills index 1 from side[0] because the sides are exchanged at this point.
  FillPositionalTerms(board, pawns, endgame, terms.positional[1]);
  SwapSides(board);
  // The two totals themselves stay unclamped: 130 against -60 differs by 190 and is recorded as
  // 160.
  terms.positionalDifference =
      std::clamp(terms.positional[0].total - terms.positional[1].total, -kPositionalLimit, kPositionalLimit);
  return terms.total = base + terms.positionalDifference;
}

/*
 * Works out chess rules the slow, plain way so that the engine's results can be compared with
 * them. A GameBoard is flattened into 64 men tagged by owner, pseudo-legal moves are generated
 * from that, and each is tried on a copy to see whether the mover's king is left attacked. A
 * separate check rebuilds a board's unions, material, scores and hash keys from its men and
 * requires the stored values to match. Throughout, side[0] is the side to move. FuzzInitChess sets
 * up the engine's tables and has to run before the rest.
 */
#include "ChessReference.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "AttackTables.h"
#include "Castling.h"
#include "Fen.h"
#include "FuzzCheck.h"
#include "HashCodes.h"
#include "Startup.h"

namespace {

// A man as the plain model sees it: its type and whether it belongs to side[0].
struct Man {
  int type;   // Empty when none
  int owner;  // 0 side to move, 1 the other side, -1 none
};

// Owner 0 stays the side that was to move, even after a move has been tried on a copy, so
// moverColour is always the colour of owner 0.
struct PlainBoard {
  Man men[64];
  int moverColour;
  int epSquare;
};

// Steps are pairs of file and rank, not square offsets, so that a step over the edge is caught.
// From h1 one file to the right gives file 8, which OnBoard refuses, while square 7 + 1 would
// silently land on a2.
constexpr int kKnightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int kKingSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr int kDiagonals[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
constexpr int kStraights[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

bool OnBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

PlainBoard MakePlain(const GameBoard& board) {
  PlainBoard plain;
  for (int s = 0; s < 64; ++s) {
    Bitboard bit = Bitboard{1} << s;
    // Ownership comes from the bitboards and the type from the squares array, so a type left
    // behind on a square neither side occupies is ignored.
    int owner = (board.side[0].pieces & bit) ? 0 : (board.side[1].pieces & bit) ? 1 : -1;
    plain.men[s] = owner < 0 ? Man{Empty, -1} : Man{board.squares[s], owner};
  }
  plain.moverColour = board.side[0].colour;
  plain.epSquare = board.epSquare;
  return plain;
}

// Whether the men of `attacker` (0 or 1) attack `square`; `attackerColour` gives the pawns' direction.
bool Attacked(const PlainBoard& plain, int square, int attacker, int attackerColour) {
  // The search runs outwards from the square itself. Knights, kings and sliding pieces reach both
  // ways alike, so standing where such a piece could go from here means it attacks this square;
  // only pawns need a direction.
  const int file = FileOf(square), rank = RankOf(square);
  auto is = [&](int f, int r, int type) {
    if (!OnBoard(f, r)) return false;
    const Man& man = plain.men[r * 8 + f];
    return man.owner == attacker && man.type == type;
  };
  // White pawns capture upwards, so an attacker of e4 stands one rank lower, on d3 or f3. Black's
  // would stand on d5 or f5.
  const int pawnRank = attackerColour == White ? rank - 1 : rank + 1;  // where an attacking pawn stands
  if (is(file - 1, pawnRank, Pawn) || is(file + 1, pawnRank, Pawn)) return true;
  for (const auto& step : kKnightSteps) {
    if (is(file + step[0], rank + step[1], Knight)) return true;
  }
  for (const auto& step : kKingSteps) {
    if (is(file + step[0], rank + step[1], King)) return true;
  }
  for (int pass = 0; pass < 2; ++pass) {
    const auto& directions = pass == 0 ? kDiagonals : kStraights;
    const int slider = pass == 0 ? Bishop : Rook;
    for (const auto& d : directions) {
      int f = file + d[0], r = rank + d[1];
      while (OnBoard(f, r)) {
        const Man& man = plain.men[r * 8 + f];
        // The first man met ends the ray whoever owns it, since nothing behind it can reach the
        // square.
        if (man.owner >= 0) {
          if (man.owner == attacker && (man.type == slider || man.type == Queen)) return true;
          break;
        }
        f += d[0];
        r += d[1];
      }
    }
  }
  return false;
}

// Gives -1 when that side has no king, which LeavesKingSafe treats as an unsafe result.
int KingOf(const PlainBoard& plain, int owner) {
  for (int s = 0; s < 64; ++s) {
    if (plain.men[s].owner == owner && plain.men[s].type == King) return s;
  }
  return -1;
}

// Plays a pseudo-legal move on a copy and asks whether the mover's king is safe.
bool LeavesKingSafe(const PlainBoard& plain, Move move) {
  PlainBoard next = plain;
  Man man = next.men[move.from];
  next.men[move.from] = Man{Empty, -1};
  // Comparing the target square is enough to spot en passant, because the pawn that passed over
  // stands directly behind that square and blocks any straight push to it. For White taking on f6
  // (45) the captured pawn is on f5 (37).
  if (man.type == Pawn && move.to == plain.epSquare) {
    const int captured = plain.moverColour == White ? move.to - 8 : move.to + 8;
    next.men[captured] = Man{Empty, -1};
  }
  // Ordinary moves never end on an own man, so this form can only be castling. Both men are lifted
  // before either is put down, because the squares may cross: with the king on f1 and the rook on
  // g1 they simply change places.
  if (man.type == King && plain.men[move.to].owner == 0) {
    // Castling written king-takes-rook: both men to their castled squares.
    const bool kingSide = move.to > move.from;
    const int base = plain.moverColour == White ? 0 : 56;
    const Man rook = next.men[move.to];
    next.men[move.to] = Man{Empty, -1};
    next.men[base + (kingSide ? 5 : 3)] = rook;
    next.men[base + (kingSide ? 6 : 2)] = man;
    const int king = KingOf(next, 0);
    return king >= 0 && !Attacked(next, king, 1, 1 - plain.moverColour);
  }
  // From e1 (4) to g1 (6) the rook goes from 7 to 5; to c1 (2) it goes from 0 to 3.
  if (man.type == King && std::abs(move.to - move.from) == 2) {
    const bool kingSide = move.to > move.from;
    const int rookFrom = kingSide ? move.to + 1 : move.to - 2;
    const int rookTo = kingSide ? move.to - 1 : move.to + 1;
    next.men[rookTo] = next.men[rookFrom];
    next.men[rookFrom] = Man{Empty, -1};
  }
  // The type changes only now, because the tests above ask what kind of man left its square.
  if (move.promotion != 0) man.type = move.promotion;
  next.men[move.to] = man;
  const int king = KingOf(next, 0);
  return king >= 0 && !Attacked(next, king, 1, 1 - plain.moverColour);
}

void Add(Move* list, int& count, int from, int to, int promotion) {
  // There is no check on the count, so the list must have room for all pseudo-legal moves, not
  // just the legal ones among them.
  list[count++] = Move{static_cast<uint8_t>(from), static_cast<uint8_t>(to), static_cast<uint8_t>(promotion), 0};
}

void AddPawnMove(Move* list, int& count, int from, int to) {
  if (RankOf(to) == 0 || RankOf(to) == 7) {
    for (int promotion : {Queen, Knight, Bishop, Rook}) Add(list, count, from, to, promotion);
  } else {
    Add(list, count, from, to, 0);
  }
}

// Moves that leave the king attacked are included here; ReferenceLegalMoves filters them out with
// LeavesKingSafe.
int PseudoMoves(const PlainBoard& plain, const GameBoard& board, Move* list) {
  int count = 0;
  const int colour = plain.moverColour;
  const int forward = colour == White ? 1 : -1;
  for (int from = 0; from < 64; ++from) {
    const Man& man = plain.men[from];
    if (man.owner != 0) continue;
    const int file = FileOf(from), rank = RankOf(from);
    auto target = [&](int f, int r) -> int {  // -1 off board or own man, else the square
      if (!OnBoard(f, r)) return -1;
      return plain.men[r * 8 + f].owner == 0 ? -1 : r * 8 + f;
    };
    switch (man.type) {
      case Pawn: {
        const int r1 = rank + forward;
        // This also keeps a pawn on its last rank from indexing outside the 64 squares below.
        if (!OnBoard(file, r1)) break;
        if (plain.men[r1 * 8 + file].owner < 0) {
          AddPawnMove(list, count, from, r1 * 8 + file);
          const int startRank = colour == White ? 1 : 6;
          const int r2 = rank + 2 * forward;
          // The double step is nested in the test for the single one, as both squares must be
          // empty. The start rank is compared first, which ensures that r2 is on the board before
          // it is used as an index.
          if (rank == startRank && plain.men[r2 * 8 + file].owner < 0) Add(list, count, from, r2 * 8 + file, 0);
        }
        for (int df : {-1, 1}) {
          if (!OnBoard(file + df, r1)) continue;
          const int to = r1 * 8 + file + df;
          // The en passant square is empty, so it has no owner and needs a test of its own.
          if (plain.men[to].owner == 1 || to == plain.epSquare) AddPawnMove(list, count, from, to);
        }
        break;
      }
      case Knight:
      case King: {
        const auto& steps = man.type == Knight ? kKnightSteps : kKingSteps;
        for (const auto& step : steps) {
          const int to = target(file + step[0], rank + step[1]);
          if (to >= 0) Add(list, count, from, to, 0);
        }
        break;
      }
      // Bishops, rooks and queens share this loop: a bishop skips the straight pass, a rook the
      // diagonal one, and a queen takes both.
      default: {
        for (int pass = 0; pass < 2; ++pass) {
          if (pass == 0 && man.type == Rook) continue;
          if (pass == 1 && man.type == Bishop) continue;
          const auto& directions = pass == 0 ? kDiagonals : kStraights;
          for (const auto& d : directions) {
            int f = file + d[0], r = rank + d[1];
            while (OnBoard(f, r)) {
              const Man& there = plain.men[r * 8 + f];
              if (there.owner == 0) break;
              Add(list, count, from, r * 8 + f, 0);
              // An enemy man is added as a capture before the ray stops, whereas an own man stops
              // it before anything is added.
              if (there.owner == 1) break;
              f += d[0];
              r += d[1];
            }
          }
        }
        break;
      }
    }
  }
  // Castling: the right, empty squares between, the king not in check and not crossing an attacked square.
  const int home = colour == White ? E1 : E8;
  const int rights = board.side[0].castling;
  const int enemy = 1 - colour;
  auto empty = [&](int s) { return plain.men[s].owner < 0; };
  if (gCastling.anyFile) {
    // From any start, written king-takes-rook: every square king and rook cross or reach empty but
    // for the two, and no square from the king's start to its target attacked with both men gone.
    const int king = KingOf(plain, 0);
    const int base = colour == White ? 0 : 56;
    for (int side = 0; side < 2; ++side) {
      if (!(rights & (side == 0 ? CastleKingSide : CastleQueenSide))) continue;
      const int rook = gCastling.rookSquare[colour][side];
      const int kingTo = base + (side == 0 ? 6 : 2), rookTo = base + (side == 0 ? 5 : 3);
      // Both men are taken off first so that neither blocks the other's path or shields the king
      // along the rank. With king f1 and rook g1 each one's target is the other's start, and both
      // squares must count as empty.
      PlainBoard bare = plain;
      bare.men[king] = bare.men[rook] = Man{Empty, -1};
      bool free = true;
      // The span is taken from the smaller to the larger square because the king may move either
      // way: from b1, castling on the queen's side takes it right, to c1. A king already on its
      // target gives a span of one square.
      for (int s = std::min(king, kingTo); s <= std::max(king, kingTo); ++s) free = free && bare.men[s].owner < 0;
      for (int s = std::min(rook, rookTo); s <= std::max(rook, rookTo); ++s) free = free && bare.men[s].owner < 0;
      for (int s = std::min(king, kingTo); s <= std::max(king, kingTo); ++s) free = free && !Attacked(bare, s, 1, enemy);
      if (free) Add(list, count, king, rook, 0);
    }
    return count;
  }
  if (plain.men[home].owner == 0 && plain.men[home].type == King && !Attacked(plain, home, 1, enemy)) {
    // The king's final square is not tested for attack here; LeavesKingSafe does that once the
    // move is played.
    if ((rights & CastleKingSide) && empty(home + 1) && empty(home + 2) && !Attacked(plain, home + 1, 1, enemy)) {
      Add(list, count, home, home + 2, 0);
    }
    // The b-file square only has to be empty. The rook crosses it but the king does not, so an
    // attack on it does not prevent castling.
    if ((rights & CastleQueenSide) && empty(home - 1) && empty(home - 2) && empty(home - 3) &&
        !Attacked(plain, home - 1, 1, enemy)) {
      Add(list, count, home, home - 2, 0);
    }
  }
  return count;
}

// The sides are stored by whose turn it is, so the same colour may sit at a different index in two
// positions of one game.
const BoardSide& SideOfColour(const GameBoard& board, int colour) {
  return board.side[0].colour == colour ? board.side[0] : board.side[1];
}

}  // namespace

void FuzzInitChess() {
  // Later calls return at once, so each fuzz target may call this for every input. The fixed seed
  // makes whatever draws from rand repeat from run to run.
  static bool done = false;
  if (done) return;
  done = true;
  InitEngineTables();
  std::srand(20240611);
}

bool ReferenceAttackedByOpponent(const GameBoard& board, int square) {
  PlainBoard plain = MakePlain(board);
  return Attacked(plain, square, 1, board.side[1].colour);
}

// Keeps the order in which the moves were generated, which need not be the engine's order; compare
// the results as sets.
int ReferenceLegalMoves(const GameBoard& board, Move* list) {
  PlainBoard plain = MakePlain(board);
  Move pseudo[kMaxMoves];
  const int n = PseudoMoves(plain, board, pseudo);
  int count = 0;
  for (int i = 0; i < n; ++i) {
    if (LeavesKingSafe(plain, pseudo[i])) list[count++] = pseudo[i];
  }
  return count;
}

std::string MoveText(Move move) {
  std::string text;
  for (int square : {static_cast<int>(move.from), static_cast<int>(move.to)}) {
    // Damaged moves must be printable too, as this text goes into failure messages. A square of 70
    // appears as #70 instead of reading past the name table, and a promotion of 7 or more appears
    // as a question mark.
    if (square < 64) {
      text += gSquareName[square];
    } else {
      text += "#" + std::to_string(square);
    }
  }
  if (move.promotion != 0) text += " pnbrqk?"[move.promotion < 7 ? move.promotion : 7];
  return text;
}

std::string BoardText(const GameBoard& board) { return "position " + FENFromBoard(board); }

void CheckSameMoveSets(const Move* a, int countA, const Move* b, int countB, const GameBoard& board,
                       const char* what) {
  std::string detail = std::string(what) + " in " + BoardText(board);
  // Exactly one match is required, so a missing move gives 0 and a repeated one gives 2. Both
  // directions are needed: if the first list holds a move twice and the second holds it once, this
  // pass succeeds and only the reverse one notices.
  for (int i = 0; i < countA; ++i) {
    int found = 0;
    for (int j = 0; j < countB; ++j) found += SameMove(a[i], b[j]) ? 1 : 0;
    FUZZ_REQUIRE(found == 1, detail + ": " + MoveText(a[i]) + " found " + std::to_string(found) +
                                 " times in the second list");
  }
  for (int j = 0; j < countB; ++j) {
    int found = 0;
    for (int i = 0; i < countA; ++i) found += SameMove(a[i], b[j]) ? 1 : 0;
    FUZZ_REQUIRE(found == 1, detail + ": " + MoveText(b[j]) + " found " + std::to_string(found) +
                                 " times in the first list");
  }
  FUZZ_REQUIRE(countA == countB, detail + ": counts " + std::to_string(countA) + " and " + std::to_string(countB));
}

// The set-up is the position the game began from. With madeByMove set, stricter rules apply:
// castling rights may only shrink, and an en passant square needs a pawn that can take.
void CheckBoardRecord(const GameBoard& board, const GameBoard& setUp, bool madeByMove, const char* where) {
  const std::string at = std::string(where) + ", " + BoardText(board);
  FUZZ_REQUIRE(board.side[0].colour <= 1 && board.side[1].colour <= 1 && board.side[0].colour != board.side[1].colour,
               at);
  Bitboard all = 0;
  uint64_t key = 0, pawnKey = 0;
  for (int i = 0; i < 2; ++i) {
    const BoardSide& side = board.side[i];
    // Checked before the shift below, which is undefined for 64 or more.
    FUZZ_REQUIRE(side.kingSquare < 64, at);
    const Bitboard king = Bitboard{1} << side.kingSquare;
    Bitboard men = king;
    // The five bitboards cover pawn to queen, while the king is known only by its square. Each is
    // tested against the union so far, so two men on one square are found whichever two types they
    // are.
    for (int t = 0; t < 5; ++t) {
      FUZZ_REQUIRE((side.byType[t] & men) == 0, at + ": piece bitboards overlap on side " + std::to_string(i));
      men |= side.byType[t];
    }
    FUZZ_REQUIRE(side.pieces == men, at + ": pieces is not the union of the men of side " + std::to_string(i));
    FUZZ_REQUIRE((all & men) == 0, at + ": the sides overlap");
    all |= men;

    int material = 0, pieceSquare = 0;
    for (int s = 0; s < 64; ++s) {
      const Bitboard bit = Bitboard{1} << s;
      if (!(men & bit)) continue;
      // A man found in none of the five bitboards can only be the king, since the set being walked
      // was built from those and the king's square. Index t stands for type t + 1.
      int type = King;
      for (int t = 0; t < 5; ++t) {
        if (side.byType[t] & bit) type = t + 1;
      }
      FUZZ_REQUIRE(board.squares[s] == type, at + ": squares[" + gSquareName[s] + "] = " +
                                                 std::to_string(board.squares[s]) + ", bitboards say " +
                                                 std::to_string(type));
      // Pawns and kings are left out of material, though they do count in the piece-square sum and
      // in the key.
      if (type >= Knight && type <= Queen) material += gPieceValue[type];
      pieceSquare += gPieceSquareValue[side.colour][type][s];
      key ^= gPieceHashCode[side.colour][type][s];
      if (type == Pawn) pawnKey ^= gPieceHashCode[side.colour][Pawn][s];
    }
    FUZZ_REQUIRE(side.material == material, at + ": material " + std::to_string(side.material) + ", recomputed " +
                                                std::to_string(material));
    // The sum is narrowed to 16 bits before the comparison, so only its low 16 bits have to agree.
    FUZZ_REQUIRE(side.pieceSquareScore == static_cast<int16_t>(pieceSquare),
                 at + ": pieceSquareScore " + std::to_string(side.pieceSquareScore) + ", recomputed " +
                     std::to_string(pieceSquare));

    // Rights only with king and rook at home; after moves only rights the set-up had.
    const int colour = side.colour;
    FUZZ_REQUIRE((side.castling & ~(CastleKingSide | CastleQueenSide | HasCastled)) == 0, at);
    // The rook of each right on its file of the first rank, on the right's side of the king.
    const int firstRank = colour == White ? 0 : 7;
    for (int which = 0; which < 2; ++which) {
      if (!(side.castling & (which == 0 ? CastleKingSide : CastleQueenSide))) continue;
      const int rook = gCastling.rookSquare[colour][which];
      FUZZ_REQUIRE(RankOf(side.kingSquare) == firstRank && RankOf(rook) == firstRank && (side.rooks & gBitOn[rook]) &&
                       (which == 0 ? rook > side.kingSquare : rook < side.kingSquare),
                   at + ": a castling right without its men at home");
      if (!gCastling.anyFile) {
        FUZZ_REQUIRE(side.kingSquare == (colour == White ? E1 : E8) && FileOf(rook) == (which == 0 ? 7 : 0),
                     at + ": a right off chess's squares without the any-file layout");
      }
    }
    const BoardSide& origin = SideOfColour(setUp, colour);
    if (madeByMove) {
      // The mask picks out rights held now that the set-up lacked. HasCastled is excluded because
      // it may properly appear during a game.
      FUZZ_REQUIRE((side.castling & ~origin.castling & (CastleKingSide | CastleQueenSide)) == 0,
                   at + ": a castling right came back");
    }
    // The key holds the four corner rights' codes and the code of every right held, by its
    // rook's file (in chess: the code of every right that is gone), however it went.
    key ^= gCastleKSideHashCode[colour] ^ gCastleQSideHashCode[colour];
    // Applying a code twice by exclusive or removes it, so a held right whose rook-file code
    // equals its corner code drops out of the key, while the corner code of a lost right stays in.
    for (int which = 0; which < 2; ++which) {
      if (side.castling & (which == 0 ? CastleKingSide : CastleQueenSide)) {
        key ^= gCastleRookFileHashCode[colour][FileOf(gCastling.rookSquare[colour][which])];
      }
    }
  }
  FUZZ_REQUIRE(board.occupied == all, at + ": occupied is not the union of both sides");
  for (int s = 0; s < 64; ++s) {
    if (!(all & (Bitboard{1} << s))) FUZZ_REQUIRE(board.squares[s] == Empty, at + ": a man on an empty square " + gSquareName[s]);
  }

  // En passant: the square a pawn of side[1] has just passed over, both squares empty.
  const int ep = board.epSquare;
  if (ep != NoSquare) {
    FUZZ_REQUIRE(ep < 64, at + ": epSquare " + std::to_string(ep));
    const bool whiteToMove = board.side[0].colour == White;
    // With White to move and an en passant square of f6 (45), the pawn stands on f5 (37) and came
    // from f7 (53).
    const int pawnThere = whiteToMove ? ep - 8 : ep + 8;
    const int origin = whiteToMove ? ep + 8 : ep - 8;
    FUZZ_REQUIRE(RankOf(ep) == (whiteToMove ? 5 : 2), at + ": epSquare on the wrong rank");
    FUZZ_REQUIRE(!(all & gBitOn[ep]) && !(all & gBitOn[origin]), at + ": epSquare or the pawn's origin occupied");
    FUZZ_REQUIRE((board.side[1].pawns & gBitOn[pawnThere]) != 0, at + ": no pawn beside the epSquare");
    // A pawn of the side to move on either side of the one that passed over can take.
    const PlainBoard plain = MakePlain(board);
    bool takeable = false;
    for (int beside : {-1, 1}) {
      const int file = FileOf(pawnThere) + beside;
      // Without the file test a pawn on a5 (32) would take h4 (31) for its neighbour.
      if (file < 0 || file > 7) continue;
      const Man& man = plain.men[pawnThere + beside];
      takeable = takeable || (man.owner == 0 && man.type == Pawn);
    }
    // Taking is judged only by a pawn standing beside; one that is pinned and could not legally
    // capture still counts.
    FUZZ_REQUIRE(takeable || !madeByMove, at + ": epSquare set by a move although no pawn can take");
    // Only a target a pawn can take is in the key; a set-up may keep one no pawn can take.
    if (takeable) key ^= gEnPassantFileHashCode[FileOf(ep)];
  }
  // The full key is inverted when Black is to move, so the same men give different keys for the
  // two turns. The pawn key is not inverted and depends on the pawns alone.
  if (board.side[0].colour == Black) key = ~key;
  FUZZ_REQUIRE(board.hashKey == key, at + ": hashKey differs from the key recomputed from the men");
  FUZZ_REQUIRE(board.pawnHashKey == pawnKey, at + ": pawnHashKey differs from the pawns' key");
  FUZZ_REQUIRE(board.halfMoveClock >= 0 && board.fullMoveNumber >= 1, at + ": clocks");
}

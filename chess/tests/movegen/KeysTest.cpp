// Incremental fields against a from-scratch recomputation, and keys by move order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "HashCodes.h"
#include "Legal.h"
#include "MakeMove.h"
#include "MovegenTestSupport.h"

namespace {

GameBoard PlayLine(const char* fen, std::initializer_list<const char*> moves, std::vector<GameBoard>& history) {
  history.assign(moves.size() + 1, GameBoard{});
  history[0] = BoardFromFEN(fen);
  size_t i = 0;
  for (const char* name : moves) {
    EXPECT_EQ(IsValidLegalMove(history[i], MoveFromName(name)), 1) << name;
    EXPECT_TRUE(MakeChild(history[i], MoveFromName(name), history[i + 1])) << name;
    ++i;
  }
  return history.back();
}

TEST(Keys, TwoMoveOrdersGiveEqualKeys) {
  struct Pair {
    std::initializer_list<const char*> first, second;
  };
  const Pair kPairs[] = {
      {{"g1f3", "g8f6", "b1c3", "b8c6"}, {"b1c3", "b8c6", "g1f3", "g8f6"}},
      {{"e2e4", "e7e5", "d2d4", "d7d5"}, {"d2d4", "d7d5", "e2e4", "e7e5"}},
      // Both kings lose their rights, once by two plies more.
      {{"e2e4", "e7e5", "e1e2", "e8e7", "e2e1", "e7e8"},
       {"e2e3", "e7e6", "e3e4", "e6e5", "e1e2", "e8e7", "e2e1", "e7e8"}},
      // The same rook tour on either wing order.
      {{"a2a4", "h7h5", "a1a3", "h8h6", "a3a1", "h6h8"}, {"a2a4", "h7h5", "a1a2", "h8h7", "a2a1", "h7h8"}},
  };
  for (const Pair& pair : kPairs) {
    std::vector<GameBoard> a, b;
    GameBoard x = PlayLine(kStandardStartFEN, pair.first, a);
    GameBoard y = PlayLine(kStandardStartFEN, pair.second, b);
    EXPECT_EQ(x.hashKey, y.hashKey);
    EXPECT_EQ(x.pawnHashKey, y.pawnHashKey);
    EXPECT_EQ(std::memcmp(x.squares, y.squares, 64), 0);
  }
  // Different rights, same men: different keys.
  std::vector<GameBoard> a, b;
  GameBoard x = PlayLine(kStandardStartFEN, {"g1f3", "g8f6", "f3g1", "f6g8"}, a);
  GameBoard y = PlayLine(kStandardStartFEN, {"g1f3", "g8f6", "h1g1", "f6g8", "g1h1", "g8f6", "f3g1", "f6g8"}, b);
  EXPECT_EQ(std::memcmp(x.squares, y.squares, 64), 0);
  EXPECT_NE(x.hashKey, y.hashKey);
  EXPECT_EQ(x.pawnHashKey, y.pawnHashKey);
}

constexpr const char* kAfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
constexpr const char* kAfterF5 = "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3";

// A position keys alike reached by moves and set up from its own FEN, and so
// do the positions after the same moves from either.
TEST(Keys, APositionKeysAlikeReachedByMovesOrSetUp) {
  struct Case {
    const char* what;
    std::initializer_list<const char*> line;  // from the start position
    const char* fen;                          // the position after it
    std::initializer_list<const char*> next;  // moves tried from both
  };
  const Case cases[] = {
      {"the Italian game after O-O: White's rights are gone",
       {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5", "e1g1"},
       "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4",
       {"g8f6", "e8f8", "c5f2"}},
      {"after 2... f5 the pawn on e5 can take on f6",
       {"e2e4", "d7d5", "e4e5", "f7f5"},
       kAfterF5,
       {"e5f6", "g1f3", "f1b5"}},
      {"after 1. e4 no pawn can take on e3", {"e2e4"}, kAfterE4, {"g8f6", "d7d5", "b8c6"}},
      {"a rook taken on its corner",
       {"b2b3", "g7g5", "c1b2", "g5g4", "b2h8"},
       "rnbqkbnB/pppppp1p/8/8/6p1/1P6/P1PPPPPP/RN1QKBNR b KQq - 0 3",
       {"f8g7", "b8c6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<GameBoard> history;
    const GameBoard reached = PlayLine(kStandardStartFEN, c.line, history);
    // The same men, side to move and rights (the target and the clocks may be written otherwise).
    const std::string fen = c.fen;
    const size_t rightsEnd = fen.find(' ', fen.find(' ', fen.find(' ') + 1) + 1);
    ASSERT_EQ(FENFromBoard(reached).substr(0, rightsEnd + 1), fen.substr(0, rightsEnd + 1));
    const GameBoard setUp = BoardFromFEN(c.fen);
    EXPECT_EQ(setUp.hashKey, reached.hashKey);
    for (const char* name : c.next) {
      GameBoard fromReached, fromSetUp;
      ASSERT_EQ(IsValidLegalMove(reached, MoveFromName(name)), 1) << name;
      ASSERT_TRUE(MakeChild(reached, MoveFromName(name), fromReached)) << name;
      ASSERT_TRUE(MakeChild(setUp, MoveFromName(name), fromSetUp)) << name;
      EXPECT_EQ(fromSetUp.hashKey, fromReached.hashKey) << name;
      EXPECT_EQ(fromSetUp.pawnHashKey, fromReached.pawnHashKey) << name;
    }
  }
  // Men alike, rights not: the keys differ.
  EXPECT_NE(BoardFromFEN("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1").hashKey,
            BoardFromFEN("r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1").hashKey);
}

// Set up after 1. e4 with the target e3 that no pawn can take: Nf6 Nf3 Ng8 Ng1
// brings the same position back, and the walk along the parents finds it.
TEST(Keys, ASetUpPositionWithAnUntakeableTargetRepeats) {
  std::vector<GameBoard> history;
  const GameBoard last =
      PlayLine(kAfterE4, {"g8f6", "g1f3", "f6g8", "f3g1", "g8f6", "g1f3", "f6g8", "f3g1"}, history);
  EXPECT_EQ(FENFromBoard(history[0]), kAfterE4);  // the target is still written
  const GameBoard& back = history[4];
  EXPECT_EQ(back.hashKey, history[0].hashKey);
  EXPECT_EQ(back.halfMoveClock, 4);
  EXPECT_EQ(EarlierOccurrences(back, 3), 1);
  // One more round: the position has stood twice before.
  EXPECT_EQ(EarlierOccurrences(last, 3), 2);
}

// The null move takes the target's code out only where it was in: its child
// keys as the same men set up with the other side to move and no target.
TEST(Keys, TheNullMoveKeysLikeTheSetUpOfItsPosition) {
  struct Case {
    const char* fen;
    const char* afterNull;
  };
  const Case cases[] = {
      {kAfterE4, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1"},
      {kAfterF5, "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 9 20", "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 20"},
  };
  for (const Case& c : cases) {
    const GameBoard board = BoardFromFEN(c.fen);
    GameBoard child;
    MakeNullMove(board, child);
    EXPECT_EQ(child.parent, &board) << c.fen;
    EXPECT_EQ(child.epSquare, NoSquare) << c.fen;
    EXPECT_EQ(child.halfMoveClock, 0) << c.fen;
    EXPECT_EQ(child.side[0].colour, board.side[1].colour) << c.fen;
    EXPECT_EQ(child.hashKey, BoardFromFEN(c.afterNull).hashKey) << c.fen;
    EXPECT_EQ(child.pawnHashKey, board.pawnHashKey) << c.fen;
  }
  // The same after 2... f5 reached by moves.
  std::vector<GameBoard> history;
  const GameBoard reached = PlayLine(kStandardStartFEN, {"e2e4", "d7d5", "e4e5", "f7f5"}, history);
  GameBoard child;
  MakeNullMove(reached, child);
  EXPECT_EQ(child.hashKey, BoardFromFEN(cases[1].afterNull).hashKey);
}

// An independent model of the game: signed men on 64 cells (+ White, - Black),
// rights and the en-passant target, moved by the rules, not by MakeMove.
struct Model {
  int cell[64];
  bool right[2][2];  // [colour][0 king side, 1 queen side]
  int epSquare;
  int toMove;
};

Model ModelFromBoard(const GameBoard& board) {
  Model m = {};
  for (int s = 0; s < 64; ++s) {
    int type = board.squares[s];
    m.cell[s] = type == Empty ? 0 : ColourOnSquare(board, s) == White ? type : -type;
  }
  for (const BoardSide& side : board.side) {
    m.right[side.colour][0] = side.castling & CastleKingSide;
    m.right[side.colour][1] = side.castling & CastleQueenSide;
  }
  m.epSquare = board.epSquare;
  m.toMove = board.side[0].colour;
  return m;
}

void ModelPlay(Model& m, Move move) {
  const int from = move.from, to = move.to;
  int man = m.cell[from];
  const int type = std::abs(man);
  const int colour = man > 0 ? White : Black;
  const int forward = colour == White ? 8 : -8;
  if (type == Pawn && to == m.epSquare) m.cell[to - forward] = 0;
  if (type == King && std::abs(to - from) == 2) {
    const int rookFrom = to > from ? to + 1 : to - 2;
    const int rookTo = (from + to) / 2;
    m.cell[rookTo] = m.cell[rookFrom];
    m.cell[rookFrom] = 0;
  }
  if (move.promotion) man = colour == White ? move.promotion : -move.promotion;
  m.cell[to] = man;
  m.cell[from] = 0;
  if (type == King) m.right[colour][0] = m.right[colour][1] = false;
  // Anything leaving or reaching a corner ends that corner's right.
  for (int s : {from, to}) {
    if (s == H1) m.right[White][0] = false;
    if (s == A1) m.right[White][1] = false;
    if (s == H8) m.right[Black][0] = false;
    if (s == A8) m.right[Black][1] = false;
  }
  m.epSquare = NoSquare;
  if (type == Pawn && std::abs(to - from) == 16) {
    const int passed = from + forward;
    for (int side : {-1, 1}) {
      const int s = to + side;
      if (s / 8 == to / 8 && m.cell[s] == (colour == White ? -Pawn : Pawn)) m.epSquare = passed;
    }
  }
  m.toMove = 1 - m.toMove;
}

// Every incremental field of `board` against the model's position.
void ExpectMatchesModel(const GameBoard& board, const Model& m) {
  Bitboard byType[2][7] = {};
  int material[2] = {0, 0}, score[2] = {0, 0}, king[2] = {0, 0};
  uint64_t key = 0, pawnKey = 0;
  for (int s = 0; s < 64; ++s) {
    if (!m.cell[s]) {
      EXPECT_EQ(board.squares[s], Empty) << gSquareName[s];
      continue;
    }
    const int type = std::abs(m.cell[s]);
    const int colour = m.cell[s] > 0 ? White : Black;
    EXPECT_EQ(board.squares[s], type) << gSquareName[s];
    byType[colour][type] |= gBitOn[s];
    byType[colour][0] |= gBitOn[s];
    if (type != Pawn && type != King) material[colour] += gPieceValue[type];
    if (type == King) king[colour] = s;
    score[colour] += gPieceSquareValue[colour][type][s];
    key ^= gPieceHashCode[colour][type][s];
    if (type == Pawn) pawnKey ^= gPieceHashCode[colour][Pawn][s];
  }
  // Every right that is gone; the target's file when the side to move has a
  // pawn beside the one that passed over it.
  for (int colour : {White, Black}) {
    if (!m.right[colour][0]) key ^= gCastleKSideHashCode[colour];
    if (!m.right[colour][1]) key ^= gCastleQSideHashCode[colour];
  }
  if (m.epSquare != NoSquare) {
    const int passed = m.epSquare + (m.toMove == White ? -8 : 8);
    const int ownPawn = m.toMove == White ? Pawn : -Pawn;
    const bool left = passed % 8 > 0 && m.cell[passed - 1] == ownPawn;
    const bool right = passed % 8 < 7 && m.cell[passed + 1] == ownPawn;
    if (left || right) key ^= gEnPassantFileHashCode[m.epSquare & 7];
  }
  if (m.toMove == Black) key = ~key;

  ASSERT_EQ(board.side[0].colour, m.toMove);
  for (const BoardSide& side : board.side) {
    const int c = side.colour;
    EXPECT_EQ(side.pawns, byType[c][Pawn]);
    EXPECT_EQ(side.knights, byType[c][Knight]);
    EXPECT_EQ(side.bishops, byType[c][Bishop]);
    EXPECT_EQ(side.rooks, byType[c][Rook]);
    EXPECT_EQ(side.queens, byType[c][Queen]);
    EXPECT_EQ(side.pieces, byType[c][0]);
    EXPECT_EQ(side.kingSquare, king[c]);
    EXPECT_EQ(side.material, material[c]);
    EXPECT_EQ(side.pieceSquareScore, score[c]);
    EXPECT_EQ((side.castling & CastleKingSide) != 0, m.right[c][0]);
    EXPECT_EQ((side.castling & CastleQueenSide) != 0, m.right[c][1]);
  }
  EXPECT_EQ(board.occupied, byType[White][0] | byType[Black][0]);
  EXPECT_EQ(board.epSquare, m.epSquare);
  EXPECT_EQ(board.hashKey, key);
  EXPECT_EQ(board.pawnHashKey, pawnKey);
}

// Distinct piece-square values for knight to king; empty and pawn rows stay
// zero, as promotions rely on. The real table is put back afterwards.
class RandomGames : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(saved_, gPieceSquareValue, sizeof saved_);
    std::memset(gPieceSquareValue, 0, sizeof gPieceSquareValue);
    for (int colour = 0; colour < 2; ++colour) {
      for (int type = Knight; type <= King; ++type) {
        for (int s = 0; s < 64; ++s) {
          gPieceSquareValue[colour][type][s] = static_cast<int8_t>((colour * 71 + type * 37 + s * 13) % 251 - 125);
        }
      }
    }
  }
  void TearDown() override { std::memcpy(gPieceSquareValue, saved_, sizeof saved_); }
  int8_t saved_[2][7][64];
};

TEST_F(RandomGames, IncrementalFieldsMatchRecomputation) {
  // Set-ups with rights lost and with targets a pawn can and cannot take.
  const char* const kSetups[] = {
      kStandardStartFEN,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1",
      "r3k2r/p1p1p1p1/8/1P1P1P1P/p1p1p1p1/8/1P1P1P1P/R3K2R w KQkq - 0 1",
      kAfterE4,
      kAfterF5,
      "r3k2r/p1p1p1p1/8/1P1P1P1P/pPp1p1p1/8/3P1P1P/R3K2R b Kkq b3 0 1",
  };
  constexpr int kSetupCount = sizeof kSetups / sizeof kSetups[0];
  std::mt19937 random(20240607);
  std::vector<GameBoard> history(201);
  int played = 0;
  int castlings = 0, enPassants = 0, promotions = 0;
  for (int game = 0; played < 4000; ++game) {
    history[0] = BoardFromFEN(kSetups[game % kSetupCount]);
    Model model = ModelFromBoard(history[0]);
    ExpectMatchesModel(history[0], model);
    for (int ply = 0; ply < 200; ++ply) {
      Move list[kMaxMoves];
      const int n = LegalMoves(history[ply], list);
      if (n == 0) break;
      const Move move = list[random() % n];
      const GameBoard& before = history[ply];
      const int mover = before.squares[move.from];
      castlings += mover == King && std::abs(move.to - move.from) == 2;
      enPassants += mover == Pawn && move.to == before.epSquare;
      promotions += move.promotion != 0;
      ASSERT_TRUE(MakeChild(history[ply], move, history[ply + 1])) << MoveName(move);
      ModelPlay(model, move);
      ++played;
      SCOPED_TRACE(::testing::Message() << "game " << game << " ply " << ply << " " << MoveName(move));
      ExpectMatchesModel(history[ply + 1], model);
      if (HasFatalFailure() || HasFailure()) return;
    }
  }
  // The walk went through every special kind of move.
  EXPECT_GT(castlings, 0);
  EXPECT_GT(enPassants, 0);
  EXPECT_GT(promotions, 0);
}

}  // namespace

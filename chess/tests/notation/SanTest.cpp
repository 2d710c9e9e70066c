/*
 * Checks the move notation in both directions and the numbered move list. A position is loaded
 * from FEN, a move is picked by its squares, and MoveToString must give the expected text;
 * MoveFromSANString must lead from a text back to the move, or to kNoMove. The writer adds check
 * and mate marks that the reader does not accept, so a text has to lose them before it is read
 * back. ListMoves writes to the console, so its tests go through a helper that captures the
 * output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Console.h"
#include "Fen.h"
#include "Legal.h"
#include "MoveGen.h"
#include "San.h"
#include "Startup.h"
#include "TestPositions.h"

namespace {

// Black's pawn has just gone from f7 to f5, beside the white pawn on e5, so e5f6 captures en
// passant. The empty f7 also opens the diagonal from h5 to the king on e8, which is why d1h5 is a
// check here.
constexpr const char* kEnPassant = "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3";
// The pawn on b7 can push to the empty b8 or capture a knight on a8 or c8, so one position covers
// promotions with and without capture. With the king on d7, a knight on b8 or a bishop on c8 gives
// check, while a knight on a8 or a rook on c8 does not.
constexpr const char* kPromotions = "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1";

// Returns what ListMoves prints for these moves. The redirect has to come before the call and the
// restore after the output is taken, or the text would not be captured and later output would stay
// redirected.
std::string ListText(const GameBoard& board, const std::vector<Move>& moves) {
  ConsoleRedirectForTest("");
  ListMoves(moves.data(), static_cast<int>(moves.size()), board);
  std::string text = ConsoleTakeOutput();
  ConsoleRestoreStandardStreams();
  return text;
}

TEST(MoveToStringTest, WritesTheProgramsSAN) {
  const MoveCase cases[] = {
      {kStandardStartFEN, "e2e4", "e4"},
      {kStandardStartFEN, "g1f3", "Nf3"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "g8f6", "Nf6"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "e7e5", "e5"},
      // En passant carries its suffix; a check is marked.
      {kEnPassant, "e5f6", "exf6e.p."},
      {kEnPassant, "d1h5", "Qh5+"},
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", "d4e3", "dxe3e.p."},
      // Castling both ways, captures by piece and pawn.
      {kKiwipete, "e1g1", "O-O"},
      {kKiwipete, "e1c1", "O-O-O"},
      {kKiwipete, "e2a6", "Bxa6"},
      {kKiwipete, "d5e6", "dxe6"},
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O+"},
      // Promotions and under-promotions, with and without check.
      {kPromotions, "b7b8q", "b8=Q"},
      {kPromotions, "b7b8n", "b8=N+"},
      {kPromotions, "b7a8n", "bxa8=N"},
      {kPromotions, "b7c8b", "bxc8=B+"},
      {kPromotions, "b7c8r", "bxc8=R"},
      {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", "g2f1q", "gxf1=Q+"},
      {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", "g2h1n", "gxh1=N"},
      {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", "g2g1q", "g1=Q"},
      // Mate is "++"; a check without mate is "+".
      {"k7/8/1K6/8/8/8/8/7R w - - 0 1", "h1h8", "Rh8++"},
      {"k7/8/1K6/8/8/8/8/7R w - - 0 1", "h1a1", "Ra1+"},
      // Two attackers: the file when files differ, else the rank.
      {"4k3/8/8/8/8/2N5/8/4K1N1 w - - 0 1", "c3e2", "Nce2"},
      {"4k3/8/8/8/8/2N5/8/4K1N1 w - - 0 1", "g1e2", "Nge2"},
      {"4k3/8/8/N7/8/8/8/N3K3 w - - 0 1", "a1b3", "N1b3"},
      {"4k3/8/8/N7/8/8/8/N3K3 w - - 0 1", "a5b3", "N5b3"},
      // Three attackers: the whole origin square; one attacker: no hint.
      {"4k3/Q7/8/8/8/8/8/Q5QK w - - 0 1", "a1d4", "Qa1d4"},
      {"4k3/Q7/8/8/8/8/8/Q5QK w - - 0 1", "a7d4", "Qa7d4"},
      {"4k3/Q7/8/8/8/8/8/Q5QK w - - 0 1", "g1d4", "Qg1d4"},
      {"4k3/Q7/8/8/8/8/8/Q5QK w - - 0 1", "a1b2", "Qb2"},
      // The knight on c3 is pinned, yet still counts as an attacker of e2.
      {"4k3/8/8/b7/8/2N5/8/4K1N1 w - - 0 1", "g1e2", "Nge2"},
      // En passant that gives check: the pawn on d6 attacks e7; the captured pawn's
      // square opens the fifth (fourth) rank to the rook.
      {"8/4k3/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6e.p.+"},
      {"8/8/8/R2pP2k/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6e.p.+"},
      {"4k3/8/8/8/r2Pp2K/8/8/8 b - d3 0 1", "e4d3", "exd3e.p.+"},
      // Long castling with check and with mate: the rook gives it from d1 (d8).
      {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", "O-O-O+"},
      {"r3k3/8/8/8/8/8/8/3K4 b q - 0 1", "e8c8", "O-O-O+"},
      {"2rkr3/2p1p3/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", "O-O-O++"},
      // Promotions that mate, and the same pawn promoting to a man that gives no check.
      {"k7/2P5/1K6/8/8/8/8/8 w - - 0 1", "c7c8q", "c8=Q++"},
      {"k7/2P5/1K6/8/8/8/8/8 w - - 0 1", "c7c8r", "c8=R++"},
      {"k7/2P5/1K6/8/8/8/8/8 w - - 0 1", "c7c8n", "c8=N"},
      {"8/8/8/8/8/1k6/2p5/K7 b - - 0 1", "c2c1q", "c1=Q++"},
      {"1r5k/P5pp/8/8/8/8/8/K7 w - - 0 1", "a7b8q", "axb8=Q++"},
      // The h1 rook does not reach d1 past the king.
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "a1d1", "Rd1"},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "h1f1", "Rf1"},
  };
  for (const MoveCase& c : cases) {
    GameBoard board = BoardFromFEN(c.fen);
    Move move = LegalMove(board, c.move);
    // The copy is made after LegalMove has run, so a difference found below can come only from
    // MoveToString.
    GameBoard before = board;
    EXPECT_EQ(MoveToString(move, board), c.gives) << c.fen << " " << c.move;
    // Compares the whole object byte by byte, so a changed hash key counts as much as a changed
    // square.
    EXPECT_EQ(memcmp(&before, &board, sizeof board), 0) << "board changed by " << c.gives;
  }
}

TEST(FromSquareDisambiguationTest, HintsOnlyForKnightsBishopsRooksAndQueens) {
  GameBoard board = BoardFromFEN("4k3/8/8/b7/8/2N5/8/4K1N1 w - - 0 1");
  // The knight on g1 also reaches e2, so the file is given. The knight asked about is itself
  // pinned to e1 by the bishop on a5: the hint rests on attacks and not on whether the move is
  // legal.
  EXPECT_EQ(FromSquareDisambiguation(Sq("c3"), Sq("e2"), board), "c");
  EXPECT_EQ(FromSquareDisambiguation(Sq("g1"), Sq("f3"), board), "");
  EXPECT_EQ(FromSquareDisambiguation(Sq("e1"), Sq("e2"), board), "");  // king
  GameBoard pawns = BoardFromFEN("4k3/8/8/8/8/8/PPP5/4K3 w - - 0 1");
  // The pawns on a2 and c2 both attack b3, yet a pawn gets no hint.
  EXPECT_EQ(FromSquareDisambiguation(Sq("b2"), Sq("b3"), pawns), "");
}

// The pawn has already left e2 for e4, so a move from 12 to 28 finds no man on its starting
// square.
TEST(MoveToStringDeathTest, MoveFromEmptySquareStops) {
  GameBoard board = BoardFromFEN("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
  // EXPECT_EXIT runs the block in a child process, so the redirect does not touch the other tests
  // and needs no restore. The pattern is anchored at both ends: the message must match in full,
  // with the number that closes it.
  EXPECT_EXIT(
      {
        ConsoleRedirectForTest("");
        MoveToString(Move{12, 28, 0, 0}, board);
      },
      ::testing::ExitedWithCode(1), "^Bad move in MoveToString:  12 28\nSTOP at line 281\n$");
}

// One text to read and the move it must give. When from is null, kNoMove is expected, and to and
// promotion are not looked at.
struct ReadCase {
  const char* fen;
  const char* text;
  bool caseSensitive;
  const char* from;  // nullptr: no move
  const char* to;
  // The piece promoted to, such as Queen, or 0 when the move is no promotion.
  int promotion;
};

// The text has to be the whole of what the program writes, less the check marks and the "=" of a
// promotion. So "b8q" is read but "b8=Q" is not, and "exf6" fails for want of its "e.p.". Ignoring
// case relaxes the letters only, not the hints or suffixes.
TEST(MoveFromSANStringTest, MatchesWrittenSANWithOrWithoutLetterCase) {
  // The bishop on g2 and the pawn on b5 can both take on c6, and the two texts differ only in the
  // case of the first letter. Read with case, "Bxc6" and "bxc6" each name one move and "BXC6"
  // names neither.
  constexpr const char* kAmbiguous = "7k/8/2n5/1P6/8/8/6B1/4K3 w - - 0 1";
  const ReadCase cases[] = {
      {kStandardStartFEN, "e4", false, "e2", "e4", 0},
      {kStandardStartFEN, "NF3", false, "g1", "f3", 0},
      {kStandardStartFEN, "nf3", true, nullptr, nullptr, 0},
      {kStandardStartFEN, "Nf3", true, "g1", "f3", 0},
      {kStandardStartFEN, "Ngf3", false, nullptr, nullptr, 0},  // no more hint than the program writes
      {kEnPassant, "exf6e.p.", false, "e5", "f6", 0},
      {kEnPassant, "EXF6E.P.", false, "e5", "f6", 0},
      {kEnPassant, "EXF6E.P.", true, nullptr, nullptr, 0},
      {kEnPassant, "exf6e.p.", true, "e5", "f6", 0},
      {kEnPassant, "exf6", false, nullptr, nullptr, 0},
      {kEnPassant, "Qh5+", false, nullptr, nullptr, 0},  // the caller removes check marks
      {kEnPassant, "qh5", false, "d1", "h5", 0},
      {kEnPassant, "qh5", true, nullptr, nullptr, 0},
      {kEnPassant, "Qh5", true, "d1", "h5", 0},
      {kEnPassant, "exf6e.p.xxxxxxxxxx", false, nullptr, nullptr, 0},
      {kPromotions, "b8q", false, "b7", "b8", Queen},
      {kPromotions, "b8N", true, "b7", "b8", Knight},
      {kPromotions, "b8=Q", false, nullptr, nullptr, 0},
      {kPromotions, "bxc8B", false, "b7", "c8", Bishop},
      {"4k3/8/8/b7/8/2N5/8/4K1N1 w - - 0 1", "Ne2", false, nullptr, nullptr, 0},
      {"4k3/8/8/b7/8/2N5/8/4K1N1 w - - 0 1", "Nge2", false, "g1", "e2", 0},
      {"4k3/8/8/b7/8/2N5/8/4K1N1 w - - 0 1", "Nce2", false, nullptr, nullptr, 0},  // pinned
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "o-o", false, "e1", "g1", 0},
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "0-0", false, nullptr, nullptr, 0},
      // Check and mate marks are not typed.
      {"8/8/8/R2pP2k/8/8/8/4K3 w - d6 0 1", "exd6e.p.", false, "e5", "d6", 0},
      {"2rkr3/2p1p3/8/8/8/8/8/R3K3 w Q - 0 1", "O-O-O", true, "e1", "c1", 0},
      {"k7/2P5/1K6/8/8/8/8/8 w - - 0 1", "c8Q", true, "c7", "c8", Queen},
      {kAmbiguous, "Bxc6", true, "g2", "c6", 0},
      {kAmbiguous, "bxc6", true, "b5", "c6", 0},
      {kAmbiguous, "BXC6", true, nullptr, nullptr, 0},
      {kAmbiguous, "", false, nullptr, nullptr, 0},
      // Checkmated and stalemated sides have nothing to match.
      {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", "Kxb7", false, nullptr, nullptr, 0},
      {"k7/8/1Q6/8/8/8/8/7K b - - 0 1", "Ka7", false, nullptr, nullptr, 0},
  };
  for (const ReadCase& c : cases) {
    GameBoard board = BoardFromFEN(c.fen);
    Move found = MoveFromSANString(c.text, board, c.caseSensitive);
    // The expected move comes from the legal moves too, so a row names its squares and promotion
    // but no order value.
    Move expected = c.from ? LegalMove(board, c.from, c.to, c.promotion) : kNoMove;
    EXPECT_EQ(MoveBits(found), MoveBits(expected)) << c.fen << " \"" << c.text << "\" " << c.caseSensitive;
  }
}

TEST(MoveFromSANStringTest, ReturnsTheMoveWithItsOrderTag) {
  GameBoard board = BoardFromFEN(kPromotions);
  Move found = MoveFromSANString("b8q", board, false);
  EXPECT_EQ(found.from, Sq("b7"));
  EXPECT_EQ(found.to, Sq("b8"));
  EXPECT_EQ(found.promotion, Queen);
  // The order field comes back filled as well, so this result differs from a Move written by hand
  // with 0 there, even when squares and promotion agree.
  EXPECT_EQ(found.order, 105);
}

TEST(MoveFromSANStringTest, CaseInsensitiveBishopOrPawnGivesOneOfThem) {
  GameBoard board = BoardFromFEN("7k/8/2n5/1P6/8/8/6B1/4K3 w - - 0 1");
  Move found = MoveFromSANString("BXC6", board, false);
  EXPECT_EQ(found.to, Sq("c6"));
  // Without case the text fits both captures. Which one comes back is left open; only a move from
  // some other square would fail.
  EXPECT_TRUE(found.from == Sq("b5") || found.from == Sq("g2"));
}

TEST(ListMovesTest, StartPositionFirstLineAndFourLines) {
  GameBoard board = BoardFromFEN(kStandardStartFEN);
  Move moves[kMaxMoves];
  int count = LegalMoves(board, moves);
  ASSERT_EQ(count, 20);
  std::string text = ListText(board, std::vector<Move>(moves, moves + count));
  // Must stop the test on failure: npos + 1 wraps to 0 in the next check, and back() further down
  // needs a text that is not empty.
  ASSERT_NE(text.find('\n'), std::string::npos);
  // The names stand in the order LegalMoves delivers them, so a change in the generator's order
  // changes this line even when the printing is untouched.
  EXPECT_EQ(text.substr(0, text.find('\n') + 1),
            "   1  Na3       2  Nc3       3  Nf3       4  Nh3       5  a4 \n");
  int lines = 0;
  for (char c : text) lines += c == '\n';
  // Five moves go on a line, so 20 moves fill exactly four, with no blank line after the last full
  // one.
  EXPECT_EQ(lines, 4);
  EXPECT_EQ(text.back(), '\n');
}

TEST(ListMovesTest, ColumnsTwoDigitNumbersIllegalEntriesAndLongEntries) {
  GameBoard board = BoardFromFEN(kStandardStartFEN);
  std::vector<Move> moves;
  const char* pawnMoves[][2] = {{"a2", "a3"}, {"a2", "a4"}, {"e2", "e5"}, {"b2", "b4"}, {"c2", "c3"},
                                {"c2", "c4"}, {"d2", "d3"}, {"d2", "d4"}, {"e2", "e3"}, {"e2", "e4"},
                                {"f2", "f3"}, {"f2", "f4"}};
  // The moves are built by hand because the list includes e2 to e5, which is not legal and so
  // could not be picked from the legal moves.
  for (auto& m : pawnMoves) moves.push_back(Move{static_cast<uint8_t>(Sq(m[0])), static_cast<uint8_t>(Sq(m[1])), 0, 0});
  // An illegal entry prints as "illgl" and still uses up its number, 3 here. Numbers are
  // right-aligned, ending in columns 4, 17, 30 and so on, so 11 and 12 keep the names in line. The
  // last line holds only two of the 12 entries but still ends with a space and a newline.
  EXPECT_EQ(ListText(board, moves),
            "   1  a3        2  a4        3  illgl     4  b4        5  c3 \n"
            "   6  c4        7  d3        8  d4        9  e3       10  e4 \n"
            "  11  f3       12  f4 \n");

  // An entry wider than its slot pushes the next one right.
  GameBoard ep = BoardFromFEN(kEnPassant);
  EXPECT_EQ(ListText(ep, {LegalMove(ep, "e5", "f6"), LegalMove(ep, "d1", "h5")}), "   1  exf6e.p.  2  Qh5+ \n");
}

TEST(ListMovesTest, EmptyListPrintsNothing) {
  GameBoard board = BoardFromFEN("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1");
  // Black is mated, so there is no move to list, and not even a newline may be printed.
  EXPECT_EQ(ListText(board, {}), "");
}

}  // namespace

namespace {

// Castling from any start is written king-takes-rook and reads and writes as O-O / O-O-O,
// also when the king does not move or the two swap; a rook taking nothing of its own stays a rook move.
TEST(MoveToStringTest, WritesCastlingFromAnyStartAsInChess) {
  // The fourth value of a row is a note that no check reads. The last two rows share a position:
  // g1b1 lands on White's own rook and is castling, b1b8 lands on Black's rook and is a capture.
  const MoveCase cases[] = {
      {"1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w DBdb - 0 1", "c1d1", "O-O", "the king takes the rook beside it"},
      {"5kr1/pppppppp/8/8/8/8/PPPPPPPP/5KR1 w Gg - 0 1", "f1g1", "O-O", "the two swap"},
      {"6kr/p6p/8/8/8/8/P6P/6KR w Hh - 0 1", "g1h1", "O-O", "the king does not move"},
      {"rk6/p7/8/8/8/8/P7/RK6 w Aa - 0 1", "b1a1", "O-O-O", "the rook in the corner"},
      {"1rk5/p6p/8/8/8/8/P6P/1RK5 b Bb - 0 1", "c8b8", "O-O-O", "the king does not move, Black"},
      {"1r4k1/8/8/8/8/8/8/1R4K1 w B - 0 1", "g1b1", "O-O-O", "the long way"},
      {"1r4k1/8/8/8/8/8/8/1R4K1 w B - 0 1", "b1b8", "Rxb8+", "the rook taking the other side's rook"},
  };
  for (const MoveCase& c : cases) {
    GameBoard board = BoardFromFEN(c.fen);
    const Move move = LegalMove(board, c.move);
    EXPECT_EQ(MoveToString(move, board), c.gives) << c.fen;
    // Reads the written text back with case respected and must arrive at the same move. "Rxb8+"
    // goes in as "Rxb8", since the reader would not match the check mark.
    EXPECT_TRUE(SameMove(MoveFromSANString(WithoutTrailingChecks(c.gives).c_str(), board, true), move)) << c.fen;
  }
  // The returned board is dropped, so the call can matter only through what BoardFromFEN leaves
  // behind outside it. The checks in the loop do not end the test when they fail, so this is
  // reached after a failed row as well.
  BoardFromFEN(kStandardStartFEN);
}

}  // namespace

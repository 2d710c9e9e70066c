/*
 * Checks how FEN texts become positions and how positions are written back as text. Accepted texts
 * go through ReadFEN or SetupFromFEN into a GameBoard, FENFromBoard turns that board back into
 * text, and PositionFault recomputes its derived fields. Rejected texts are judged by the fault
 * and message ReadFEN leaves in a FenError, while SetupFromFEN ends the process on such a text and
 * so is covered by death tests. Fixed tables pin down single rules, and prefixes and seeded random
 * edits look for inputs the tables miss. The last test covers SetupHistoryFromFEN, which places a
 * position behind as many placeholder boards as its half-move clock counts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "Console.h"
#include "Fen.h"
#include "PositionChecks.h"

namespace {

// Names e3 as the en-passant target although no black pawn stands on d4 or f4 to take there. The
// tests expect that target to survive in the record and in the written text, while the hash key
// leaves it out.
constexpr const char* kAfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

TEST(Fen, RoundTrips) {
  // Each text is already in the form FENFromBoard writes: castling letters in KQkq order, single
  // spaces and both counters present. A text in any other form belongs in SetUpCases, because the
  // comparison below is character for character. The last entry holds the largest counters
  // accepted, 999 and 9999; the table of bad texts refuses 1000 and 10000.
  const char* texts[] = {
      kStandardStartFEN,
      kAfterE4,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
      "4k3/8/8/8/8/8/8/4K2R w K - 99 150",
      "r3k3/1P6/8/8/8/8/6p1/4K2R b Kq - 0 41",
      "8/8/8/8/8/8/8/K6k w - - 999 9999",
  };
  for (const char* text : texts) {
    GameBoard board;
    FenError error;
    // A rejected text ends the whole test here, since the checks after it would read a board that
    // was never properly set up.
    ASSERT_TRUE(ReadFEN(text, board, error)) << text << ": " << error.message;
    EXPECT_EQ(FENFromBoard(board), text);
    EXPECT_EQ(PositionFault(board), "") << text;
    // A position read from a text alone has no predecessor, so it must not be linked to one.
    EXPECT_EQ(board.parent, nullptr);
  }
}

// Texts that set up with a defaulted, reordered or dropped field, and how they write back.
TEST(Fen, SetUpCases) {
  // One text with the results expected of it. The text and its written form differ wherever set-up
  // fills in a default, reorders a field or drops something the men on the board do not support.
  struct Case {
    const char* what;
    const char* text;
    const char* written;
    // Compared with the return value of SetupFromFEN, which is the half-move clock, or 0 when the
    // text gives none.
    int clock;
    int sideToMove;
    // Squares count from a1 = 0 along the ranks, so e3 is 2 * 8 + 4 = 20 and d6 is 5 * 8 + 3 = 43.
    // NoSquare means the text named no target or the target was dropped.
    int epSquare;
  };
  // Well-formed fields that contradict the placement are dropped silently, not rejected. A
  // castling right needs its own rook in the corner and the king on its first rank, though not on
  // the e-file: R2K3R keeps both. An en-passant target needs the rank that fits the side to move,
  // an empty target, an empty square behind it where the pawn started, and an enemy pawn just
  // beyond. With White to move, d6 stays because d6 and d7 are empty and a black pawn stands on
  // d5.
  const Case cases[] = {
      {"after 1. e4", kAfterE4, kAfterE4, 0, Black, 20},
      {"stops after the en-passant field", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", kStandardStartFEN, 0,
       White, NoSquare},
      {"castling qK", "r3k2r/8/8/8/8/8/8/R3K2R w qK - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", 0, White,
       NoSquare},
      {"half-move clock 12", "4k3/8/8/8/8/8/8/4K3 b - - 12 40", "4k3/8/8/8/8/8/8/4K3 b - - 12 40", 12, Black,
       NoSquare},
      {"only placement and side", "4k3/8/8/8/8/8/8/4K3 w", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, White, NoSquare},
      {"half-move clock without full-move number", "4k3/8/8/8/8/8/8/4K3 w - - 7",
       "4k3/8/8/8/8/8/8/4K3 w - - 7 1", 7, White, NoSquare},
      {"full-move number 0 read as 1", "4k3/8/8/8/8/8/8/4K3 b - - 0 0", "4k3/8/8/8/8/8/8/4K3 b - - 0 1", 0, Black,
       NoSquare},
      {"full-move number 0 after a clock", "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 12 0", "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 12 1",
       12, White, NoSquare},
      {"extra spaces", "  4k3/8/8/8/8/8/8/4K3   w  -  -  5  9 ", "4k3/8/8/8/8/8/8/4K3 w - - 5 9", 5, White,
       NoSquare},
      {"short ranks end at the slash", "4k/8/8/8/8/8/8/4K w", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, White, NoSquare},
      {"short last rank ends at the space", "4k3/8/8/8/8/8/8/4K2 w", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, White,
       NoSquare},
      {"other castling characters ignored", "r3k2r/8/8/8/8/8/8/R3K2R w K-xq", "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1",
       0, White, NoSquare},
      {"rights without rooks dropped", "4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0,
       White, NoSquare},
      {"rights of a missing rook dropped", "r3k3/8/8/8/8/8/8/4K2R w KQkq", "r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1", 0,
       White, NoSquare},
      {"rights of a king off its first rank dropped", "r3k2r/8/8/8/8/8/3K4/R6R w KQkq",
       "r3k2r/8/8/8/8/8/3K4/R6R w kq - 0 1", 0, White, NoSquare},
      {"a king between its rooks off the e-file keeps its rights", "r3k2r/8/8/8/8/8/8/R2K3R w KQkq",
       "r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", 0, White, NoSquare},
      {"rook of the other colour in the corner", "4kb1R/8/8/8/8/8/8/r3K3 w KQkq", "4kb1R/8/8/8/8/8/8/r3K3 w - - 0 1",
       0, White, NoSquare},
      {"en passant kept after a black double step", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2",
       "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", 0, White, 43},
      {"en passant on the wrong rank for the side to move",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1", 0, White, NoSquare},
      {"en passant square occupied", "rnbqkbnr/pppppppp/8/8/4P3/4N3/PPPP1PPP/RNBQKB1R b KQkq e3",
       "rnbqkbnr/pppppppp/8/8/4P3/4N3/PPPP1PPP/RNBQKB1R b KQkq - 0 1", 0, Black, NoSquare},
      {"square the pawn came from occupied", "4k3/8/8/8/4P3/8/4K3/8 b - e3", "4k3/8/8/8/4P3/8/4K3/8 b - - 0 1", 0,
       Black, NoSquare},
      {"no pawn beyond the en passant square", "4k3/8/8/8/8/8/8/4K3 b - e3", "4k3/8/8/8/8/8/8/4K3 b - - 0 1", 0,
       Black, NoSquare},
      {"pawn beyond belongs to the side to move", "4k3/8/8/4P3/8/8/8/4K3 w - e6", "4k3/8/8/4P3/8/8/8/4K3 w - - 0 1",
       0, White, NoSquare},
      {"a blocked diagonal is no check", "4k3/8/2n5/8/B7/8/8/4K3 w", "4k3/8/2n5/8/B7/8/8/4K3 w - - 0 1", 0, White,
       NoSquare},
  };
  for (const Case& c : cases) {
    GameBoard board;
    // SetupFromFEN has no error result: a text it refuses would end the test program instead of
    // failing one case, so the table may hold only acceptable texts.
    EXPECT_EQ(SetupFromFEN(c.text, board), c.clock) << c.what;
    EXPECT_EQ(FENFromBoard(board), c.written) << c.what;
    // The side to move is stored first, so side[0] is Black whenever the text says b.
    EXPECT_EQ(board.side[0].colour, c.sideToMove) << c.what;
    EXPECT_EQ(board.epSquare, c.epSquare) << c.what;
    EXPECT_EQ(PositionFault(board), "") << c.what;
  }
}

TEST(Fen, AfterE4SetsUpBlackInFrontWithTheComplementedKey) {
  GameBoard black, white;
  SetupFromFEN(kAfterE4, black);
  // Same men and rights as kAfterE4, but with White to move and no target. The keys can be exact
  // complements only because the e3 target adds nothing to Black's key; a black pawn on d4 or f4
  // would bring in the e-file's code and break the equality.
  SetupFromFEN("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1", white);
  EXPECT_EQ(black.side[0].colour, Black);
  // Squares are not mirrored for Black: the king on e8 stays at 7 * 8 + 4 = 60 even though Black
  // is side[0].
  EXPECT_EQ(black.side[0].kingSquare, 60);
  // Index 28 is e4 (3 * 8 + 4). The pawn is looked up in side[1] because White is the side not to
  // move.
  EXPECT_EQ(black.side[1].pawns & gBitOn[28], gBitOn[28]);
  EXPECT_EQ(black.hashKey, ~white.hashKey);
}

// A text ReadFEN must refuse, with the exact fault and wording. Rewording a message in the reader
// means changing it here too.
struct BadCase {
  const char* text;
  FenFault fault;
  // A control character appears by its number, as in "code 9" for a tab, and a missing side to
  // move as "end of text".
  const char* message;
};

// Where a character falls decides its fault. A space before the eighth rank is a bad placement
// character, as in "rnbqkbnr w", but once rank 1 is full a stray "-" is read as the side to move.
// In "white" the w is accepted and the h after it is reported. The pawn-count entries have nine
// pawns and a king, ten men in all, so they stay below the limit of 16 men and reach the pawn
// check.
const BadCase kBadCases[] = {
    {"rnbqkbnr/pppp", FenFault::EndInsidePlacement, "SetupFromFENSub: bad fen"},
    {"", FenFault::EndInsidePlacement, "SetupFromFENSub: bad fen"},
    {"   ", FenFault::EndInsidePlacement, "SetupFromFENSub: bad fen"},
    {"8/8/8/8/8/8/8", FenFault::EndInsidePlacement, "SetupFromFENSub: bad fen"},
    {"4k3/8/8/8/8/8/8/4K3 x", FenFault::BadSideToMove, "SetupFromFEN: bad side-to-move: x"},
    {"4k3/8/8/8/8/8/8/4K3 W - - 0 1", FenFault::BadSideToMove, "SetupFromFEN: bad side-to-move: W"},
    {"4k3/8/8/8/8/8/8/4K3 white", FenFault::BadSideToMove, "SetupFromFEN: bad side-to-move: h"},
    {"4k3/8/8/8/8/8/8/4K3", FenFault::BadSideToMove, "SetupFromFEN: bad side-to-move: end of text"},
    {"4k3/8/8/8/8/8/8/4K3   ", FenFault::BadSideToMove, "SetupFromFEN: bad side-to-move: end of text"},
    {"4k3/8/8/8/8/8/8/4X3 w", FenFault::BadPlacementCharacter, "bad placement character: X"},
    {"4k3/8/8/8/8/8/8/4K3-w", FenFault::BadSideToMove, "SetupFromFEN: bad side-to-move: -"},
    {"4k3/8/8/\x01/8/8/8/4K3 w", FenFault::BadPlacementCharacter, "bad placement character: code 1"},
    {"4k3/8/8/8/8/8/8/4K3\t w", FenFault::BadSideToMove, "SetupFromFEN: bad side-to-move: code 9"},
    {"rnbqkbnr w KQkq - 0 1", FenFault::BadPlacementCharacter, "bad placement character: w"},
    {"4k4/8/8/8/8/8/8/4K3 w", FenFault::RankTooLong, "rank 8 has more than eight squares"},
    {"4k3/ppppppppp/8/8/8/8/8/4K3 w", FenFault::RankTooLong, "rank 7 has more than eight squares"},
    {"4k3/8/8/8/8/8/8/4K3K w", FenFault::RankTooLong, "rank 1 has more than eight squares"},
    {"4k3/8/8/8/8/8/8/4K31 w", FenFault::RankTooLong, "rank 1 has more than eight squares"},
    {"4k3/8/8/8/0/8/8/4K3 w", FenFault::BadDigit, "bad digit in placement: 0"},
    {"4k3/9/8/8/8/8/8/4K3 w", FenFault::BadDigit, "bad digit in placement: 9"},
    {"4k3/8/8/8/8/8/8/4K30 w", FenFault::BadDigit, "bad digit in placement: 0"},
    {"4k3/8/8/8/8/8/8/4K3 w - e9", FenFault::BadEnPassantField, "bad en-passant field: e9"},
    {"4k3/8/8/8/8/8/8/4K3 w - i3", FenFault::BadEnPassantField, "bad en-passant field: i3"},
    {"4k3/8/8/8/8/8/8/4K3 w - e", FenFault::BadEnPassantField, "bad en-passant field: e"},
    {"4k3/8/8/8/8/8/8/4K3 w - E3", FenFault::BadEnPassantField, "bad en-passant field: E3"},
    {"4k3/8/8/8/8/8/8/4K3 w - e3e", FenFault::BadEnPassantField, "bad en-passant field: e3e"},
    {"4k3/8/8/8/8/8/8/4K3 w - -- 0 1", FenFault::BadEnPassantField, "bad en-passant field: --"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 1000 1", FenFault::BadHalfMoveClock, "bad half-move clock: 1000"},
    {"4k3/8/8/8/8/8/8/4K3 w - - -1 1", FenFault::BadHalfMoveClock, "bad half-move clock: -1"},
    {"4k3/8/8/8/8/8/8/4K3 w - - x 1", FenFault::BadHalfMoveClock, "bad half-move clock: x"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 1e 1", FenFault::BadHalfMoveClock, "bad half-move clock: 1e"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 1", FenFault::BadHalfMoveClock,
     "bad half-move clock: 99999999999999999999"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 -1", FenFault::BadFullMoveNumber, "bad full-move number: -1"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 10000", FenFault::BadFullMoveNumber, "bad full-move number: 10000"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 +1", FenFault::BadFullMoveNumber, "bad full-move number: +1"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 one", FenFault::BadFullMoveNumber, "bad full-move number: one"},
    // A field runs to the next space, so a line break is shown by its code: messages stay one line.
    {"4k3/8/8/8/8/8/8/4K3 w - x\ny 0 1", FenFault::BadEnPassantField, "bad en-passant field: x<code 10>y"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0\n1", FenFault::BadHalfMoveClock, "bad half-move clock: 0<code 10>1"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1\n2", FenFault::BadFullMoveNumber, "bad full-move number: 1<code 10>2"},
    {"8/8/8/8/8/8/8/8 w", FenFault::BadKingCount, "White has 0 kings, not one"},
    {"4k3/8/8/8/8/8/8/4KK2 w", FenFault::BadKingCount, "White has 2 kings, not one"},
    {"8/8/8/8/8/8/8/4K3 w", FenFault::BadKingCount, "Black has 0 kings, not one"},
    {"k6k/8/8/8/8/8/8/4K3 w", FenFault::BadKingCount, "Black has 2 kings, not one"},
    {"4k3/8/8/8/8/8/8/P3K3 w", FenFault::PawnOnBackRank, "pawn on the first or last rank: a1"},
    {"4k2p/8/8/8/8/8/8/4K3 b", FenFault::PawnOnBackRank, "pawn on the first or last rank: h8"},
    {"4k3/8/8/8/NNNNNNNN/NNNNNNNN/8/4K3 w", FenFault::TooManyMen, "White has more than 16 men"},
    {"4k3/8/nnnnnnnn/nnnnnnnn/8/8/8/4K3 b", FenFault::TooManyMen, "Black has more than 16 men"},
    {"4k3/8/8/8/P7/8/PPPPPPPP/4K3 w", FenFault::TooManyPawns, "White has more than 8 pawns"},
    {"4k3/pppppppp/p7/8/8/8/8/4K3 w", FenFault::TooManyPawns, "Black has more than 8 pawns"},
    {"4k3/8/8/8/8/8/4R3/4K3 w", FenFault::SideNotToMoveInCheck, "Black is in check but not to move"},
    {"4k3/4r3/8/8/8/8/8/4K3 b", FenFault::SideNotToMoveInCheck, "White is in check but not to move"},
    {"4k3/3P4/8/8/8/8/8/4K3 w", FenFault::SideNotToMoveInCheck, "Black is in check but not to move"},
    {"4k3/8/3N4/8/8/8/8/4K3 w", FenFault::SideNotToMoveInCheck, "Black is in check but not to move"},
    {"4k3/8/8/8/B7/8/8/4K3 w", FenFault::SideNotToMoveInCheck, "Black is in check but not to move"},
    {"4k3/8/8/8/8/8/8/4K2q b", FenFault::SideNotToMoveInCheck, "White is in check but not to move"},
    {"8/8/8/8/8/3k4/3K4/8 b", FenFault::SideNotToMoveInCheck, "White is in check but not to move"},
    {"4k3/8/8/8/8/8/3p4/4K3 b", FenFault::SideNotToMoveInCheck, "White is in check but not to move"},
};

// Copies the text into a buffer of exactly its size, so reading past its end is caught.
std::unique_ptr<char[]> ExactCopy(const std::string& text) {
  // The extra byte holds the terminating zero, which c_str() supplies and the copy includes. The
  // array has no slack after it, so a read beyond the terminator leaves the allocation, where a
  // memory checker can see it.
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  std::memcpy(copy.get(), text.c_str(), text.size() + 1);
  return copy;
}

TEST(Fen, BadTextsAreRejectedWithTheirMessages) {
  for (const BadCase& c : kBadCases) {
    // The copy is held in a named variable so that it outlives the ReadFEN call, which gets only a
    // raw pointer.
    auto text = ExactCopy(c.text);
    GameBoard board;
    FenError error;
    bool accepted = ReadFEN(text.get(), board, error);
    EXPECT_FALSE(accepted) << c.text;
    EXPECT_EQ(error.fault, c.fault) << c.text;
    EXPECT_EQ(error.message, c.message) << c.text;
  }
  GameBoard board;
  FenError error;
  // A null pointer is reported like an empty text: the placement ended before it was complete.
  EXPECT_FALSE(ReadFEN(nullptr, board, error));
  EXPECT_EQ(error.fault, FenFault::EndInsidePlacement);
  EXPECT_FALSE(ReadFEN("4k3/8/8/8/8/8/8/4K3 y", board, error));
  // The offending character is also kept on its own, apart from the message that quotes it.
  EXPECT_EQ(error.sideCharacter, 'y');
  // Reuses the error object still filled by the failure above: a successful read must reset the
  // fault to None and empty the message, so callers can pass the same object again.
  EXPECT_TRUE(ReadFEN(kStandardStartFEN, board, error));
  EXPECT_EQ(error.fault, FenFault::None);
  EXPECT_EQ(error.message, "");
}

// Every prefix of a full text either sets up a sound position or is rejected.
TEST(Fen, EveryPrefixIsReadSafely) {
  const std::string full = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 10 20";
  // The index of the first space equals the length of the placement, so a shorter prefix lacks at
  // least the final R of rank 1.
  const size_t placementEnd = full.find(' ');
  // Runs from the empty text up to and including the full one, hence <= in the condition.
  for (size_t length = 0; length <= full.size(); ++length) {
    auto text = ExactCopy(full.substr(0, length));
    GameBoard board;
    FenError error;
    bool accepted = ReadFEN(text.get(), board, error);
    // A rank cut off by the end of the text is an error, whereas SetUpCases shows one cut short by
    // a space being accepted. At exactly placementEnd the placement is complete but the side is
    // missing, so that length is left out of this check.
    if (length < placementEnd) {  // the last rank is not complete
      EXPECT_FALSE(accepted) << length;
      EXPECT_EQ(error.fault, FenFault::EndInsidePlacement) << length;
    }
    // Prefixes that reach the side to move can be accepted with later fields defaulted, and those
    // boards must be as consistent as one from the full text.
    if (accepted) {
      EXPECT_EQ(PositionFault(board), "") << length;
    }
  }
}

// Mutated texts: whatever is accepted is a sound position that writes and reads back the same.
TEST(Fen, MutatedTextsNeverGiveUnsoundPositions) {
  const std::string seeds[] = {kStandardStartFEN, kAfterE4, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                               "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"};
  // Mixes characters that mean something in a FEN with some that do not, and ends with a control
  // character. It holds no zero byte, which would cut the text short for a reader of C strings.
  const char alphabet[] = "pnbrqkPNBRQK0123456789/ -wbKQkqabcdefgh\x01";
  // The fixed seed and the order of the draws below determine the texts, so a failure can be
  // repeated. Adding or moving a draw changes all the texts after it.
  std::mt19937 random(515197);
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text = seeds[random() % 4];
    int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
      // The position may equal the length: an insertion then appends, while erasing and replacing
      // skip the edit. Some texts therefore come through with fewer changes than drawn, or with
      // none.
      size_t at = random() % (text.size() + 1);
      // Subtracting one keeps the literal's terminating zero out of the choice.
      char c = alphabet[random() % (sizeof alphabet - 1)];
      switch (random() % 3) {
        case 0: text.insert(at, 1, c); break;
        case 1: if (at < text.size()) text.erase(at, 1); break;
        default: if (at < text.size()) text[at] = c; break;
      }
    }
    auto copy = ExactCopy(text);
    GameBoard board;
    FenError error;
    if (!ReadFEN(copy.get(), board, error)) {
      // A refusal must explain itself: a fault other than None and a message that is neither empty
      // nor broken over two lines.
      ASSERT_NE(error.fault, FenFault::None) << text;
      ASSERT_FALSE(error.message.empty()) << text;
      ASSERT_EQ(error.message.find('\n'), std::string::npos) << text;
      continue;
    }
    ++accepted;
    ASSERT_EQ(PositionFault(board), "") << text;
    std::string written = FENFromBoard(board);
    GameBoard again;
    ASSERT_TRUE(ReadFEN(written.c_str(), again, error)) << text << " -> " << written;
    // Compares boards instead of texts, because an edited text may be accepted with extra spaces
    // or dropped fields and so differ from what FENFromBoard writes.
    ASSERT_TRUE(SamePosition(board, again)) << text << " -> " << written;
  }
  // Guards against an empty success: if nearly all of the 20000 texts were refused, the soundness
  // checks above would hardly run.
  EXPECT_GT(accepted, 1000);
}

// EXPECT_EXIT runs the block in a child process, so the stop does not end the test program. The
// child must exit with code 1, and the pattern is matched against its standard error, anchored at
// both ends so that extra output fails the test.
TEST(FenDeathTest, EndOfTextInsideThePlacementStops) {
  EXPECT_EXIT(
      {
        ConsoleRedirectForTest("");
        GameBoard board;
        SetupFromFEN("rnbqkbnr/pppp", board);
      },
      ::testing::ExitedWithCode(1), "^SetupFromFENSub: bad fen\nSTOP at line 107\n$");
}

TEST(FenDeathTest, BadSideToMoveStops) {
  EXPECT_EXIT(
      {
        ConsoleRedirectForTest("");
        GameBoard board;
        SetupFromFEN("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", board);
      },
      ::testing::ExitedWithCode(1), "^SetupFromFEN: bad side-to-move: x\nSTOP at line 166\n$");
}

// A missing king stands here for the faults found beyond the placement and side checks:
// SetupFromFEN must print the reader's own message before it stops.
TEST(FenDeathTest, OtherFaultsStopWithTheirMessage) {
  EXPECT_EXIT(
      {
        ConsoleRedirectForTest("");
        GameBoard board;
        SetupFromFEN("8/8/8/8/8/8/8/8 w", board);
      },
      ::testing::ExitedWithCode(1), "^White has 0 kings, not one\nSTOP at line 167\n$");
}

TEST(Fen, HistoryPlaceholdersForTheHalfMoveClock) {
  static GameBoard history[8];
  FenError error;
  const char* text = "4k3/8/8/8/8/8/8/4K2R w K - 3 60";
  // The result is the index of the position itself, equal to its clock: clock 3 puts placeholders
  // in entries 0 to 2 and the position in entry 3. The ASSERT protects the lines below, which read
  // entry 3.
  ASSERT_EQ(SetupHistoryFromFEN(text, history, 8, error), 3);
  GameBoard position;
  SetupFromFEN(text, position);
  EXPECT_EQ(history[3].hashKey, position.hashKey);
  EXPECT_EQ(FENFromBoard(history[3]), text);
  EXPECT_EQ(history[0].parent, nullptr);
  for (int i = 0; i < 3; ++i) {
    // Placeholders carry a key of 0, which tells them apart from the position that was read.
    EXPECT_EQ(history[i].hashKey, 0u) << i;
    EXPECT_EQ(history[i + 1].parent, &history[i]) << i;
    // Clocks count up along the chain, and the last pass (i = 2) checks the real position: its
    // parent is entry 2 and its clock is 3.
    EXPECT_EQ(history[i + 1].halfMoveClock, i + 1) << i;
  }

  // A clock of 0 needs no placeholders, so a capacity of 1 is enough. Entry 0 was a placeholder a
  // moment ago, and the checks below confirm that the position has replaced it.
  ASSERT_EQ(SetupHistoryFromFEN(kStandardStartFEN, history, 1, error), 0);
  EXPECT_EQ(history[0].parent, nullptr);
  EXPECT_EQ(FENFromBoard(history[0]), kStandardStartFEN);
  EXPECT_NE(history[0].hashKey, 0u);

  // A clock the history cannot hold is refused before anything is written past it.
  static GameBoard small[4];
  // Clock 4 would need entry 4, one past the end of a four-entry array, so the result is -1. Clock
  // 3 uses the last entry and fits.
  EXPECT_EQ(SetupHistoryFromFEN("4k3/8/8/8/8/8/8/4K3 w - - 4 9", small, 4, error), -1);
  EXPECT_EQ(error.fault, FenFault::BadHalfMoveClock);
  EXPECT_EQ(SetupHistoryFromFEN("4k3/8/8/8/8/8/8/4K3 w - - 3 9", small, 4, error), 3);
  // An unreadable text gives -1 as well; the fault tells the caller which of the two went wrong.
  EXPECT_EQ(SetupHistoryFromFEN("4k3/8/8/8/8/8/8/4K3 q", small, 4, error), -1);
  EXPECT_EQ(error.fault, FenFault::BadSideToMove);

  // The game's own history holds the largest clock a FEN may give.
  EXPECT_EQ(SetupHistoryFromFEN("4k3/8/8/8/8/8/8/4K3 w - - 999 600", gameBoard, kGameHistorySize, error), 999);
  EXPECT_EQ(gameBoard[999].halfMoveClock, 999);
  EXPECT_EQ(gameBoard[999].parent, &gameBoard[998]);
}

}  // namespace

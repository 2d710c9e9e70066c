/*
 * Exercises the opening book from text to chosen move: loading it from a file or from the internal
 * data list, turning lines of moves into positions, storing these in a hashed table and picking a
 * move by weight. Expected positions are reached by playing the same moves through the rules code
 * and are then looked up by hash key. The book table and its random source are shared by the whole
 * program, so tests that use the table clear or reload it first, and those that install a fixed
 * random source take it out at the end. The file tests point the program's folder at a temporary
 * one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Book.h"
#include "Console.h"
#include "DataList.h"
#include "Fen.h"
#include "Lan.h"
#include "Legal.h"
#include "MakeMove.h"
#include "ProgramFolder.h"
#include "Startup.h"
#include "TestPositions.h"

namespace {

// Compared with the whole captured output, so the final line feed counts and an extra word printed
// anywhere fails the test.
constexpr const char* kMissingMessage = "Openings book \"book_big.qbk\" not found. Using small internal book.\n";

// The position after a line of legal LAN moves from the start.
GameBoard AfterMoves(const char* line) {
  GameBoard board;
  SetupFromFEN(kStandardStartFEN, board);
  std::string text = line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string token = text.substr(at, end - at);
    const Move move = MoveFromLANString(token.c_str());
    // An expectation, not an assertion: an illegal token is reported, and the walk goes on with
    // it.
    EXPECT_EQ(IsValidLegalMove(board, move), 1) << token << " in " << line;
    MakeMove(board, move);
    // MakeMove does not hand over the turn. Without this call the next token would be checked for
    // the side that has just moved.
    SwapSides(board);
    // Steps over the single space between tokens. For "e2e4 e7e5", nine characters long, the start
    // runs 0, 5, 10 and the loop ends; an empty line never enters it and yields the start
    // position.
    at = end + 1;
  }
  return board;
}

// Replaces the key alone. The men stay those of the start position, so e2e4 remains legal while
// the test chooses freely where the entry falls in the table.
GameBoard WithKey(uint64_t key) {
  GameBoard board;
  SetupFromFEN(kStandardStartFEN, board);
  board.hashKey = key;
  return board;
}

// Count of the book move from-to in the entry of `board`, 0 when absent.
int BookCount(const GameBoard& board, const char* from, const char* to) {
  const BookPosition* entry = FindBookPosition(board.hashKey);
  if (entry == nullptr) return 0;
  for (int i = 0; i < entry->numMoves; ++i) {
    if (entry->fromSquares[i] == Sq(from) && entry->toSquares[i] == Sq(to)) return entry->counts[i];
  }
  return 0;
}

bool InBook(const GameBoard& board) { return FindBookPosition(board.hashKey) != nullptr; }

// The fraction handed to the book in place of a random draw. FixedFraction takes no arguments, so
// a test passes its value through this variable before each pick.
double sFraction = 0.0;
double FixedFraction() { return sFraction; }

// A temporary folder standing for the program's folder.
class BookFolder : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/quenlark-book-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    sFolder = pattern;
  }
  static void TearDownTestSuite() {
    // rmdir removes only an empty folder, so the book file has to go first. The program's folder
    // is then pointed away from the one just deleted.
    std::remove(FilePath().c_str());
    rmdir(sFolder.c_str());
    SetProgramFolderForTest("");
  }
  void SetUp() override {
    // Takes away what an earlier test wrote, which makes a missing file the state each test starts
    // from; a test that wants a file writes it before calling ReloadBook.
    std::remove(FilePath().c_str());
    SetProgramFolderForTest(sFolder);
  }
  void TearDown() override { SetBookRandomSource(nullptr); }

  static std::string FilePath() { return sFolder + "/book_big.qbk"; }
  // A failed open is reported but leaves only this helper; the calling test carries on without its
  // file.
  static void WriteBookFile(const std::string& bytes) {
    std::FILE* file = std::fopen(FilePath().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  // ReadBookAtStartup with the data list's cursor at the book's line count;
  // returns what it printed.
  static std::string ReloadBook() {
    // The list is read through one moving cursor. It is rewound and then taken past the three
    // blocks in front of the book, otherwise the line count would be read from the wrong item.
    DataListRewind();
    DataListTake(kDataMagicItems + kDataLightSquareItems + kDataEvalBlockItems);
    // Redirected before the load so that the message is caught, and the output is taken before the
    // standard streams come back.
    ConsoleRedirectForTest("");
    ReadBookAtStartup();
    std::string output = ConsoleTakeOutput();
    ConsoleRestoreStandardStreams();
    return output;
  }

  static std::string sFolder;
};
std::string BookFolder::sFolder;

TEST_F(BookFolder, MissingFileKeepsTheInternalBookWithItsMessage) {
  EXPECT_EQ(ReloadBook(), kMissingMessage);
  const GameBoard start = AfterMoves("");
  EXPECT_GT(BookCount(start, "g1", "f3"), 0);
  // Looks beyond the first move: this position lies three half-moves into the book and the next
  // one seven.
  EXPECT_GT(BookCount(AfterMoves("g1f3 g8f6 c2c4"), "b7", "b6"), 0);
  EXPECT_GT(BookCount(AfterMoves("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4"), "d7", "d6"), 0);
}

TEST_F(BookFolder, ExternalFileReplacesTheInternalBook) {
  WriteBookFile("e2e4 c7c5 g1f3\n\nd2d4 d7d5  \r\ne2e4 e7e6");  // blank line, CR LF, no final line feed
  EXPECT_EQ(ReloadBook(), "");
  const GameBoard start = AfterMoves("");
  const BookPosition* entry = FindBookPosition(start.hashKey);
  ASSERT_NE(entry, nullptr);
  // The first and third lines both open with e2e4, so they share one move with count 2, and d2d4
  // is the second move.
  ASSERT_EQ(entry->numMoves, 2);
  EXPECT_EQ(BookCount(start, "e2", "e4"), 2);
  EXPECT_EQ(BookCount(start, "d2", "d4"), 1);
  EXPECT_EQ(BookCount(AfterMoves("e2e4"), "c7", "c5"), 1);
  EXPECT_EQ(BookCount(AfterMoves("e2e4"), "e7", "e6"), 1);
  EXPECT_EQ(BookCount(AfterMoves("d2d4"), "d7", "d5"), 1);
  // In the file g1f3 occurs only as White's second move. The position after an opening g1f3 could
  // therefore come only from internal lines that were kept by mistake.
  EXPECT_FALSE(InBook(AfterMoves("g1f3")));  // internal-book positions are gone
  EXPECT_FALSE(InBook(AfterMoves("g1f3 g8f6 c2c4")));
}

// A file that exists but holds nothing still replaces the internal book: no message is printed,
// and even the start position has no move to offer.
TEST_F(BookFolder, EmptyFileLeavesAnEmptyBook) {
  WriteBookFile("");
  EXPECT_EQ(ReloadBook(), "");
  Move move = kNoMove;
  EXPECT_FALSE(GetMoveFromOpeningBook(AfterMoves(""), move));
  EXPECT_EQ(MoveBits(move), MoveBits(kNoMove));
}

TEST_F(BookFolder, LinesAreCutAt125CharactersAndTheRestIsDropped) {
  // Line 1: g8f6 ends exactly at character 125; what follows would put e2e4
  // into the start position if it were read as a line of its own.
  const std::string first = "g1f3" + std::string(117, ' ') + "g8f6" + " e2e4 e7e5";
  // Line 2: the second token straddles the limit, so only "b8c" remains of it.
  const std::string second = "d2d4" + std::string(118, ' ') + "b8c6";
  // The first line has 4 + 117 = 121 characters before g8f6, which takes 122 to 125. In the second
  // line b8c6 starts one later and takes 123 to 126, so the cut removes its last character.
  ASSERT_EQ(first.find("g8f6") + 4, 125u);
  WriteBookFile(first + "\n" + second + "\n");
  EXPECT_EQ(ReloadBook(), "");
  const GameBoard start = AfterMoves("");
  EXPECT_EQ(BookCount(start, "g1", "f3"), 1);
  EXPECT_EQ(BookCount(start, "d2", "d4"), 1);
  EXPECT_EQ(BookCount(start, "e2", "e4"), 0);
  EXPECT_EQ(BookCount(AfterMoves("g1f3"), "g8", "f6"), 1);
  // Had the text behind the cut been kept, e2e4 would be recorded here as White's second move. The
  // position after d2d4 is missing because the three characters left of b8c6 make no move.
  EXPECT_FALSE(InBook(AfterMoves("g1f3 g8f6")));
  EXPECT_FALSE(InBook(AfterMoves("d2d4")));
}

// A suite of its own, so the inherited suite set-up and tear-down run again and give it a separate
// temporary folder.
class InternalBook : public BookFolder {};

// Every internal line replays legally and the book keeps its shape: 384 lines grouped by
// first move, 2 to 23 moves each, 3,790 moves in all. Every position on the way keys
// alike set up from its own FEN, so the book answers a set-up position as it
// answers the same position reached by moves.
TEST_F(InternalBook, EveryLineIsLegalAndTheTotalsHold) {
  EXPECT_EQ(ReloadBook(), kMissingMessage);
  // Loading has moved the cursor on, so it is brought back to the line count to read the same
  // lines that have just gone into the book.
  DataListRewind();
  DataListTake(kDataMagicItems + kDataLightSquareItems + kDataEvalBlockItems);
  const char* countItem = DataListNext();
  ASSERT_NE(countItem, nullptr);
  ASSERT_STREQ(countItem, "384");
  const char* const kFirstMoves[] = {"g1f3", "c2c4", "d2d4", "e2e4"};
  const int kGroupEnds[] = {84, 84 + 53, 84 + 53 + 186, 384};
  int totalMoves = 0;
  for (int i = 0; i < 384; ++i) {
    const char* line = DataListNext();
    ASSERT_NE(line, nullptr) << "line " << i;
    int group = 0;
    while (i >= kGroupEnds[group]) ++group;
    // Five characters are compared, so a space, and with it a further token, has to follow the
    // first move.
    EXPECT_EQ(std::string(line).substr(0, 5), std::string(kFirstMoves[group]) + " ") << line;
    GameBoard board;
    SetupFromFEN(kStandardStartFEN, board);
    int moves = 0;
    std::string text = line;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find(' ', at);
      if (end == std::string::npos) end = text.size();
      const std::string token = text.substr(at, end - at);
      // Tokens are split at single spaces, so a doubled space inside a line gives an empty token
      // and fails here.
      ASSERT_TRUE(token.size() == 4 || token.size() == 5) << token << " in " << line;
      const Move move = MoveFromLANString(token.c_str());
      ASSERT_EQ(IsValidLegalMove(board, move), 1) << token << " in " << line;
      const std::string fen = FENFromBoard(board);
      const GameBoard setUp = BoardFromFEN(fen);
      ASSERT_EQ(setUp.hashKey, board.hashKey) << fen << " before " << token << " in " << line;
      // Looked up before the move is made, because an entry is filed under the position its moves
      // are played from.
      const BookPosition* entry = FindBookPosition(setUp.hashKey);
      ASSERT_NE(entry, nullptr) << fen;
      // Only the two squares are passed on; a promotion letter in the fifth place plays no part in
      // the count.
      EXPECT_GT(BookCount(setUp, token.substr(0, 2).c_str(), token.substr(2, 2).c_str()), 0) << fen << " " << token;
      MakeMove(board, move);
      SwapSides(board);
      ++moves;
      at = end + 1;
    }
    EXPECT_GE(moves, 2) << line;
    EXPECT_LE(moves, 23) << line;
    totalMoves += moves;
  }
  EXPECT_EQ(totalMoves, 3790);
}

TEST_F(BookFolder, TheStartPositionHoldsTheFourFirstMovesWithTheirSums) {
  EXPECT_EQ(ReloadBook(), kMissingMessage);
  const GameBoard start = AfterMoves("");
  const BookPosition* entry = FindBookPosition(start.hashKey);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->numMoves, 4);
  const char* const kMoves[4][2] = {{"g1", "f3"}, {"c2", "c4"}, {"d2", "d4"}, {"e2", "e4"}};
  // These are the sizes of the four line groups, 84 + 53 + 186 + 61 = 384, as each line adds one
  // to its first move.
  const int kCounts[4] = {84, 53, 186, 61};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(entry->fromSquares[i], Sq(kMoves[i][0]));
    EXPECT_EQ(entry->toSquares[i], Sq(kMoves[i][1]));
    EXPECT_EQ(entry->counts[i], kCounts[i]);
  }
  int sums[kBookMovesPerPosition];
  // The weights are far flatter than the counts: 84, 53 and 61 each weigh 3 and 186 weighs 4,
  // hence the sums 3, 6, 10 and 13.
  EXPECT_EQ(BookCumulativeSums(*entry, sums), 13);
  EXPECT_EQ(std::vector<int>(sums, sums + 4), (std::vector<int>{3, 6, 10, 13}));
}

// One line that breaks off early. notInBook is lastRecordedBefore with the last recorded move
// added, so the two positions lie on either side of the point where recording stops.
struct StopCase {
  const char* line;
  const char* lastRecordedBefore;  // moves before the last recorded move
  const char* lastFrom;
  const char* lastTo;
  const char* notInBook;           // the position where the line stopped
};

TEST(BookLine, StopsAtTheFirstTokenThatIsNotALegalMoveShape) {
  const StopCase cases[] = {
      {"g1f3 g8f6 xyz c2c4", "g1f3", "g8", "f6", "g1f3 g8f6"},        // not move-shaped
      {"e2e4 E7E5 g1f3", "", "e2", "e4", "e2e4"},                     // upper case
      {"e2e4 e7e5 e1e3 g8f6", "e2e4", "e7", "e5", "e2e4 e7e5"},        // illegal king move
      {"d2d4 d7d5 d4d5 g8f6", "d2d4", "d7", "d5", "d2d4 d7d5"},        // blocked pawn
      {"c2c4 e7e5 b1c3q", "c2c4", "e7", "e5", "c2c4 e7e5"},            // promotion letter on a knight move
      {"g1f3 g8f6 e2e4a7 d7d6", "g1f3", "g8", "f6", "g1f3 g8f6"},     // six characters
      {"b1c3 g8f6 7e2e4", "b1c3", "g8", "f6", "b1c3 g8f6"},           // first character not a file letter
  };
  for (const StopCase& c : cases) {
    // Cleared for each case because the lines overlap: two of them record g8f6 after g1f3, and
    // without clearing the second would find a count of 2.
    ClearBook();
    EXPECT_EQ(ConvertLANBookLineToBookPositions(c.line), 0);
    EXPECT_EQ(BookCount(AfterMoves(c.lastRecordedBefore), c.lastFrom, c.lastTo), 1) << c.line;
    // In the first case c2c4 behind the bad token would be legal here. Finding no entry shows that
    // the rest of the line is given up and not merely the bad token skipped.
    EXPECT_FALSE(InBook(AfterMoves(c.notInBook))) << c.line;
  }
}

TEST(BookLine, PromotionNeedsItsLetterAndIsHandedOutAsAQueen) {
  const char* path = "e2e4 d7d5 e4d5 c7c6 d5c6 g8f6 c6b7 e7e6";
  ClearBook();
  ConvertLANBookLineToBookPositions("e2e4 d7d5 e4d5 c7c6 d5c6 g8f6 c6b7 e7e6 b7a8");
  EXPECT_EQ(BookCount(AfterMoves("e2e4 d7d5 e4d5 c7c6 d5c6 g8f6 c6b7"), "e7", "e6"), 1);
  // Without a letter b7a8 is no legal move for a pawn reaching the last rank, so the line ends
  // after its eighth move and nothing is filed under this position.
  EXPECT_FALSE(InBook(AfterMoves(path)));
  // With the knight letter the move is accepted. The eight moves before it are counted a second
  // time, while b7a8 is new and has count 1.
  ConvertLANBookLineToBookPositions("e2e4 d7d5 e4d5 c7c6 d5c6 g8f6 c6b7 e7e6 b7a8n f8c5");
  EXPECT_EQ(BookCount(AfterMoves(path), "b7", "a8"), 1);
  Move move = kNoMove;
  ASSERT_TRUE(GetMoveFromOpeningBook(AfterMoves(path), move));
  EXPECT_EQ(move.from, Sq("b7"));
  EXPECT_EQ(move.to, Sq("a8"));
  EXPECT_EQ(move.promotion, Queen);  // only squares are stored
  EXPECT_EQ(move.order, 0);
}

TEST(BookLine, TabsAndRepeatedSpacesSeparateTokens) {
  ClearBook();
  // Leading blanks, tabs and runs of spaces are all passed over, unlike in AfterMoves, which needs
  // exactly one space between moves.
  ConvertLANBookLineToBookPositions("  \te2e4 \t e7e5   g1f3");
  EXPECT_EQ(BookCount(AfterMoves("e2e4 e7e5"), "g1", "f3"), 1);
}

TEST(BookLine, FifthCharacterThatIsNoPieceLetterLeavesThePlainMove) {
  ClearBook();
  // Neither 'x' nor the upper-case 'Q' is a promotion letter, so both tokens are read as plain
  // pawn moves and the line runs on to g1f3. A genuine letter on a move that does not promote, as
  // in b1c3q, stops the line instead.
  ConvertLANBookLineToBookPositions("e2e4x e7e5Q g1f3");
  EXPECT_EQ(BookCount(AfterMoves(""), "e2", "e4"), 1);
  EXPECT_EQ(BookCount(AfterMoves("e2e4"), "e7", "e5"), 1);
  EXPECT_EQ(BookCount(AfterMoves("e2e4 e7e5"), "g1", "f3"), 1);
}

TEST(BookLookup, TranspositionIsFoundByKey) {
  ClearBook();
  ConvertLANBookLineToBookPositions("g1f3 g8f6 c2c4 e7e6");
  const GameBoard transposed = AfterMoves("c2c4 g8f6 g1f3");
  // One order ends with the double step c2c4 and the other does not. The keys must agree all the
  // same, as no black pawn stands ready to take en passant.
  EXPECT_EQ(transposed.hashKey, AfterMoves("g1f3 g8f6 c2c4").hashKey);
  Move move = kNoMove;
  ASSERT_TRUE(GetMoveFromOpeningBook(transposed, move));
  EXPECT_EQ(move.from, Sq("e7"));
  EXPECT_EQ(move.to, Sq("e6"));
  EXPECT_EQ(move.promotion, 0);
}

TEST(BookLookup, WorkedExampleWeightsAndPicks) {
  ClearBook();
  const GameBoard start = AfterMoves("");
  for (int i = 0; i < 5; ++i) AddBookPositionEntry(start, MoveFromLANString("e2e4"));
  AddBookPositionEntry(start, MoveFromLANString("d2d4"));
  for (int i = 0; i < 2; ++i) AddBookPositionEntry(start, MoveFromLANString("g1f3"));
  const BookPosition* entry = FindBookPosition(start.hashKey);
  ASSERT_NE(entry, nullptr);
  int sums[kBookMovesPerPosition];
  // Counts 5, 1 and 2 weigh 2, 1 and 2, so the running sums are 2, 3 and 5, and the last sum is
  // also the return value.
  ASSERT_EQ(BookCumulativeSums(*entry, sums), 5);
  EXPECT_EQ(sums[0], 2);
  EXPECT_EQ(sums[1], 3);
  EXPECT_EQ(sums[2], 5);
  // r = 1 + int(5 * fraction): fraction (r - 0.5) / 5 gives r.
  const char* expected[] = {"e2e4", "e2e4", "d2d4", "g1f3", "g1f3"};
  SetBookRandomSource(FixedFraction);
  for (int r = 1; r <= 5; ++r) {
    // For r = 3 the fraction is 0.5: 5 * 0.5 = 2.5 is cut to 2, and adding 1 gives 3. The first
    // sum that reaches 3 belongs to d2d4.
    sFraction = (r - 0.5) / 5.0;
    Move move = kNoMove;
    ASSERT_TRUE(GetMoveFromOpeningBook(start, move));
    const Move want = MoveFromLANString(expected[r - 1]);
    EXPECT_EQ(MoveBits(move), MoveBits(want)) << "r = " << r;
  }
  // The edges of [0, 1).
  sFraction = 0.0;
  Move move = kNoMove;
  ASSERT_TRUE(GetMoveFromOpeningBook(start, move));
  EXPECT_EQ(MoveBits(move), MoveBits(MoveFromLANString("e2e4")));
  // 5 * 0.999999 is still cut to 4, so r is 5 and the last move is picked. A fraction of 1 would
  // give 6, beyond the last sum, which is why the range excludes it.
  sFraction = 0.999999;
  ASSERT_TRUE(GetMoveFromOpeningBook(start, move));
  EXPECT_EQ(MoveBits(move), MoveBits(MoveFromLANString("g1f3")));
  SetBookRandomSource(nullptr);
}

TEST(BookLookup, WeightsFollowTheDoubleLogarithm) {
  struct WeightCase {
    uint16_t counts[3];
    int sums[3];
  };
  // w(1) = 1, w(2) = 2, w(3) ~ 2.37, w(8) = 3, w(100) ~ 3.93, w(65535) ~ 5.09.
  const WeightCase cases[] = {
      {{1, 1, 1}, {1, 2, 3}}, {{2, 3, 2}, {2, 4, 6}}, {{3, 3, 3}, {2, 4, 6}},
      {{8, 100, 1}, {3, 6, 7}}, {{65535, 65535, 3}, {5, 10, 12}},
  };
  // Each weight is cut to a whole number before it is added. Three counts of 3 weigh about 2.37
  // each and give 2, 4 and 6; adding first and cutting afterwards would end at 7.
  for (const WeightCase& c : cases) {
    // Filling the entry by hand reaches a count of 65535 without that many calls to
    // AddBookPositionEntry, and leaves the shared table alone.
    BookPosition entry{};
    entry.key = 1;
    entry.numMoves = 3;
    for (int i = 0; i < 3; ++i) entry.counts[i] = c.counts[i];
    int sums[kBookMovesPerPosition];
    EXPECT_EQ(BookCumulativeSums(entry, sums), c.sums[2]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sums[i], c.sums[i]) << c.counts[0] << " " << c.counts[1] << " " << i;
  }
}

TEST(BookLookup, SingleMoveIsAlwaysChosen) {
  ClearBook();
  ConvertLANBookLineToBookPositions("d2d4 g8f6");
  SetBookRandomSource(FixedFraction);
  // One move with count 1 makes the total 1, and 1 + int(1 * fraction) is 1 for each fraction
  // below 1.
  for (double fraction : {0.0, 0.3, 0.7, 0.999999}) {
    sFraction = fraction;
    Move move = kNoMove;
    ASSERT_TRUE(GetMoveFromOpeningBook(AfterMoves("d2d4"), move));
    EXPECT_EQ(MoveBits(move), MoveBits(MoveFromLANString("g8f6")));
  }
  SetBookRandomSource(nullptr);
}

TEST(BookLookup, StoredMoveThatIsNotLegalIsNotHandedOut) {
  // As after a key collision: the entry's squares make no legal move here.
  ClearBook();
  const GameBoard start = AfterMoves("");
  // AddBookPositionEntry takes the squares without asking whether the move is legal, so the
  // refusal has to come from GetMoveFromOpeningBook, which returns false and leaves kNoMove.
  AddBookPositionEntry(start, MoveFromLANString("e2e5"));
  ASSERT_TRUE(InBook(start));
  Move move = kNoMove;
  EXPECT_FALSE(GetMoveFromOpeningBook(start, move));
  EXPECT_EQ(MoveBits(move), MoveBits(kNoMove));
  EXPECT_FALSE(GetMoveFromOpeningBook(AfterMoves("e2e4"), move));  // not in the book at all
  EXPECT_EQ(MoveBits(move), MoveBits(kNoMove));
}

TEST(BookTable, SecondKeyOnASlotMovesByTheSecondHash) {
  ClearBook();
  // The three keys differ by multiples of the table size, so all have 5 as their first slot. The
  // step is 1 + 5 = 6, which sends the second to slot 11 and the third, finding both taken, to
  // slot 17.
  AddBookPositionEntry(WithKey(5), MoveFromLANString("e2e4"));
  AddBookPositionEntry(WithKey(5 + kBookTableSize), MoveFromLANString("d2d4"));
  AddBookPositionEntry(WithKey(5 + 2ull * kBookTableSize), MoveFromLANString("c2c4"));
  EXPECT_EQ(sBookPositions[5].key, 5u);
  EXPECT_EQ(sBookPositions[11].key, 5u + kBookTableSize);  // step 1 + 5 mod 97
  EXPECT_EQ(sBookPositions[17].key, 5u + 2ull * kBookTableSize);
  // The step uses h0, so a slot near the end wraps round.
  AddBookPositionEntry(WithKey(kBookTableSize - 1), MoveFromLANString("e2e4"));
  AddBookPositionEntry(WithKey(2ull * kBookTableSize - 1), MoveFromLANString("e2e4"));
  const int step = 1 + (kBookTableSize - 1) % 97;
  // Going one step on from the last slot wraps round to slot step - 1.
  EXPECT_EQ(sBookPositions[(kBookTableSize - 1 + step) % kBookTableSize].key, 2ull * kBookTableSize - 1);
  // This key lies behind two others, so the lookup has to follow the same steps as the insertion
  // and compare whole keys on the way.
  ASSERT_NE(FindBookPosition(5 + 2ull * kBookTableSize), nullptr);
  EXPECT_EQ(FindBookPosition(5 + 2ull * kBookTableSize)->toSquares[0], Sq("c4"));
}

TEST(BookTable, FullTableDropsNewPositionsAndLookupsEnd) {
  ClearBook();
  const Move e2e4 = MoveFromLANString("e2e4");
  // The keys 1 to kBookTableSize have each remainder once, so every entry goes straight to its own
  // first slot. Key 0 is left out, since the next loop reads a zero key as an unfilled slot.
  for (uint64_t key = 1; key <= static_cast<uint64_t>(kBookTableSize); ++key) AddBookPositionEntry(WithKey(key), e2e4);
  for (int slot = 0; slot < kBookTableSize; ++slot) ASSERT_NE(sBookPositions[slot].key, 0u) << slot;
  const uint64_t stranger = kBookTableSize + 1;
  // This key shares its first slot with key 1 and then meets only taken slots. Both the insertion
  // and the lookup below have to stop without ever finding a free one.
  AddBookPositionEntry(WithKey(stranger), e2e4);
  EXPECT_EQ(FindBookPosition(stranger), nullptr);
  Move move = kNoMove;
  EXPECT_FALSE(GetMoveFromOpeningBook(WithKey(stranger), move));
  // Stored positions still count and answer.
  AddBookPositionEntry(WithKey(77), e2e4);
  ASSERT_NE(FindBookPosition(77), nullptr);
  EXPECT_EQ(FindBookPosition(77)->counts[0], 2);
  EXPECT_TRUE(GetMoveFromOpeningBook(WithKey(77), move));
  EXPECT_EQ(MoveBits(move), MoveBits(e2e4));
  // The table outlives the test, so it is emptied of these made-up keys.
  ClearBook();
}

TEST(BookTable, CountsSaturateAndAFourteenthMoveIsDropped) {
  ClearBook();
  const GameBoard start = AfterMoves("");
  // Five more calls than a 16-bit count can hold; a counter that wrapped round would show 4 and
  // not 65535.
  for (int i = 0; i < 65540; ++i) AddBookPositionEntry(start, MoveFromLANString("e2e4"));
  EXPECT_EQ(BookCount(start, "e2", "e4"), 65535);
  const char* others[] = {"d2d4", "c2c4", "g1f3", "b1c3", "f2f4", "b2b3", "g2g3",
                          "e2e3", "d2d3", "c2c3", "a2a3", "h2h3", "b2b4"};
  // e2e4 already has the first of the thirteen places, so only twelve of these thirteen moves
  // still fit.
  for (const char* token : others) AddBookPositionEntry(start, MoveFromLANString(token));
  const BookPosition* entry = FindBookPosition(start.hashKey);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->numMoves, kBookMovesPerPosition);
  EXPECT_EQ(BookCount(start, "h2", "h3"), 1);  // the thirteenth
  EXPECT_EQ(BookCount(start, "b2", "b4"), 0);  // the fourteenth is dropped
  // A full entry with a saturated count still accepts the call, and changes neither the count nor
  // the order of its moves.
  AddBookPositionEntry(start, MoveFromLANString("e2e4"));
  EXPECT_EQ(BookCount(start, "e2", "e4"), 65535);
  EXPECT_EQ(entry->fromSquares[0], Sq("e2"));  // first recorded stays first
}

}  // namespace

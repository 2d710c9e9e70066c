// Self-play records: what a game keeps, how it is written and read back by
// the trainer's reader, and quenlark-datagen's files with their resumption.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "Fen.h"
#include "Legal.h"
#include "MakeMove.h"
#include "RootSearch.h"
#include "Search.h"
#include "SelfPlay.h"
#include "TestPositions.h"
#include "Trainer.h"
#include "TrainingRecord.h"
#include "TranspositionTable.h"

namespace {

// Placement and side to move: the part of a FEN a record keeps.
std::string PlacementAndSide(const std::string& fen) { return fen.substr(0, fen.find(' ', fen.find(' ') + 1)); }

std::string TempDir() {
  char pattern[] = "/tmp/quenlark-train-test-XXXXXX";
  const char* dir = mkdtemp(pattern);
  return dir == nullptr ? std::string() : std::string(dir);
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

SelfPlaySettings SmallGames() {
  SelfPlaySettings settings;
  settings.visitsPerMove = 300;
  settings.openingPlies = 6;
  settings.keepBoards = true;
  return settings;
}

class SelfPlayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    AllocateTranspositionTable(4);
    SetSearchConsoleOutput(false);
    for (uint32_t game = 0; game < 3; ++game) {
      sGames.emplace_back();
      PlaySelfPlayGame(GameSeed(7, game), game, SmallGames(), nullptr, sGames.back());
    }
  }
  static std::vector<SelfPlayGame> sGames;
};
std::vector<SelfPlayGame> SelfPlayTest::sGames;

TEST_F(SelfPlayTest, KeepsOnlyQuietPositionsWithoutMateScoresAndTheGamesResult) {
  size_t kept = 0;
  for (const SelfPlayGame& game : sGames) {
    ASSERT_NE(game.end, SelfPlayEnd::Stopped);
    ASSERT_EQ(game.records.size(), game.keptBoards.size());
    int lastMove = 0;
    for (size_t i = 0; i < game.records.size(); ++i) {
      const GameBoard& board = game.keptBoards[i];
      const Move move = game.keptMoves[i];
      const TrainingRecord& record = game.records[i];
      SCOPED_TRACE(FENFromBoard(board));
      EXPECT_FALSE(KingInCheck(board));
      EXPECT_EQ(board.squares[move.to], Empty);
      EXPECT_EQ(move.promotion, 0);
      EXPECT_FALSE(board.squares[move.from] == Pawn && move.to == board.epSquare);
      EXPECT_LE(std::abs(record.score), kMateBound);
      int expected = board.side[0].colour == White ? game.whiteResult : 2 - game.whiteResult;
      EXPECT_EQ(record.result, expected);
      EXPECT_GE(record.fullMove, lastMove);  // a game's records come in the order played
      lastMove = record.fullMove;
    }
    kept += game.records.size();
    // The opening plies are random, not searched: nothing is kept before they are over.
    if (!game.keptBoards.empty()) {
      EXPECT_GE(game.keptBoards[0].fullMoveNumber, 4);
    }
  }
  EXPECT_GT(kept, 30u);
}

// The search is chosen per game: the console's plays the seed another way,
// and the engine's, chosen again, plays it as before.
TEST_F(SelfPlayTest, EachGameIsSearchedByTheSearchItsSettingsName) {
  SelfPlaySettings console = SmallGames();
  console.engineSearch = false;
  SelfPlayGame byConsole, again;
  PlaySelfPlayGame(GameSeed(7, 0), 0, console, nullptr, byConsole);
  PlaySelfPlayGame(GameSeed(7, 0), 0, SmallGames(), nullptr, again);
  const SelfPlayGame& first = sGames[0];
  EXPECT_NE(byConsole.visits, first.visits);
  ASSERT_EQ(again.records.size(), first.records.size());
  EXPECT_EQ(again.visits, first.visits);
  EXPECT_EQ(std::memcmp(again.records.data(), first.records.data(), first.records.size() * kTrainingRecordBytes), 0);
}

TEST_F(SelfPlayTest, OneSeedPlaysOneGame) {
  SelfPlayGame again;
  PlaySelfPlayGame(GameSeed(7, 1), 1, SmallGames(), nullptr, again);
  const SelfPlayGame& first = sGames[1];
  ASSERT_EQ(again.records.size(), first.records.size());
  EXPECT_EQ(again.plies, first.plies);
  for (size_t i = 0; i < first.records.size(); ++i) {
    EXPECT_EQ(std::memcmp(&again.records[i], &first.records[i], kTrainingRecordBytes), 0) << i;
  }
  // Another seed opens another way.
  EXPECT_NE(FENFromBoard(sGames[0].keptBoards[0]), FENFromBoard(sGames[1].keptBoards[0]));
}

TEST_F(SelfPlayTest, ARecordFileReadsBackInTheTrainersReaderWithoutItsPartialTail) {
  std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  std::string path = dir + "/games.qdat";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  std::vector<const GameBoard*> boards;
  std::vector<const TrainingRecord*> written;
  for (const SelfPlayGame& game : sGames) {
    ASSERT_TRUE(WriteTrainingRecords(fd, game.records.data(), game.records.size()));
    for (size_t i = 0; i < game.records.size(); ++i) {
      boards.push_back(&game.keptBoards[i]);
      written.push_back(&game.records[i]);
    }
  }
  // A writer killed inside a record leaves its first bytes.
  ASSERT_EQ(write(fd, written[0], 13), 13);
  close(fd);

  std::vector<TrainingRecord> whole;
  ASSERT_TRUE(ReadTrainingFile(path, whole));
  EXPECT_EQ(whole.size(), boards.size());
  TrainingSet set;
  std::string report;
  ASSERT_TRUE(LoadTrainingSet({dir}, 0, 1000000, set, report)) << report;
  ASSERT_EQ(set.records.size(), boards.size()) << report;
  ASSERT_EQ(set.train.size(), boards.size());
  for (size_t i = 0; i < boards.size(); ++i) {
    const GameBoard& board = *boards[i];
    const TrainingRecord& record = set.records[i];
    SCOPED_TRACE(FENFromBoard(board));
    EXPECT_EQ(PlacementAndSide(RecordToFEN(record)), PlacementAndSide(FENFromBoard(board)));
    EXPECT_EQ(record.score, written[i]->score);
    EXPECT_EQ(record.result, written[i]->result);
    EXPECT_EQ(record.fullMove, board.fullMoveNumber);
    NetFeatures fromRecord, fromBoard = FeaturesFromBoard(board);
    ASSERT_TRUE(FeaturesFromRecord(record, fromRecord));
    ASSERT_EQ(fromRecord.count, fromBoard.count);
    for (int k = 0; k < fromBoard.count; ++k) {
      EXPECT_EQ(fromRecord.us[k], fromBoard.us[k]);
      EXPECT_EQ(fromRecord.them[k], fromBoard.them[k]);
    }
  }
  std::remove(path.c_str());
  rmdir(dir.c_str());
}

// Played on to the mate (no adjudicated win): the board the game ends on is
// a mate, and every record carries the result of its side to move against
// that board, the mated side losing, whatever the game's own result says.
TEST(SelfPlay, AMatedGamesRecordsCarryTheWinnersResultOnBothSides) {
  AllocateTranspositionTable(4);
  SetSearchConsoleOutput(false);
  SelfPlaySettings settings = SmallGames();
  settings.winPlies = kGameHistorySize;  // never adjudicated: the game goes on to the mate
  int mates = 0;
  for (uint32_t game = 0; game < 40 && mates < 2; ++game) {
    SelfPlayGame played;
    PlaySelfPlayGame(GameSeed(11, game), game, settings, nullptr, played);
    if (played.end != SelfPlayEnd::Checkmate) continue;
    ++mates;
    // Every game starts at the history's first board; the last board is the one the game ended on.
    const GameBoard& last = gameBoard[played.plies];
    Move moves[kMaxMoves];
    ASSERT_TRUE(KingInCheck(last)) << FENFromBoard(last);
    ASSERT_EQ(LegalMoves(last, moves), 0) << FENFromBoard(last);
    const int mated = last.side[0].colour;
    ASSERT_FALSE(played.records.empty());
    int winnerRecords = 0, loserRecords = 0;
    for (const TrainingRecord& record : played.records) {
      const int toMove = record.sideToMove == 1 ? White : Black;
      EXPECT_EQ(record.result, toMove == mated ? ResultLoss : ResultWin) << RecordToFEN(record);
      (toMove == mated ? loserRecords : winnerRecords) += 1;
    }
    EXPECT_GT(winnerRecords, 0);
    EXPECT_GT(loserRecords, 0);
  }
  EXPECT_GE(mates, 1) << "no game of these seeds ended in a mate";
}

// A win is adjudicated on the fourth ply in a row that the same side leads
// by the win score (in either mover's view, a mate score counting), never
// sooner or later; a draw on the tenth ply in a row within the draw score,
// counted from full move 40 on.
TEST(SelfPlay, AdjudicatesOnTheDocumentedPly) {
  const SelfPlaySettings settings;
  struct Ply {
    int mover;
    int score;  // the mover's view
    int fullMove;
  };
  const int w = White, b = Black;
  const struct {
    const char* what;
    std::vector<Ply> plies;
    Adjudication verdict;  // after the last ply; None after every one before it
  } cases[] = {
      {"White leads on four plies", {{w, 1000, 20}, {b, -1000, 20}, {w, 1200, 21}, {b, -1500, 21}},
       Adjudication::WhiteWins},
      {"three are not enough", {{w, 1000, 20}, {b, -1000, 20}, {w, 1200, 21}}, Adjudication::None},
      {"Black leads, a mate score among them",
       {{b, 1000, 20}, {w, -kMateBound - 5, 21}, {b, 1000, 21}, {w, -1000, 22}}, Adjudication::BlackWins},
      {"a lapse starts the count again",
       {{w, 1000, 20}, {b, -1000, 20}, {w, 1000, 21}, {b, -999, 21}, {w, 1000, 22}, {b, -1000, 22},
        {w, 1000, 23}, {b, -1000, 23}},
       Adjudication::WhiteWins},
      {"the lead changing sides starts it again",
       {{w, 1000, 20}, {b, -1000, 20}, {w, 1000, 21}, {b, 1000, 21}, {w, -1000, 22}, {b, 1000, 22},
        {w, -1000, 23}},
       Adjudication::BlackWins},
      {"ten even plies from move 40",
       {{w, 0, 40}, {b, 5, 40}, {w, -10, 41}, {b, 10, 41}, {w, 0, 42}, {b, 0, 42}, {w, 3, 43}, {b, -3, 43},
        {w, 0, 44}, {b, 0, 44}},
       Adjudication::Draw},
      {"nine even plies from move 40 after one before it",
       {{b, 0, 39}, {w, 0, 40}, {b, 5, 40}, {w, -10, 41}, {b, 10, 41}, {w, 0, 42}, {b, 0, 42}, {w, 3, 43},
        {b, -3, 43}, {w, 0, 44}},
       Adjudication::None},
  };
  for (const auto& c : cases) {
    AdjudicationRuns runs;
    for (size_t i = 0; i < c.plies.size(); ++i) {
      const Ply& ply = c.plies[i];
      const Adjudication verdict = AdjudicateMove(runs, settings, ply.mover, ply.score, ply.fullMove);
      const Adjudication expected = i + 1 == c.plies.size() ? c.verdict : Adjudication::None;
      EXPECT_EQ(static_cast<int>(verdict), static_cast<int>(expected)) << c.what << ", ply " << i + 1;
    }
  }
}

TEST(TrainingRecord, PacksEveryManOfAFullBoardAndPromotedPieces) {
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r1bqk2r/ppp2ppp/2n2n2/3pp3/1bPP4/2N1PN2/PP3PPP/R1BQKB1R b KQkq - 3 6",
      "QQ2k3/8/8/8/8/8/6qq/4K2N b - - 0 71",
  };
  for (const char* fen : fens) {
    GameBoard board = BoardFromFEN(fen);
    TrainingRecord record = PackTrainingRecord(board, -1234, ResultWin, 70000);
    EXPECT_EQ(PlacementAndSide(RecordToFEN(record)), PlacementAndSide(fen));
    EXPECT_EQ(record.score, -1234);
    EXPECT_EQ(record.result, ResultWin);
    EXPECT_EQ(record.game, 70000 - 65536);
    EXPECT_EQ(record.fullMove, board.fullMoveNumber);
  }
  // The layout is the file format: score at byte 24, the game in the last two.
  TrainingRecord record = PackTrainingRecord(BoardFromFEN(fens[0]), 300, ResultLoss, 0x1234);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
  EXPECT_EQ(bytes[8], (4 + 8) | (2 + 8) << 4);  // a1 a white rook, b1 a white knight: 0xAC
  EXPECT_EQ(bytes[24] | bytes[25] << 8, 300);
  EXPECT_EQ(bytes[29], 1);
  EXPECT_EQ(bytes[30] | bytes[31] << 8, 0x1234);
}

// The program itself: its files, the seeds of its games, and a run started
// again after a kill cut a record.
TEST(Datagen, WritesWholeGamesAndResumesWhereItStopped) {
  std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  std::string command = std::string(QUENLARK_DATAGEN) + " --out " + dir +
                        " --workers 2 --visits 300 --opening-plies 6 --seed 7 --hash 4 --positions ";
  ASSERT_EQ(std::system((command + "600 2>/dev/null").c_str()), 0);
  std::vector<uint8_t> first = FileBytes(dir + "/worker-0.qdat");
  ASSERT_GE(first.size(), kTrainingRecordBytes);
  ASSERT_EQ(first.size() % kTrainingRecordBytes, 0u);

  // Worker 0's first game is game 0 of the run: the same game in process.
  AllocateTranspositionTable(4);
  SetSearchConsoleOutput(false);
  SelfPlaySettings settings = SmallGames();
  SelfPlayGame game0;
  PlaySelfPlayGame(GameSeed(7, 0), 0, settings, nullptr, game0);
  ASSERT_FALSE(game0.records.empty());
  ASSERT_GE(first.size(), game0.records.size() * kTrainingRecordBytes);
  EXPECT_EQ(std::memcmp(first.data(), game0.records.data(), game0.records.size() * kTrainingRecordBytes), 0);

  // A kill in mid-write: a partial record at the end.
  {
    std::ofstream out(dir + "/worker-0.qdat", std::ios::binary | std::ios::app);
    out.write("partial", 7);
  }
  TrainingRecord last;
  std::memcpy(&last, first.data() + first.size() - kTrainingRecordBytes, kTrainingRecordBytes);
  // A target beyond what both workers hold: each plays at least one more game.
  const size_t held = (first.size() + FileBytes(dir + "/worker-1.qdat").size()) / kTrainingRecordBytes;
  ASSERT_EQ(std::system((command + std::to_string(held + 100) + " 2>/dev/null").c_str()), 0);
  std::vector<uint8_t> resumed = FileBytes(dir + "/worker-0.qdat");
  ASSERT_GT(resumed.size(), first.size());
  EXPECT_EQ(resumed.size() % kTrainingRecordBytes, 0u);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), resumed.begin()));
  // The next game is a new one: worker 0 plays every second game.
  TrainingRecord next;
  std::memcpy(&next, resumed.data() + first.size(), kTrainingRecordBytes);
  EXPECT_EQ(next.game % 2, 0);
  EXPECT_GT(next.game, last.game);

  // Worker K plays games K, K + 2, K + 4 ...: no game is in both files.
  std::set<int> games[2];
  for (int worker = 0; worker < 2; ++worker) {
    const std::vector<uint8_t> bytes = FileBytes(dir + "/worker-" + std::to_string(worker) + ".qdat");
    for (size_t at = 0; at + kTrainingRecordBytes <= bytes.size(); at += kTrainingRecordBytes) {
      TrainingRecord record;
      std::memcpy(&record, bytes.data() + at, kTrainingRecordBytes);
      EXPECT_EQ(record.game % 2, worker) << "record " << at / kTrainingRecordBytes;
      games[worker].insert(record.game);
    }
  }
  // Worker 0 wrote two runs' games; worker 1, whose games may be long, at least one (the
  // parity above then shows the step of each).
  EXPECT_GE(games[0].size(), 2u);
  EXPECT_GE(games[1].size(), 1u);
  for (int game : games[0]) EXPECT_EQ(games[1].count(game), 0u) << "game " << game << " written by both workers";

  TrainingSet set;
  std::string report;
  ASSERT_TRUE(LoadTrainingSet({dir}, 0, 1000000, set, report)) << report;
  EXPECT_GE(set.records.size(), 400u) << report;
  EXPECT_EQ(set.records.size() * kTrainingRecordBytes,
            resumed.size() + FileBytes(dir + "/worker-1.qdat").size());
  for (const char* name : {"/worker-0.qdat", "/worker-1.qdat", "/worker-0.next", "/worker-1.next", "/run.txt"}) {
    std::remove((dir + name).c_str());
  }
  rmdir(dir.c_str());
}

// --evaluation network searches the games with the built-in network: the
// same seed then gives scores of its own, and a run says so by its records.
TEST(Datagen, SearchesWithTheNetworkWhenAsked) {
  std::string classicDir = TempDir(), networkDir = TempDir();
  ASSERT_FALSE(classicDir.empty() || networkDir.empty());
  const std::string run = " --workers 1 --visits 300 --opening-plies 6 --seed 7 --hash 4 --positions 40";
  ASSERT_EQ(std::system((std::string(QUENLARK_DATAGEN) + " --out " + classicDir + run + " 2>/dev/null").c_str()), 0);
  ASSERT_EQ(std::system((std::string(QUENLARK_DATAGEN) + " --out " + networkDir + run +
                         " --evaluation network 2>/dev/null").c_str()), 0);
  EXPECT_NE(std::system((std::string(QUENLARK_DATAGEN) + " --out " + networkDir + run +
                         " --evaluation nnue 2>/dev/null").c_str()), 0);
  const std::vector<uint8_t> classic = FileBytes(classicDir + "/worker-0.qdat");
  const std::vector<uint8_t> network = FileBytes(networkDir + "/worker-0.qdat");
  ASSERT_GE(classic.size(), kTrainingRecordBytes);
  ASSERT_GE(network.size(), kTrainingRecordBytes);
  // The same opening plies lead to the first kept position; its score is the evaluation's own.
  TrainingRecord a, b;
  std::memcpy(&a, classic.data(), kTrainingRecordBytes);
  std::memcpy(&b, network.data(), kTrainingRecordBytes);
  EXPECT_NE(classic, network);
  EXPECT_NE(a.score, b.score);
  for (const std::string& dir : {classicDir, networkDir}) {
    std::remove((dir + "/worker-0.qdat").c_str());
    std::remove((dir + "/worker-0.next").c_str());
    std::remove((dir + "/run.txt").c_str());
    rmdir(dir.c_str());
  }
}

}  // namespace

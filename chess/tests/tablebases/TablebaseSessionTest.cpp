// The tables through the real quenlark-uci, as a GUI uses them: won endings
// played out against the tables' most stubborn defence, the true score, the
// "d" report, tbhits, and a faulty file that never reaches standard output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "EngineSession.h"
#include "EngineTablebases.h"
#include "Fen.h"
#include "GamePosition.h"
#include "Legal.h"
#include "MakeMove.h"
#include "MoveGen.h"
#include "ProtocolOutput.h"
#include "Tablebases.h"

namespace {

const char* const kEngine = QUENLARK_UCI_EXECUTABLE;
const std::string kTables = QUENLARK_SYZYGY_TEST_DATA;

class TablebaseSession : public ::testing::Test, protected EngineSession {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartEngine(engine, kEngine));
    Send("uci\n");
    Until("uciok");
    Sync();  // the start-up's own notes
  }
  void TearDown() override { WaitForEngineExit(engine, kEngineAnswerMs); }
  std::vector<std::string> LoadTables(const std::string& path) {
    return Answer("setoption name SyzygyPath value " + path + "\n");
  }
};

// The defence that holds out longest: the reply with the defender's best
// result and, losing, the longest way to the next zeroing move.
Move StubbornestReply(const GameBoard& board) {
  TableRootMove moves[kMaxMoves];
  int count = 0;
  EXPECT_TRUE(ProbeTablebaseRoot(board, moves, count)) << FENFromBoard(board);
  int best = 0;
  for (int i = 1; i < count; ++i) {
    const bool better = moves[i].wdl > moves[best].wdl ||
                        (moves[i].wdl == moves[best].wdl && moves[i].wdl < kTableDraw && moves[i].dtz > moves[best].dtz);
    if (better) best = i;
  }
  return count > 0 ? moves[best].move : kNoMove;
}

TEST_F(TablebaseSession, WinsTheBasicEndingsAgainstTheStubbornestDefenceWithinTheFiftyMoveRule) {
  ASSERT_EQ(LoadTables(kTables), std::vector<std::string>{"info string Syzygy: 20 tables found, up to 4 pieces"});
  // The in-process copy of the tables answers for the defender.
  ASSERT_EQ(LoadTablebases(kTables).tables, 20);
  const char* const starts[] = {
      "8/8/8/5k2/8/8/1Q6/K7 w - - 0 1",  // the longest KQvK: 19 plies to mate
      "8/8/8/8/8/2k5/1R6/K7 w - - 0 1",  // the longest KRvK: 31 plies
      "8/8/8/k7/8/8/K4P2/8 w - - 0 1",   // KPvK won only by the king going first, 19 plies before the pawn may move
      "8/3k4/8/8/4r3/8/8/K1Q5 w - - 0 1",  // KQvKR: 53 plies to the rook's capture
      // The same with the clock so high that one ply to spare is left: every
      // move must keep the distance and the clock within 99.
      "8/8/8/5k2/8/8/1Q6/K7 w - - 80 41",
      "8/8/8/8/8/2k5/1R6/K7 w - - 68 35",
      "8/3k4/8/8/4r3/8/8/K1Q5 w - - 46 24",
  };
  for (const char* start : starts) {
    GameBoard board;
    FenError error;
    ASSERT_TRUE(ReadFEN(start, board, error));
    std::string moves;
    bool mated = false;
    std::map<std::string, int> seen;  // positions by placement, side and rights
    for (int ply = 0; ply < 300 && !mated; ++ply) {
      Move move;
      if (ply % 2 == 0) {
        std::string command = "position fen ";
        command += start;
        if (!moves.empty()) command += " moves" + moves;
        // A small budget: the tables, not the search's depth, must carry the win.
        command += "\ngo nodes 1000\n";
        Send(command);
        const std::vector<std::string> lines = Until("bestmove ");
        ASSERT_FALSE(lines.empty());
        const std::string best = Words(lines.back())[1];
        ASSERT_TRUE(FindLegalMove(board, best, move)) << start << ": " << best << " is not legal after" << moves;
      } else {
        move = StubbornestReply(board);
      }
      GameBoard next;
      ASSERT_TRUE(MakeChild(board, move, next));
      next.parent = nullptr;
      board = next;
      moves += ' ';
      moves += MoveToLAN(move);
      Move legal[kMaxMoves];
      mated = LegalMoves(board, legal) == 0 && KingInCheck(board);
      ASSERT_TRUE(mated || board.halfMoveClock < 100) << start << ": the 50-move rule draws after" << moves;
      ASSERT_GT(PopCount(board.occupied), 2) << start << ": the win was lost after" << moves;
      const std::vector<std::string> fields = Words(FENFromBoard(board));
      ASSERT_LT(++seen[fields[0] + fields[1] + fields[2] + fields[3]], 3) << start << ": the position came a third time after" << moves;
    }
    EXPECT_TRUE(mated) << start << ": no mate after" << moves;
  }
  UnloadTablebases();
  Send("quit\n");
}

// Where one winning move leaves exactly 100 plies to the clock's end and
// another fewer, the one with a ply to spare is played: the tables round some
// distances by a ply, and a win at exactly 100 may be a draw.
TEST_F(TablebaseSession, AWinningMoveWithAPlyToSpareComesBeforeOneAtExactlyOneHundred) {
  ASSERT_EQ(LoadTables(kTables), std::vector<std::string>{"info string Syzygy: 20 tables found, up to 4 pieces"});
  ASSERT_EQ(LoadTablebases(kTables).tables, 20);
  const char* const placements[] = {"8/8/8/5k2/8/8/1Q6/K7 w", "8/8/8/8/8/2k5/1R6/K7 w", "8/3k4/8/8/4r3/8/8/K1Q5 w",
                                    "8/8/8/3k4/8/8/2R5/4K3 w", "8/8/3k4/8/8/8/1Q6/6K1 w"};
  int cases = 0;
  for (const char* placement : placements) {
    for (int clock = 40; clock < 100; ++clock) {
      const std::string fen = std::string(placement) + " - - " + std::to_string(clock) + " 60";
      GameBoard board;
      FenError error;
      ASSERT_TRUE(ReadFEN(fen.c_str(), board, error)) << fen;
      TableRootMove moves[kMaxMoves];
      int count = 0;
      ASSERT_TRUE(ProbeTablebaseRoot(board, moves, count)) << fen;
      bool spare = false, hundred = false;
      for (int i = 0; i < count; ++i) {
        if (moves[i].wdl != kTableWin) continue;
        spare = spare || moves[i].dtz + clock <= 99;
        hundred = hundred || moves[i].dtz + clock == 100;
      }
      if (!spare || !hundred) continue;
      ++cases;
      for (const char* go : {"go depth 1", "go depth 6"}) {
        Send("position fen " + fen + "\n" + go + "\n");
        const std::string played = Words(Until("bestmove ").back())[1];
        for (int i = 0; i < count; ++i) {
          if (MoveToLAN(moves[i].move) != played) continue;
          EXPECT_EQ(moves[i].wdl, kTableWin) << fen << " " << go << ": " << played;
          EXPECT_LE(moves[i].dtz + clock, 99) << fen << " " << go << ": " << played;
        }
      }
    }
  }
  EXPECT_GE(cases, 5);
  UnloadTablebases();
  Send("quit\n");
}

// With the WDL files alone the root is ranked by result: a table win is
// still shown and played as one, and the root's probes are counted.
TEST_F(TablebaseSession, WithoutDistanceTablesTheWdlTablesRankTheRoot) {
  char folder[] = "/tmp/quenlark-syzygy-wdl-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = folder;
  std::vector<std::string> made;
  for (const char* table : {"KRvKP", "KRvK", "KRvKR", "KRvKQ", "KRvKN", "KRvKB", "KPvK", "KQvK", "KBvK", "KNvK"}) {
    const std::string name = std::string(table) + ".rtbw";
    ASSERT_EQ(symlink((kTables + "/" + name).c_str(), (dir + "/" + name).c_str()), 0) << name;
    made.push_back(dir + "/" + name);
  }
  LoadTables(dir);
  const std::string position = "position fen 8/8/8/4k3/8/2p5/8/R3K3 w - - 0 1\n";
  Send(position + "d\n");
  EXPECT_EQ(Until("tablebase ").back(), "tablebase win (no distance table)");
  Send(position + "go depth 1\n");
  std::vector<std::string> lines = Until("bestmove ");
  ASSERT_GE(lines.size(), 2u);
  const std::string& last = lines[lines.size() - 2];
  EXPECT_NE(last.find(" score cp 9900 "), std::string::npos) << last;
  ASSERT_FALSE(Field(last, "tbhits").empty()) << last;
  EXPECT_GT(std::stoll(Field(last, "tbhits")), 0) << last;
  Send(position + "go depth 6\n");
  lines = Until("bestmove ");
  EXPECT_NE(lines[lines.size() - 2].find(" score cp 9900 "), std::string::npos) << lines[lines.size() - 2];
  EXPECT_EQ(Quit(), 0);
  for (const std::string& path : made) unlink(path.c_str());
  rmdir(folder);
}

TEST_F(TablebaseSession, TheMovePlayedKeepsTheTablesResult) {
  ASSERT_EQ(LoadTables(kTables), std::vector<std::string>{"info string Syzygy: 20 tables found, up to 4 pieces"});
  ASSERT_EQ(LoadTablebases(kTables).tables, 20);
  const char* const fens[] = {
      "8/8/4k3/8/3R4/2K5/8/8 w - - 0 1",   "8/8/4k3/8/3R4/2K5/8/8 w - - 70 1", "8/8/4k3/8/3R4/2K5/8/8 w - - 80 1",
      "8/3r3k/8/8/3Q4/8/8/K7 w - - 99 1",  "8/3r3k/8/8/3Q4/8/8/K7 w - - 0 1",  "8/8/8/8/8/8/1kQ5/7K b - - 0 1",
      "8/8/8/8/8/8/3kp3/7K b - - 0 1",     "8/8/8/k7/8/8/K4P2/8 w - - 0 1",    "8/8/7k/3pP3/8/8/8/K7 w - d6 0 1",
      "k7/8/8/8/3Pp3/7K/8/8 b - d3 0 1",   "8/8/8/8/8/2k5/8/2qK4 w - - 0 1",   "8/8/2k5/8/2p5/8/1R6/K7 b - - 0 1",
      "8/8/8/3k4/8/4r3/1Q6/K7 b - - 0 1",  "8/8/4k3/8/8/2p5/1P6/K7 w - - 0 1",
  };
  for (const char* fen : fens) {
    GameBoard board;
    FenError error;
    ASSERT_TRUE(ReadFEN(fen, board, error)) << fen;
    // Each move's result with the clock counted, straight from the distance tables.
    TableRootMove moves[kMaxMoves];
    int count = 0;
    ASSERT_TRUE(ProbeTablebaseRoot(board, moves, count)) << fen;
    int best = kTableLoss;
    for (int i = 0; i < count; ++i) best = std::max(best, moves[i].wdl);
    Send("position fen " + std::string(fen) + "\ngo depth 5\n");
    const std::string played = Words(Until("bestmove ").back())[1];
    int result = -1;
    for (int i = 0; i < count; ++i) {
      if (MoveToLAN(moves[i].move) == played) result = moves[i].wdl;
    }
    EXPECT_EQ(result, best) << fen << ": " << played;
  }
  UnloadTablebases();
  Send("quit\n");
}

TEST_F(TablebaseSession, AProvedMateShowsAsTheMateAndATableWinNeverAsOne) {
  LoadTables(kTables);
  // Mate in one on the board: the mate, not the table's win.
  Send("position fen k7/8/1K6/8/8/8/7Q/8 w - - 0 1\ngo depth 4\n");
  std::vector<std::string> lines = Until("bestmove ");
  EXPECT_EQ(lines.back(), "bestmove h2h8");
  EXPECT_EQ(Field(lines[lines.size() - 2], "score"), "mate");
  EXPECT_NE(lines[lines.size() - 2].find(" score mate 1 "), std::string::npos) << lines[lines.size() - 2];
  // Mate far beyond the horizon: every line shows the table's win, none a mate.
  Send("position fen 8/8/8/5k2/8/8/1Q6/K7 w - - 0 1\ngo depth 5\n");
  lines = Until("bestmove ");
  int scored = 0;
  for (const std::string& line : lines) {
    if (line.rfind("info depth", 0) != 0 || Field(line, "score").empty()) continue;
    ++scored;
    EXPECT_NE(line.find(" score cp 9900 "), std::string::npos) << line;
  }
  EXPECT_EQ(scored, 5);
  // The losing side sees the loss.
  Send("position fen 8/8/8/5k2/8/8/1Q6/K7 b - - 0 1\ngo depth 3\n");
  lines = Until("bestmove ");
  EXPECT_NE(lines[lines.size() - 2].find(" score cp -9900 "), std::string::npos) << lines[lines.size() - 2];
  // A drawn position shows the draw whatever the material says: the king takes the queen.
  Send("position fen 8/8/8/8/8/8/1kQ5/7K b - - 0 1\ngo depth 3\n");
  lines = Until("bestmove ");
  EXPECT_EQ(lines.back(), "bestmove b2c2");
  EXPECT_NE(lines[lines.size() - 2].find(" score cp 0 "), std::string::npos) << lines[lines.size() - 2];
  Send("quit\n");
}

// The tables' draw is a certain one: every line's chances are no win and no
// loss, whatever the model would make of the score. A table win keeps the model's.
TEST_F(TablebaseSession, ATableDrawShowsItsChancesAsACertainDraw) {
  LoadTables(kTables);
  Send("setoption name UCI_ShowWDL value true\n");
  const char* const draws[] = {
      "8/8/8/8/8/8/1kQ5/7K b - - 0 1",     // the king takes the queen
      "8/8/8/8/3k4/8/3P4/3K4 w - - 0 1",   // the king in front of the pawn
      "8/8/4k3/8/3R4/2K5/8/8 w - - 90 1",  // a win the fifty-move rule turns into a draw
  };
  for (const char* fen : draws) {
    Send("position fen " + std::string(fen) + "\ngo depth 5\n");
    int scored = 0;
    for (const std::string& line : Until("bestmove ")) {
      if (line.rfind("info depth", 0) != 0 || Field(line, "score").empty()) continue;
      ++scored;
      EXPECT_NE(line.find(" score cp 0 wdl 0 1000 0 "), std::string::npos) << fen << ": " << line;
    }
    EXPECT_GT(scored, 0) << fen;
  }
  Send("position fen 8/8/8/5k2/8/8/1Q6/K7 w - - 0 1\ngo depth 3\n");
  const std::vector<std::string> lines = Until("bestmove ");
  EXPECT_NE(lines[lines.size() - 2].find(" score cp 9900 wdl 1000 0 0 "), std::string::npos)
      << lines[lines.size() - 2];
  Send("quit\n");
}

TEST_F(TablebaseSession, ReportsTableHitsAndTheTablesVerdictInD) {
  const std::string position = "position fen 8/3r3k/8/8/3Q4/8/8/K7 w - - 0 1\n";
  // Without tables: no tbhits field and d as ever.
  Send(position + "d\n");
  std::vector<std::string> lines = Until("check ");
  Send("go depth 4\n");
  lines = Until("bestmove ");
  for (const std::string& line : lines) EXPECT_EQ(line.find("tbhits"), std::string::npos) << line;
  EXPECT_TRUE(Sync().empty());

  LoadTables(kTables);
  Send(position + "d\n");
  lines = Until("tablebase ");
  EXPECT_EQ(lines.back(), "tablebase win dtz 1");
  Send("position fen 8/8/4k3/8/3R4/2K5/8/8 w - - 90 1\nd\n");
  EXPECT_EQ(Until("tablebase ").back(), "tablebase cursed win dtz 23");
  Send("position startpos\nd\n");
  EXPECT_EQ(Until("tablebase ").back(), "tablebase none");

  Send(position + "go depth 6\n");
  lines = Until("bestmove ");
  EXPECT_EQ(lines.back().rfind("bestmove d4d7", 0), 0u);
  long long lastHits = -1;
  for (const std::string& line : lines) {
    if (line.rfind("info depth", 0) != 0 || Field(line, "score").empty()) continue;
    const std::string hits = Field(line, "tbhits");
    ASSERT_FALSE(hits.empty()) << line;
    EXPECT_GE(std::stoll(hits), lastHits) << line;
    lastHits = std::stoll(hits);
    // The field's place: after hashfull, before time.
    EXPECT_LT(line.find(" hashfull "), line.find(" tbhits ")) << line;
    EXPECT_LT(line.find(" tbhits "), line.find(" time ")) << line;
  }
  EXPECT_GT(lastHits, 0);
  // A probe limit of 0 turns the tables off for the search.
  Send("setoption name SyzygyProbeLimit value 0\n" + position + "go depth 4\n");
  lines = Until("bestmove ");
  for (const std::string& line : lines) EXPECT_EQ(line.find("tbhits"), std::string::npos) << line;
  Send("quit\n");
}

TEST_F(TablebaseSession, TheSameFoldersGivenAgainKeepTheirTablesSilently) {
  ASSERT_EQ(LoadTables(kTables), std::vector<std::string>{"info string Syzygy: 20 tables found, up to 4 pieces"});
  // As polyglot does before every game: nothing reloaded, nothing said, the tables still in use.
  EXPECT_TRUE(LoadTables(kTables).empty());
  Send("position fen 8/3r3k/8/8/3Q4/8/8/K7 w - - 0 1\nd\n");
  EXPECT_EQ(Until("tablebase ").back(), "tablebase win dtz 1");
  // Other folders, or none, are still loaded and reported.
  EXPECT_EQ(LoadTables("<empty>"), std::vector<std::string>{"info string Syzygy tables off"});
  EXPECT_EQ(LoadTables(kTables), std::vector<std::string>{"info string Syzygy: 20 tables found, up to 4 pieces"});
  Send("quit\n");
}

TEST_F(TablebaseSession, AFaultyFileIsReportedAndNothingButProtocolReachesStandardOutput) {
  char folder[] = "/tmp/quenlark-syzygy-session-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = folder;
  for (const char* name : {"KQvK.rtbw", "KQvK.rtbz"}) {
    ASSERT_EQ(symlink((kTables + "/" + name).c_str(), (dir + "/" + name).c_str()), 0);
  }
  {
    std::ifstream real(kTables + "/KRvK.rtbw", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(real)), std::istreambuf_iterator<char>());
    std::ofstream(dir + "/KRvK.rtbw", std::ios::binary) << bytes.substr(0, bytes.size() - 20);
    std::ofstream(dir + "/KPvK.rtbw", std::ios::binary) << std::string(5008, 'x');
  }
  EXPECT_EQ(LoadTables(dir + ":/no/such/folder"),
            (std::vector<std::string>{"info string Syzygy: no folder /no/such/folder",
                                      "info string Syzygy: KPvK.rtbw is not a WDL table (its first bytes); left out",
                                      "info string Syzygy: KRvK.rtbw has the wrong size (cut short or padded); left out",
                                      "info string Syzygy: 1 tables found, up to 3 pieces"}));
  // The table that is sound is used; the engine plays on where none is.
  Send("position fen 8/8/8/5k2/8/8/1Q6/K7 w - - 0 1\ngo depth 3\n");
  std::vector<std::string> lines = Until("bestmove ");
  EXPECT_NE(lines[lines.size() - 2].find(" score cp 9900 "), std::string::npos) << lines[lines.size() - 2];
  Send("position fen 8/8/4k3/8/3R4/2K5/8/8 w - - 0 1\ngo depth 3\nposition fen 8/8/8/8/8/4k3/4P3/4K3 w - - 0 1\n"
       "go depth 3\n");
  lines = Until("bestmove ");
  std::vector<std::string> more = Until("bestmove ");
  lines.insert(lines.end(), more.begin(), more.end());
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.rfind("info depth ", 0) == 0 || line.rfind("bestmove ", 0) == 0) << line;
  }
  for (const std::string& line : Sync()) ADD_FAILURE() << "unexpected: " << line;
  EXPECT_EQ(Quit(), 0);
  for (const char* name : {"KQvK.rtbw", "KQvK.rtbz", "KRvK.rtbw", "KPvK.rtbw"}) unlink((dir + "/" + name).c_str());
  rmdir(folder);
}

}  // namespace

// The Syzygy tables in the engine's own process: loading and its messages,
// the results for both colours and en passant, the root's ranking under the
// 50-move rule, the search's probes and the table's keeping of their scores,
// and probes from many threads at once right after a load.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CommandInput.h"
#include "EngineOptions.h"
#include "EngineTablebases.h"
#include "Fen.h"
#include "GamePosition.h"
#include "Legal.h"
#include "MakeMove.h"
#include "MoveGen.h"
#include "OptionReply.h"
#include "ProtocolOutput.h"
#include "Search.h"
#include "SearchThread.h"
#include "Tablebases.h"
#include "TestPositions.h"
#include "TranspositionTable.h"

namespace {

const std::string kTables = QUENLARK_SYZYGY_TEST_DATA;

class Tablebases : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTablebaseOptions();
    ASSERT_EQ(SetOption("name SyzygyPath value " + kTables), "info string Syzygy: 20 tables found, up to 4 pieces\n");
  }
  void TearDown() override { ResetTablebaseOptions(); }
};

// The root moves the engine keeps, in LAN, and the score it will show.
std::set<std::string> KeptMoves(const GameBoard& board, bool& hasScore, int& score, std::string* first = nullptr) {
  Move moves[kMaxMoves];
  int64_t scores[kMaxMoves] = {};
  const int count = RankRootMovesByTables(board, moves, scores, LegalMoves(board, moves), hasScore, score);
  std::set<std::string> kept;
  for (int i = 0; i < count; ++i) kept.insert(MoveToLAN(moves[i]));
  if (first != nullptr) *first = count > 0 ? MoveToLAN(moves[0]) : "";
  return kept;
}

// The same judged move by move from the win/draw/loss of each position
// after the move: the moves that leave the opponent the worst result.
std::set<std::string> MovesKeepingTheBestResult(const GameBoard& board, int& best) {
  Move moves[kMaxMoves];
  const int count = LegalMoves(board, moves);
  int result[kMaxMoves];
  best = -1;
  for (int i = 0; i < count; ++i) {
    GameBoard child;
    EXPECT_TRUE(MakeChild(board, moves[i], child));
    child.halfMoveClock = 0;
    const int wdl = PopCount(child.occupied) == 2 ? kTableDraw : ProbeTablebaseWdl(child);
    EXPECT_GE(wdl, 0) << MoveToLAN(moves[i]);
    result[i] = kTableWin - wdl;
    if (result[i] > best) best = result[i];
  }
  std::set<std::string> kept;
  for (int i = 0; i < count; ++i) {
    if (result[i] == best) kept.insert(MoveToLAN(moves[i]));
  }
  return kept;
}

TEST_F(Tablebases, SaysWhatEachFolderHeldAndGoesOnWithoutTables) {
  char empty[] = "/tmp/quenlark-syzygy-empty-XXXXXX";
  ASSERT_NE(mkdtemp(empty), nullptr);
  EXPECT_EQ(SetOption("name SyzygyPath value /no/such/folder:" + std::string(empty) + ":" + kTables),
            "info string Syzygy: no folder /no/such/folder\n"
            "info string Syzygy: no tables in " + std::string(empty) + "\n"
            "info string Syzygy: 20 tables found, up to 4 pieces\n");
  EXPECT_TRUE(TablebasesInUse());
  EXPECT_EQ(SetOption("name SyzygyPath value /no/such/folder:" + std::string(empty)),
            "info string Syzygy: no folder /no/such/folder\n"
            "info string Syzygy: no tables in " + std::string(empty) + "\n"
            "info string Syzygy: no tables found; playing without them\n");
  EXPECT_FALSE(TablebasesInUse());
  EXPECT_EQ(sTablebases.men, 0);
  EXPECT_EQ(ProbeTablebaseWdl(BoardFromFEN("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1")), -1);
  EXPECT_EQ(SetOption("name SyzygyPath value " + kTables), "info string Syzygy: 20 tables found, up to 4 pieces\n");
  EXPECT_EQ(sTablebases.men, 4);
  EXPECT_EQ(SetOption("name SyzygyPath value <empty>"), "info string Syzygy tables off\n");
  EXPECT_EQ(sTablebases.men, 0);
  EXPECT_EQ(TablebaseLine(BoardFromFEN("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1")), "");
  rmdir(empty);
}

TEST_F(Tablebases, OptionsSetTheSearchsProbingAndRefuseValuesOutOfRange) {
  EXPECT_EQ(SetOption("name SyzygyProbeDepth value 7"), "");
  EXPECT_EQ(sTablebases.probeDepth, 7);
  EXPECT_EQ(SetOption("name SyzygyProbeDepth value 0"),
            "info string SyzygyProbeDepth must be a number from 1 to 100, not 0; it stays 7\n");
  EXPECT_EQ(SetOption("name SyzygyProbeLimit value 3"), "");
  EXPECT_EQ(sTablebases.men, 3);
  EXPECT_EQ(SetOption("name SyzygyProbeLimit value 8"),
            "info string SyzygyProbeLimit must be a number from 0 to 7, not 8; it stays 3\n");
  EXPECT_EQ(SetOption("name SyzygyProbeLimit value 2"), "");
  EXPECT_EQ(sTablebases.men, 0);  // no table holds two men: nothing to probe
  EXPECT_FALSE(TablebasesInUse());
  EXPECT_EQ(SetOption("name syzygy50moverule value false"), "");
  EXPECT_FALSE(sTablebases.rule50);
  EXPECT_EQ(SetOption("name Syzygy50MoveRule value maybe"),
            "info string Syzygy50MoveRule must be true or false, not maybe; it stays false\n");
  EXPECT_EQ(SetOption("name SyzygyProbeLimit value 7"), "");
  EXPECT_EQ(sTablebases.men, 4);  // the largest table loaded
}

TEST_F(Tablebases, ResultsAreForTheSideToMoveOfEitherColourWithEnPassant) {
  const struct {
    const char* fen;
    int wdl;
  } cases[] = {
      {"8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", kTableWin},
      {"8/8/8/5k2/8/8/1Q6/K7 b - - 0 1", kTableLoss},
      {"8/8/8/8/8/8/1kQ5/7K b - - 0 1", kTableDraw},  // the king takes the queen
      {"8/8/8/8/8/8/3kp3/7K b - - 0 1", kTableWin},   // Black queens with check
      {"8/8/8/8/8/8/3kp3/7K w - - 0 1", kTableLoss},
      // exd6 en passant runs to d8; without the capture the pawns stop each other.
      {"8/8/7k/3pP3/8/8/8/K7 w - d6 0 1", kTableWin},
      {"8/8/7k/3pP3/8/8/8/K7 w - - 0 1", kTableDraw},
      {"k7/8/8/8/3Pp3/7K/8/8 b - d3 0 1", kTableWin},
      {"k7/8/8/8/3Pp3/7K/8/8 b - - 0 1", kTableDraw},
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", kTableWin},
      // Never asked: castling rights, a clock above 0, more men than any table.
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", -1},
      {"8/8/8/5k2/8/8/1Q6/K7 w - - 1 1", -1},
      {"4k3/8/8/8/8/8/PPP5/4K3 w - - 0 1", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(ProbeTablebaseWdl(BoardFromFEN(c.fen)), c.wdl) << c.fen;
}

TEST_F(Tablebases, TheRootKeepsExactlyTheMovesThatHoldTheBestResult) {
  const struct {
    const char* fen;
    int score;
    std::set<std::string> kept;  // empty: judged from the positions after each move alone
  } cases[] = {
      {"8/8/4k3/8/3R4/2K5/8/8 w - - 0 1", kTablebaseWinScore, {}},
      {"8/8/8/5k2/8/8/1Q6/K7 b - - 0 1", -kTablebaseWinScore, {}},
      {"8/8/8/8/8/8/1kQ5/7K b - - 0 1", 0, {"b2c2"}},
      {"8/8/8/8/8/8/3kp3/7K b - - 0 1", kTablebaseWinScore, {}},
      {"8/8/8/8/8/8/3kp3/7K w - - 0 1", -kTablebaseWinScore, {}},
      {"8/8/8/k7/8/8/K4P2/8 w - - 0 1", kTablebaseWinScore, {}},
      {"8/8/7k/3pP3/8/8/8/K7 w - d6 0 1", kTablebaseWinScore, {"e5d6"}},
      {"k7/8/8/8/3Pp3/7K/8/8 b - d3 0 1", kTablebaseWinScore, {"e4d3"}},
      {"8/3r3k/8/8/3Q4/8/8/K7 w - - 0 1", kTablebaseWinScore, {}},
      {"8/8/8/8/8/2k5/8/2qK4 w - - 0 1", 0, {"d1c1"}},
  };
  for (const auto& c : cases) {
    const GameBoard board = BoardFromFEN(c.fen);
    bool hasScore = false;
    int score = 1;
    const std::set<std::string> kept = KeptMoves(board, hasScore, score);
    int best = -1;
    const std::set<std::string> judged = MovesKeepingTheBestResult(board, best);
    EXPECT_TRUE(hasScore) << c.fen;
    EXPECT_EQ(score, c.score) << c.fen;
    EXPECT_EQ(kept, judged) << c.fen;
    if (!c.kept.empty()) {
      EXPECT_EQ(kept, c.kept) << c.fen;
    }
    Move legal[kMaxMoves];
    if (c.score != -kTablebaseWinScore) {
      EXPECT_LT(kept.size(), static_cast<size_t>(LegalMoves(board, legal))) << c.fen;
    }
  }
}

TEST_F(Tablebases, TheRootCountsTheHalfMoveClockAgainstTheDistanceToZeroing) {
  bool hasScore = false;
  int score = 0;
  // With one ply left only the capture wins: any other move lets the 50-move rule draw.
  EXPECT_EQ(KeptMoves(BoardFromFEN("8/3r3k/8/8/3Q4/8/8/K7 w - - 99 1"), hasScore, score), std::set<std::string>{"d4d7"});
  EXPECT_EQ(score, kTablebaseWinScore);
  EXPECT_GT(KeptMoves(BoardFromFEN("8/3r3k/8/8/3Q4/8/8/K7 w - - 0 1"), hasScore, score).size(), 1u);

  // The rook wins in 23 plies from here: at clock 70 in time, at 80 no longer.
  const std::set<std::string> rookKept = {"d4d1", "d4d2", "d4d3", "d4a4", "d4b4", "d4c4", "d4e4", "d4f4", "d4g4",
                                          "d4h4", "d4d8", "c3b2", "c3c2", "c3d2", "c3b3", "c3d3", "c3b4", "c3c4"};
  std::string first;
  EXPECT_EQ(KeptMoves(BoardFromFEN("8/8/4k3/8/3R4/2K5/8/8 w - - 70 1"), hasScore, score, &first).count("d4d5"), 0u);
  // The search tries first a move that reaches the next zeroing move soonest (23 plies, not 25 or 27).
  EXPECT_TRUE(first == "c3d3" || first == "c3c4" || first == "d4e4") << first;
  EXPECT_EQ(score, kTablebaseWinScore);
  // Once the clock has run a while only the quickest way to the next zeroing move is left to the search.
  EXPECT_GT(KeptMoves(BoardFromFEN("8/8/4k3/8/3R4/2K5/8/8 w - - 10 1"), hasScore, score).size(), 3u);
  EXPECT_EQ(KeptMoves(BoardFromFEN("8/8/4k3/8/3R4/2K5/8/8 w - - 40 1"), hasScore, score),
            (std::set<std::string>{"c3c4", "c3d3", "d4e4"}));
  const std::set<std::string> late = KeptMoves(BoardFromFEN("8/8/4k3/8/3R4/2K5/8/8 w - - 80 1"), hasScore, score);
  EXPECT_EQ(score, 0);  // a cursed win is a draw under the rule
  EXPECT_TRUE(hasScore);
  for (const std::string& move : late) EXPECT_EQ(rookKept.count(move), 1u) << move;
  EXPECT_EQ(SetOption("name Syzygy50MoveRule value false"), "");
  EXPECT_EQ(KeptMoves(BoardFromFEN("8/8/4k3/8/3R4/2K5/8/8 w - - 80 1"), hasScore, score), late);
  EXPECT_EQ(score, kTablebaseWinScore);  // without the rule it is a win
  EXPECT_EQ(TablebaseLine(BoardFromFEN("8/8/4k3/8/3R4/2K5/8/8 w - - 80 1")), "tablebase cursed win dtz 23");
  EXPECT_EQ(TablebaseLine(BoardFromFEN("8/8/4k3/8/3R4/2K5/8/8 w - - 0 1")), "tablebase win dtz 23");
  EXPECT_EQ(TablebaseLine(BoardFromFEN("8/8/8/8/8/2k5/8/2qK4 w - - 0 1")), "tablebase draw dtz 0");
  EXPECT_EQ(TablebaseLine(BoardFromFEN("4k3/8/8/8/8/8/8/4K2R w K - 0 1")), "tablebase none");
  EXPECT_EQ(TablebaseLine(BoardFromFEN("4k3/8/8/8/8/8/PPP5/4K3 w - - 0 1")), "tablebase none");
  EXPECT_EQ(TablebaseLine(BoardFromFEN("4k3/4Q3/4K3/8/8/8/8/8 b - - 0 1")), "tablebase loss dtz 0");  // mated

  // Outside the tables nothing is left out and no score is set.
  const GameBoard castling = BoardFromFEN("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
  Move moves[kMaxMoves];
  EXPECT_EQ(KeptMoves(castling, hasScore, score).size(), static_cast<size_t>(LegalMoves(castling, moves)));
  EXPECT_FALSE(hasScore);
}

TEST_F(Tablebases, AWonGameNeverReturnsToAPositionItHadAndAfterARepetitionTakesTheQuickestWay) {
  // Rook against king, won: both kings stepped back and forth, so Kc3 would bring a position a third time.
  std::string fault;
  ASSERT_TRUE(SetUciPosition(SplitWords("fen 8/8/4k3/8/3R4/2K5/8/8 w - - 0 1 moves c3c2 e6e5 c2c3 e5e6 c3c2 e6e5"),
                             fault))
      << fault;
  const GameBoard& board = UciCurrentPosition();
  bool hasScore = false;
  int score = 0;
  const std::set<std::string> kept = KeptMoves(board, hasScore, score);
  EXPECT_EQ(score, kTablebaseWinScore);
  EXPECT_EQ(kept.count("c2c3"), 0u);  // the third time there would be a draw
  ASSERT_FALSE(kept.empty());
  TableRootMove moves[kMaxMoves];
  int count = 0;
  ASSERT_TRUE(ProbeTablebaseRoot(board, moves, count));
  int quickest = 1000;
  for (int i = 0; i < count; ++i) {
    if (moves[i].wdl == kTableWin && moves[i].dtz < quickest) quickest = moves[i].dtz;
  }
  for (int i = 0; i < count; ++i) {
    if (kept.count(MoveToLAN(moves[i].move)) != 0) {
      EXPECT_EQ(moves[i].dtz, quickest) << MoveToLAN(moves[i].move);
    }
  }
  // Before any repetition every win stays in but one back into a known position (Kc2, Black to move).
  ASSERT_TRUE(SetUciPosition(SplitWords("fen 8/8/4k3/8/3R4/2K5/8/8 w - - 0 1 moves c3c2 e6e5 c2d2 e5e6"), fault))
      << fault;
  const std::set<std::string> early = KeptMoves(UciCurrentPosition(), hasScore, score);
  EXPECT_EQ(early.count("d2c2"), 0u);
  EXPECT_EQ(early.count("d2c3"), 1u);
  EXPECT_GT(early.size(), kept.size());
  ResetUciPosition();
}

TEST_F(Tablebases, ShownScoresKeepProvedMatesAndOtherwiseTheTables) {
  EXPECT_EQ(ReportedScore(9997, true, kTablebaseWinScore), 9997);
  EXPECT_EQ(ReportedScore(-9996, true, -kTablebaseWinScore), -9996);
  EXPECT_EQ(ReportedScore(455, true, kTablebaseWinScore), kTablebaseWinScore);
  EXPECT_EQ(ReportedScore(9890, true, 0), 0);
  EXPECT_EQ(ReportedScore(455, false, 0), 455);
  EXPECT_EQ(ScoreText(kTablebaseWinScore), "cp 9900");
  // A table result kept in the transposition table and read at another ply
  // keeps its distance from its node and never turns into a mate.
  for (int bound : {BoundUpper, BoundLower, BoundExact}) {
    for (int stored = 1; stored < 64; ++stored) {
      for (int read = 1; read < 64; ++read) {
        for (int sign : {1, -1}) {
          const int score = sign * (kTablebaseWinScore - stored);
          const int back = TTScoreFromEntry(TTScoreToEntry(score, bound, stored), bound, read);
          EXPECT_EQ(back, sign * (kTablebaseWinScore - read));
          EXPECT_LE(back > 0 ? back : -back, kMateBound);
        }
      }
    }
  }
  // Mates stay as they were: adjusted under an exact bound only.
  EXPECT_EQ(TTScoreToEntry(9990, BoundLower, 5), 9990);
  EXPECT_EQ(TTScoreToEntry(9990, BoundExact, 5), 9995);
}

// The tables as the search sees them, but answering whatever the clock and
// the castling rights: the search alone must keep such nodes from the tables.
int AnyNodeProbe(const GameBoard& board) {
  GameBoard asked = board;
  asked.halfMoveClock = 0;
  asked.side[0].castling = 0;
  asked.side[1].castling = 0;
  return ProbeTablebaseWdl(asked);
}

int SearchOnce(const GameBoard& board, int depth, int alpha, int beta) {
  PrincipalVariation pv;
  gAbortSearch.store(0);
  sPollNextTime = MonotonicAddMilliseconds(MonotonicNow(), 60000);
  // No null move: its child, after a pass, would be probed as well.
  return Search(gMainSearchThread, false, board, depth, false, alpha, beta, 2, pv);
}

// A node searched with the tables: whether it is probed, whether the result ends it, and its score.
struct ProbedNodeCase {
  const char* fen;
  int probeDepth;
  int depth;
  int alpha, beta;
  bool probed;
  bool cut;
  int score;  // when cut, at ply 2
};

TEST_F(Tablebases, TheSearchProbesAfterZeroingMovesFromTheProbeDepthAndStoresTheResult) {
  const ProbedNodeCase cases[] = {
      // A draw is exact: it ends the node whatever the window.
      {"8/8/8/8/8/8/1kQ5/7K b - - 0 1", 1, 3, -50, 50, true, true, 0},
      // Exactly at the probe depth.
      {"8/8/8/8/8/8/1kQ5/7K b - - 0 1", 3, 3, -50, 50, true, true, 0},
      {"8/8/8/5k2/8/8/1Q6/K7 b - - 0 1", 3, 3, -50, 50, true, true, 2 - kTablebaseWinScore},
      // A win is a lower bound: it ends the node only at or above beta.
      {"8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", 1, 3, -50, 50, true, true, kTablebaseWinScore - 2},
      {"8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", 1, 3, 9950, 9960, true, false, 0},
      // A loss is an upper bound: it ends the node at or below alpha.
      {"8/8/8/5k2/8/8/1Q6/K7 b - - 0 1", 1, 3, -50, 50, true, true, 2 - kTablebaseWinScore},
      {"8/8/8/5k2/8/8/1Q6/K7 b - - 0 1", 1, 3, -9960, -9950, true, false, 0},
      // Not asked: below the probe depth, a clock above 0, castling rights, more men than the limit.
      {"8/8/8/8/8/8/1kQ5/7K b - - 0 1", 4, 3, -50, 50, false, false, 0},
      {"8/8/8/5k2/8/8/1Q6/K7 w - - 2 1", 1, 1, -50, 50, false, false, 0},
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", 1, 1, -50, 50, false, false, 0},
  };
  for (const ProbedNodeCase& c : cases) {
    ClearTranspositionTable();
    SetSearchTablebases(AnyNodeProbe, 4, c.probeDepth, true);
    const GameBoard board = BoardFromFEN(c.fen);
    const uint64_t hits = gMainSearchThread.tbHits.load();
    const uint64_t visits = VisitsOf(gMainSearchThread);
    const int score = SearchOnce(board, c.depth, c.alpha, c.beta);
    // A cut node probes once and stops; below an uncut one the search probes on.
    const uint64_t probes = gMainSearchThread.tbHits.load() - hits;
    if (c.cut || !c.probed) {
      EXPECT_EQ(probes, c.probed ? 1u : 0u) << c.fen;
    } else {
      EXPECT_GE(probes, 1u) << c.fen;
    }
    if (c.cut) {
      EXPECT_EQ(score, c.score) << c.fen;
      EXPECT_EQ(VisitsOf(gMainSearchThread) - visits, 1u) << c.fen;  // nothing searched below it
      TTProbe probe;
      ASSERT_TRUE(LookupInHashTable(board.hashKey, c.depth, c.alpha, c.beta, 2, probe)) << c.fen;
      EXPECT_TRUE(probe.usable) << c.fen;
      EXPECT_EQ(probe.score, c.score) << c.fen;
    } else {
      EXPECT_GT(VisitsOf(gMainSearchThread) - visits, 1u) << c.fen;
    }
  }
  // The probe limit leaves four men alone.
  SetSearchTablebases(AnyNodeProbe, 3, 1, true);
  const uint64_t hits = gMainSearchThread.tbHits.load();
  SearchOnce(BoardFromFEN("8/3r3k/8/8/3Q4/8/8/K7 b - - 0 1"), 1, -50, 50);
  EXPECT_EQ(gMainSearchThread.tbHits.load(), hits);
  ResetTablebaseOptions();
}

TEST_F(Tablebases, AFaultyFileIsNamedAndTheOtherTablesStayInUse) {
  char folder[] = "/tmp/quenlark-syzygy-faulty-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = folder;
  for (const char* name : {"KQvK.rtbw", "KQvK.rtbz", "KRvK.rtbw", "KRvK.rtbz"}) {
    ASSERT_EQ(symlink((kTables + "/" + name).c_str(), (dir + "/" + name).c_str()), 0);
  }
  {
    // Half of a real table, and a text of a table's length under a table's name.
    std::ifstream real(kTables + "/KRvKP.rtbw", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(real)), std::istreambuf_iterator<char>());
    std::ofstream(dir + "/KRvKP.rtbw", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(dir + "/KPvK.rtbw", std::ios::binary) << std::string(5008, 'x');
  }
  const TablebaseLoad load = LoadTablebases(dir);
  EXPECT_EQ(load.tables, 2);
  EXPECT_EQ(load.maxMen, 3);
  // Both refused by the checks before the library sees them.
  EXPECT_EQ(load.notes, (std::vector<std::string>{"KPvK.rtbw is not a WDL table (its first bytes); left out",
                                                  "KRvKP.rtbw has the wrong size (cut short or padded); left out"}));
  EXPECT_EQ(ProbeTablebaseWdl(BoardFromFEN("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1")), kTableWin);
  EXPECT_EQ(ProbeTablebaseWdl(BoardFromFEN("8/8/4k3/8/3R4/2K5/8/8 w - - 0 1")), kTableWin);
  EXPECT_EQ(ProbeTablebaseWdl(BoardFromFEN("8/8/8/8/8/4k3/4P3/4K3 w - - 0 1")), -1);
  UnloadTablebases();
  for (const char* name : {"KQvK.rtbw", "KQvK.rtbz", "KRvK.rtbw", "KRvK.rtbz", "KRvKP.rtbw", "KPvK.rtbw"}) {
    unlink((dir + "/" + name).c_str());
  }
  rmdir(folder);
}

// A set of damaged tables made from the committed ones, as downloads and
// copies go wrong: each is named with what is wrong with it, none ends the
// process, and the sound tables (and the sound WDL half of a pair) stay in use.
TEST_F(Tablebases, DamagedTablesAreLeftOutWithTheirReasonAndNeverCrashTheProcess) {
  char folder[] = "/tmp/quenlark-syzygy-damaged-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = folder;
  auto Read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  auto Write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
  };
  // Of the right size but zero after its first tenth: an unfinished pre-allocated download.
  auto Unfinished = [&](const std::string& name) {
    std::string bytes = Read(kTables + "/" + name);
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 10), bytes.end(), '\0');
    return bytes;
  };
  std::vector<std::string> made;
  auto Make = [&](const std::string& name, const std::string& bytes) {
    Write(name, bytes);
    made.push_back(name);
  };
  Make("KQvK.rtbw", Read(kTables + "/KQvK.rtbw"));
  Make("KQvK.rtbz", Unfinished("KQvK.rtbz"));              // the distances crash, the results stay
  Make("KRvK.rtbw", Read(kTables + "/KBvK.rtbw"));         // another table's file under its name
  Make("KBvK.rtbw", Read(kTables + "/KBvK.rtbw").substr(0, 16));  // cut to 16 bytes
  Make("KNvK.rtbw", Read(kTables + "/KNvK.rtbw"));         // no .rtbz beside it
  Make("KPvK.rtbw", Read(kTables + "/KPvK.rtbw"));
  Make("KPvK.rtbz", Read(kTables + "/KPvK.rtbw"));         // a WDL file under the DTZ file's name
  Make("KQvKP.rtbw", Unfinished("KQvKP.rtbw"));
  Make("KQvKP.rtbz", Read(kTables + "/KQvKP.rtbz"));
  Make("KRvKR.rtbw", Read(kTables + "/KRvKR.rtbw").substr(0, 12944 - 20));  // cut short
  const TablebaseLoad load = LoadTablebases(dir);
  ASSERT_EQ(load.notes.size(), 7u) << ::testing::PrintToString(load.notes);
  EXPECT_EQ(load.notes[0], "KBvK.rtbw has the wrong size (cut short or padded); left out");
  EXPECT_EQ(load.notes[1], "KNvK.rtbz missing: KNvK is used without its distances");
  EXPECT_EQ(load.notes[2], "KPvK.rtbz is not a DTZ table (its first bytes): KPvK is used without its distances");
  EXPECT_EQ(load.notes[3].rfind("KQvK.rtbz made the library ", 0), 0u) << load.notes[3];
  EXPECT_NE(load.notes[3].find(": KQvK is used without its distances"), std::string::npos) << load.notes[3];
  EXPECT_EQ(load.notes[4].rfind("KQvKP.rtbw made the library ", 0), 0u) << load.notes[4];
  EXPECT_EQ(load.notes[4].substr(load.notes[4].size() - 10), "; left out") << load.notes[4];
  EXPECT_EQ(load.notes[5], "KRvK.rtbw holds other men than its name says; left out");
  EXPECT_EQ(load.notes[6], "KRvKR.rtbw has the wrong size (cut short or padded); left out");
  EXPECT_EQ(load.tables, 3);  // KQvK, KNvK and KPvK, by their results alone
  EXPECT_EQ(ProbeTablebaseWdl(BoardFromFEN("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1")), kTableWin);
  EXPECT_EQ(ProbeTablebaseWdl(BoardFromFEN("8/8/8/8/8/4k3/4P3/4K3 w - - 0 1")), kTableDraw);
  EXPECT_EQ(ProbeTablebaseWdl(BoardFromFEN("8/8/4k3/8/3R4/2K5/8/8 w - - 0 1")), -1);
  TableRootMove moves[kMaxMoves];
  int count = 0;
  EXPECT_FALSE(ProbeTablebaseRoot(BoardFromFEN("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1"), moves, count)) << "no distances";
  UnloadTablebases();
  for (const std::string& name : made) unlink((dir + "/" + name).c_str());
  rmdir(folder);
}

// Fathom maps a table on its first probe without a lock: the load's own pass
// must leave nothing for eight threads starting at once to map.
TEST_F(Tablebases, EightThreadsProbingAtOnceRightAfterALoad) {
  const char* const fens[] = {
      "8/8/8/3k4/8/8/1Q6/K3r3 w - - 0 1",  "8/8/8/3k4/8/4r3/1Q6/K7 b - - 0 1", "8/8/2k5/8/2p5/8/1R6/K7 w - - 0 1",
      "8/8/7k/3pP3/8/8/8/K7 w - d6 0 1",   "8/8/4k3/8/8/2q5/1P6/K7 w - - 0 1",  "8/8/4k3/8/8/2b5/1P6/K7 b - - 0 1",
      "8/8/4k3/8/8/2n5/1P6/K7 w - - 0 1",  "8/8/4k3/8/8/2q5/1Q6/K7 w - - 0 1",  "8/8/4k3/8/8/2n5/1Q6/K7 w - - 0 1",
      "8/8/4k3/8/8/2b5/1Q6/K7 w - - 0 1",  "8/8/4k3/8/8/2b5/1R6/K7 w - - 0 1",  "8/8/4k3/8/8/2n5/1R6/K7 w - - 0 1",
      "8/8/4k3/8/8/2r5/1R6/K7 w - - 0 1",  "8/8/4k3/8/8/2b5/1B6/K7 w - - 0 1",  "8/8/4k3/8/8/2n5/1B6/K7 w - - 0 1",
      "8/8/4k3/8/8/2n5/1N6/K7 w - - 0 1",  "8/8/4k3/8/8/8/1B6/K7 w - - 0 1",    "8/8/4k3/8/8/8/1N6/K7 w - - 0 1",
      "8/8/4k3/8/8/8/1P6/K7 w - - 0 1",    "8/8/4k3/8/8/2p5/1P6/K7 w - - 0 1",  "8/8/4k3/8/8/8/1Q6/K7 w - - 0 1",
      "8/8/4k3/8/8/8/1R6/K7 b - - 0 1",    "8/8/4k3/8/8/2p5/1Q6/K7 w - - 0 1",
  };
  std::vector<GameBoard> boards;
  for (const char* fen : fens) boards.push_back(BoardFromFEN(fen));
  std::vector<int> expected;
  for (const GameBoard& board : boards) {
    expected.push_back(ProbeTablebaseWdl(board));
    EXPECT_GE(expected.back(), 0) << "a position in no test table";
  }
  for (int round = 0; round < 100; ++round) {
    const TablebaseLoad load = LoadTablebases(kTables);
    ASSERT_EQ(load.tables, 20);
    std::vector<int> wrong(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        for (size_t k = 0; k < boards.size(); ++k) {
          const size_t i = (k + static_cast<size_t>(t) * 3) % boards.size();
          if (ProbeTablebaseWdl(boards[i]) != expected[i]) ++wrong[t];
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) ASSERT_EQ(wrong[t], 0) << "round " << round << " thread " << t;
  }
}

}  // namespace

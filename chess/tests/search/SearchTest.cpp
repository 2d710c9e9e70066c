#include <gtest/gtest.h>

#include "Evaluate.h"
#include "Fen.h"
#include "Legal.h"
#include "MakeMove.h"
#include "MoveGen.h"
#include "NextMoves.h"
#include "Quiescence.h"
#include "RootSearch.h"
#include "Search.h"
#include "SearchTestSupport.h"
#include "SearchThread.h"
#include "TranspositionTable.h"

namespace {

class MainSearch : public ::testing::Test {
 protected:
  void SetUp() override { ResetSearchState(); }
  void TearDown() override { ResetSearchState(); }

  int Run(const GameBoard& board, int depth, int alpha = -32000, int beta = 32000, int ply = 1, bool isPV = true) {
    ClearTranspositionTable();
    sTTClock = 1;
    return Search(gMainSearchThread, isPV, board, depth, true, alpha, beta, ply, pv);
  }

  PrincipalVariation pv{};
};

// White a queen up: any real search scores it far above zero.
constexpr const char* kQueenUp = "4k3/8/8/8/8/8/3Q4/4K3 w - - 0 1";

TEST_F(MainSearch, FiftyMoveRuleScoresZeroFromClockHundred) {
  struct ClockCase {
    const char* fen;
    bool draw;
  };
  const ClockCase cases[] = {
      // At 99 the capture of the rook resets the clock; every other move draws.
      {"4k3/8/8/8/8/8/3Q3r/4K3 w - - 100 80", true},
      {"4k3/8/8/8/8/8/3Q3r/4K3 w - - 99 80", false},
  };
  for (const ClockCase& c : cases) {
    Line line;
    ASSERT_TRUE(SetUpLine(line, c.fen));
    for (int depth = 1; depth <= 3; ++depth) {
      int score = Run(line.Now(), depth);
      if (c.draw) {
        EXPECT_EQ(score, 0) << c.fen << " depth " << depth;
        EXPECT_EQ(pv.count, 0);
      } else {
        EXPECT_GT(score, 500) << c.fen << " depth " << depth;
      }
    }
  }
}

TEST_F(MainSearch, PositionFromFourPliesBackIsADraw) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, "4k1n1/8/8/8/8/8/3Q4/4K1N1 w - - 0 1"));
  int fresh = Run(line.Now(), 3);
  EXPECT_GT(fresh, 500);
  ASSERT_TRUE(PlayOnLine(line, "g1f3 g8f6 f3g1 f6g8"));
  EXPECT_EQ(line.Now().hashKey, line.history[0].hashKey);
  EXPECT_EQ(Run(line.Now(), 3), 0);
  // Two plies back is the other side's position after a different move order: no draw.
  Line other;
  ASSERT_TRUE(SetUpLine(other, "4k1n1/8/8/8/8/8/3Q4/4K1N1 w - - 0 1"));
  ASSERT_TRUE(PlayOnLine(other, "g1f3 g8f6"));
  EXPECT_GT(Run(other.Now(), 3), 500);
}

TEST_F(MainSearch, NoRepetitionAcrossTheNullMove) {
  // After Rh1-h2-h3-h1 with Nb8-c6-b8 in between, Black is to move in the
  // placement that stood five plies earlier with White to move: the null
  // move's child is that very position, six plies behind it. The clock of 10
  // in the FEN puts the repeat within reach of a child that kept the node's
  // clock (15). Black is a little worse, so the null move must not cut off a
  // window just above the true score with a repetition's 0.
  Line line;
  ASSERT_TRUE(SetUpLine(line, "1n2k3/pp6/8/8/8/8/P7/4K2R w - - 10 30"));
  ASSERT_TRUE(PlayOnLine(line, "h1h2 b8c6 h2h3 c6b8 h3h1"));
  const GameBoard& node = line.Now();
  ASSERT_EQ(node.halfMoveClock, 15);
  GameBoard nullChild = node;
  SwapSides(nullChild);
  ASSERT_EQ(nullChild.hashKey, line.history[line.current - 5].hashKey);
  GameBoard scratch = node;
  int e = Evaluate(scratch, -1, 0);
  ASSERT_GE(e, -200);
  ASSERT_LT(e, 0);
  int score = Run(node, 3, -1, 0, 1, false);
  EXPECT_LT(score, 0) << "a null move that found a repetition would cut off with 0";
}

TEST_F(MainSearch, MateInOneAndTwoScoreTenThousandMinusPly) {
  struct MateCase {
    const char* fen;
    const char* firstMove;
    int score;
  };
  const MateCase cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8", 9999},
      // Mate in two after a quiet queen move, and after a queen sacrifice.
      {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", "g3g6", 9997},
      {"r1bq2rk/pp3pbp/2p1p1pQ/7P/3P4/2PB1N2/PP3PPR/2KR4 w - - 0 1", "h6h7", 9997},
      // The mated side sees its own mate, two plies further down.
      {"k7/8/1K6/8/8/8/8/7R b - - 0 1", "a8b8", -9998},
  };
  for (const MateCase& c : cases) {
    Line line;
    ASSERT_TRUE(SetUpLine(line, c.fen));
    ClearTranspositionTable();
    PrincipalVariation line_pv{};
    EXPECT_EQ(IterativeDeepening(gMainSearchThread, line.Now(), 8, 1 << 30, 1 << 30, 1 << 30, line_pv), c.score)
        << c.fen;
    ASSERT_GT(line_pv.count, 0);
    EXPECT_EQ(NameOfMove(line_pv.moves[0]), c.firstMove) << c.fen;
  }
  // The main search alone, from the root at ply 0.
  Line line;
  ASSERT_TRUE(SetUpLine(line, "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1"));
  ClearTranspositionTable();
  sTTClock = 1;
  EXPECT_EQ(Search(gMainSearchThread, true, line.Now(), 2, true, -32000, 32000, 0, pv), 9999);
  ASSERT_EQ(pv.count, 1);
  EXPECT_EQ(NameOfMove(pv.moves[0]), "d1d8");
}

TEST_F(MainSearch, NodeWithoutLegalMovesIsMateOrStalemate) {
  struct EndCase {
    const char* fen;
    const char* hashMove;  // a pseudo-legal move remembered for the position
    int ply;
    int score;
  };
  const EndCase cases[] = {
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "e2e3", 3, 3 - 10000},
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "e2e3", 12, 12 - 10000},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "h8h7", 5, 0},
  };
  for (const EndCase& c : cases) {
    Line line;
    ASSERT_TRUE(SetUpLine(line, c.fen));
    for (int depth = 1; depth <= 3; ++depth) {
      ClearTranspositionTable();
      sTTClock = 1;
      SaveInHashTable(line.Now().hashKey, MoveByName(c.hashMove), 0, 0, 0, BoundNone);
      EXPECT_EQ(Search(gMainSearchThread, true, line.Now(), depth, true, -32000, 32000, c.ply, pv), c.score) << c.fen;
      EXPECT_EQ(pv.count, 0);
    }
  }
}

TEST_F(MainSearch, PlySixtyThreeGoesStraightToQuiescence) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4"));
  uint64_t nodes = gMainSearchThread.nodes;
  int score = Run(line.Now(), 6, -32000, 32000, 63);
  EXPECT_EQ(gMainSearchThread.nodes, nodes) << "no interior node counted";
  EXPECT_EQ(score, QuiescenceSearch(gMainSearchThread, line.Now(), 27, -32000, 32000, 63));
  EXPECT_LT(score, 9000) << "the mate in one is not seen";
}

TEST_F(MainSearch, MateDistancePruningEndsAHopelessWindowAtOnce) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, kQueenUp));
  uint64_t visits = VisitsOf(gMainSearchThread);
  // At ply 20 nothing can score more than 9979; a window starting at 9985 is empty.
  EXPECT_EQ(Run(line.Now(), 5, 9985, 9990, 20, false), 9985);
  EXPECT_EQ(VisitsOf(gMainSearchThread) - visits, 1u);
  // Likewise a mate against the side to move can be no earlier than this ply.
  visits = VisitsOf(gMainSearchThread);
  EXPECT_EQ(Run(line.Now(), 5, -32000, -9990, 20, false), 20 - 10000);
  EXPECT_EQ(VisitsOf(gMainSearchThread) - visits, 1u);
}

TEST_F(MainSearch, TableCutoffOnlyInNonPVNodes) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, kStandardStartFEN));
  for (bool isPV : {false, true}) {
    ClearTranspositionTable();
    sTTClock = 1;
    SaveInHashTable(line.Now().hashKey, MoveByName("g1f3"), 1234, 10, 1, BoundExact);
    int score = Search(gMainSearchThread, isPV, line.Now(), 3, true, -32000, 32000, 1, pv);
    if (isPV) {
      EXPECT_LT(score, 200);
      ASSERT_GT(pv.count, 0);
    } else {
      EXPECT_EQ(score, 1234);
    }
  }
  // Not deep enough: searched, and the entry's move is tried first.
  ClearTranspositionTable();
  sTTClock = 1;
  SaveInHashTable(line.Now().hashKey, MoveByName("b1a3"), 1234, 2, 1, BoundExact);
  EXPECT_LT(Search(gMainSearchThread, false, line.Now(), 3, true, -32000, 32000, 1, pv), 200);
}

TEST_F(MainSearch, StaticEvaluationPruningAtDepthsOneAndTwo) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, kQueenUp));
  for (int depth : {1, 2}) {
    int margin = depth == 1 ? 125 : 400;
    int beta = 100;
    GameBoard scratch = line.Now();
    int e = Evaluate(scratch, beta - 1, beta);
    ASSERT_GE(e, beta + margin);
    uint64_t visits = VisitsOf(gMainSearchThread);
    EXPECT_EQ(Run(line.Now(), depth, beta - 1, beta, 1, false), e - margin) << "depth " << depth;
    EXPECT_EQ(VisitsOf(gMainSearchThread) - visits, 1u);
  }
  // In check the node is searched, even far ahead.
  Line check;
  ASSERT_TRUE(SetUpLine(check, "4k3/8/8/8/8/8/2QQ4/r3K3 w - - 0 1"));
  uint64_t visits = VisitsOf(gMainSearchThread);
  Run(check.Now(), 1, 99, 100, 1, false);
  EXPECT_GT(VisitsOf(gMainSearchThread) - visits, 1u);
}

// Above the mate bound the static evaluation never prunes, however far
// ahead it is: a mate in one scores as the mate, not as the evaluation less
// its margin.
TEST_F(MainSearch, StaticEvaluationPruningStaysBelowTheMateBound) {
  Line line;
  // Nine queens and every other piece against a king and two pawns: an evaluation beyond any
  // mate bound, and Qxg7 mates.
  ASSERT_TRUE(SetUpLine(line, "7k/6pp/8/8/8/8/QQQQQQQQ/RNBQKBNR w - - 0 1"));
  const int ply = 2;
  const int beta = kMateBound + 4;
  GameBoard scratch = line.Now();
  const int e = Evaluate(scratch, beta - 1, beta);
  ASSERT_GE(e, beta + 125);
  EXPECT_EQ(Run(line.Now(), 1, beta - 1, beta, ply, false), kMateScore - (ply + 1));
  // Just below the bound it prunes.
  EXPECT_EQ(Run(line.Now(), 1, kMateBound - 1, kMateBound, ply, false), e - 125);
}

TEST_F(MainSearch, NullMoveNeverReturnsAMateScore) {
  // The position after the null move is remembered as lost for Black (a
  // transposition from elsewhere in the tree): the null move's mate score
  // comes back as beta.
  Line line;
  ASSERT_TRUE(SetUpLine(line, kQueenUp));
  GameBoard scratch = line.Now();
  int beta = Evaluate(scratch, -32000, 32000) + 100;
  ASSERT_GE(Evaluate(scratch, beta - 1, beta), beta - 200);
  GameBoard afterNull = line.Now();
  SwapSides(afterNull);
  for (int stored : {-9990, -(beta + 50)}) {
    ClearTranspositionTable();
    sTTClock = 1;
    SaveInHashTable(afterNull.hashKey, kNoMove, stored, 20, 2, BoundExact);
    int expected = stored < -9936 ? beta : -stored;
    EXPECT_EQ(Search(gMainSearchThread, false, line.Now(), 5, true, beta - 1, beta, 1, pv), expected) << stored;
  }
}

TEST_F(MainSearch, AbortFlagReturnsAlphaAndStoresNothing) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"));
  ClearTranspositionTable();
  gAbortSearch = 1;
  uint64_t visits = VisitsOf(gMainSearchThread);
  EXPECT_EQ(Search(gMainSearchThread, true, line.Now(), 6, true, -123, 456, 1, pv), -123);
  EXPECT_EQ(pv.count, 0);
  EXPECT_EQ(VisitsOf(gMainSearchThread) - visits, 1u);
  TTProbe probe;
  EXPECT_FALSE(LookupInHashTable(line.Now().hashKey, 1, -32000, 32000, 1, probe));
}

TEST_F(MainSearch, PrincipalVariationIsALegalLine) {
  Line line;
  ASSERT_TRUE(SetUpLine(line, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"));
  Run(line.Now(), 4, -32000, 32000, 0, true);
  ASSERT_GT(pv.count, 0);
  ASSERT_LE(pv.count, 64);
  Line replay;
  ASSERT_TRUE(SetUpLine(replay, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"));
  for (int i = 0; i < pv.count; ++i) {
    ASSERT_TRUE(MakeChild(replay.Now(), pv.moves[i], replay.history[replay.current + 1])) << "pv move " << i;
    ++replay.current;
  }
}

// Every reply of the node is remembered with an exact score for the side
// that replies, deep enough for any search: each costs one visit.
void RememberEveryReply(const GameBoard& node, int replyScore, int ply) {
  Move moves[kMaxMoves];
  int count = LegalMoves(node, moves);
  for (int i = 0; i < count; ++i) {
    GameBoard reply = ChildAfter(node, moves[i]);
    SaveInHashTable(reply.hashKey, kNoMove, replyScore, 60, ply + 1, BoundExact);
  }
}

constexpr const char* kMiddlegame =
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

// A non-PV node of depth 3 at ply 2 with the null move off: only the move loop runs.
class MoveLoop : public ::testing::Test {
 protected:
  static constexpr int kPly = 2;
  void SetUp() override {
    ResetSearchState();
    sTTClock = 1;
  }
  void TearDown() override { ResetSearchState(); }

  int SearchNode(const GameBoard& node, int alpha, int beta, int depth = 3) {
    PrincipalVariation pv{};
    return Search(gMainSearchThread, false, node, depth, false, alpha, beta, kPly, pv);
  }

  // The middlegame with `hashMove` (nullptr: none) remembered for it and every
  // reply remembered as refuting the zero window: the first move searched
  // ends the node, and the node stores it.
  std::string FirstMoveSearched(const char* hashMove) {
    Line line;
    EXPECT_TRUE(SetUpLine(line, kMiddlegame));
    ClearTranspositionTable();
    RememberEveryReply(line.Now(), -500, kPly);
    if (hashMove != nullptr) SaveInHashTable(line.Now().hashKey, MoveByName(hashMove), 0, 0, kPly, BoundNone);
    const uint64_t visits = VisitsOf(gMainSearchThread);
    EXPECT_EQ(SearchNode(line.Now(), 0, 1), 500);
    EXPECT_EQ(VisitsOf(gMainSearchThread) - visits, 2u) << "the node and one reply";
    const std::optional<TTSlot> entry = StoredEntry(line.Now().hashKey);
    return entry ? NameOfMove(entry->move) : "no entry";
  }
};

TEST_F(MoveLoop, TheHashMoveIsTriedFirst) {
  // Without the hash move a capture would come first.
  for (const char* hashMove : {"a3a4", "h2h3", "c4f7", "g5f6"}) {
    EXPECT_EQ(FirstMoveSearched(hashMove), hashMove);
  }
}

TEST_F(MoveLoop, AHashMoveThatDoesNotFitThePositionIsNeverPlayed) {
  // The table may hold a move of another position under this one's key (a
  // helper's torn write is caught by the key check, a true collision is not).
  // Such a move is left out: the node searches as if it had no hash move.
  const std::string first = FirstMoveSearched(nullptr);
  // A knight's jump it cannot make, a pawn's double step from its third rank,
  // a rook onto its own rook, the opponent's king: MakeMove would take them all.
  for (const char* stray : {"c3c5", "a3a5", "a1f1", "g8h8"}) EXPECT_EQ(FirstMoveSearched(stray), first) << stray;
}

TEST_F(MoveLoop, StoresFailHighAsLowerBoundFailLowAsUpperBoundAndAnInsideScoreAsExact) {
  struct BoundCase {
    const char* name;
    int alpha, beta;
    int replyScore;        // every reply but the one named below
    const char* bestMove;  // nullptr: none differs
    int bestReplyScore;
    const char* hashMove;  // remembered for the node beforehand, or nullptr
    int score;
    int bound;
    const char* storedMove;  // "none": NoSquare
  };
  const BoundCase cases[] = {
      {"fail high", 0, 1, -500, nullptr, 0, "a3a4", 500, BoundLower, "a3a4"},
      {"fail low with a hash move", 0, 1, 500, nullptr, 0, "a3a4", 0, BoundUpper, "a3a4"},
      {"fail low without one", 0, 1, 500, nullptr, 0, nullptr, 0, BoundUpper, "none"},
      {"inside the window", -1000, 1000, 0, "h2h4", -300, "a3a4", 300, BoundExact, "h2h4"},
  };
  for (const BoundCase& c : cases) {
    Line line;
    ASSERT_TRUE(SetUpLine(line, kMiddlegame));
    ClearTranspositionTable();
    RememberEveryReply(line.Now(), c.replyScore, kPly);
    if (c.bestMove != nullptr) {
      SaveInHashTable(ChildAfter(line.Now(), c.bestMove).hashKey, kNoMove, c.bestReplyScore, 60, kPly + 1,
                      BoundExact);
    }
    if (c.hashMove != nullptr)
      SaveInHashTable(line.Now().hashKey, MoveByName(c.hashMove), 0, 0, kPly, BoundNone);
    EXPECT_EQ(SearchNode(line.Now(), c.alpha, c.beta), c.score) << c.name;
    const std::optional<TTSlot> entry = StoredEntry(line.Now().hashKey);
    ASSERT_TRUE(entry) << c.name;
    EXPECT_EQ(entry->bound, c.bound) << c.name;
    EXPECT_EQ(entry->score, c.score) << c.name;
    EXPECT_EQ(entry->depth, 3) << c.name;
    EXPECT_EQ(NameOfMove(entry->move), c.storedMove) << c.name;
  }
}

TEST_F(MoveLoop, KillersRememberOnlyQuietCutoffsOutsideCheck) {
  struct KillerCase {
    const char* fen;
    const char* played;  // played from the FEN first, for an en-passant square
    const char* cutoff;  // the hash move, which ends the node
    bool remembered;
  };
  const KillerCase cases[] = {
      {kMiddlegame, "", "a3a4", true},
      {kMiddlegame, "", "g5f6", false},                               // a capture
      {kMiddlegame, "", "h2h3", false},                               // already the first killer
      {"4k3/1P6/8/8/8/8/8/4K2R w K - 0 1", "", "b7b8q", false},       // a promotion onto an empty square
      {"4k3/1P6/8/8/8/8/8/4K2R w K - 0 1", "", "e1g1", true},         // castling is quiet
      {"4k3/3pp3/8/4P3/8/8/8/R3K3 b - - 0 1", "d7d5", "e5d6", true},  // en passant takes on an empty square
      {"4k3/8/8/8/4p3/5K2/1R3PPP/8 w - - 0 1", "", "f3g3", false},    // in check
  };
  const Move first = MoveByName("h2h3");
  const Move second = MoveByName("g2g4");
  for (const KillerCase& c : cases) {
    Line line;
    ASSERT_TRUE(SetUpLine(line, c.fen));
    ASSERT_TRUE(PlayOnLine(line, c.played));
    ClearTranspositionTable();
    RememberEveryReply(line.Now(), -500, kPly);
    SaveInHashTable(line.Now().hashKey, MoveByName(c.cutoff), 0, 0, kPly, BoundNone);
    gMainSearchThread.killers.first[kPly] = first;
    gMainSearchThread.killers.second[kPly] = second;
    EXPECT_EQ(SearchNode(line.Now(), 0, 1), 500) << c.cutoff;
    const Move expected0 = c.remembered ? MoveByName(c.cutoff) : first;
    const Move expected1 = c.remembered ? first : second;
    EXPECT_EQ(NameOfMove(gMainSearchThread.killers.first[kPly]), NameOfMove(expected0)) << c.fen << " " << c.cutoff;
    EXPECT_EQ(NameOfMove(gMainSearchThread.killers.second[kPly]), NameOfMove(expected1)) << c.fen << " " << c.cutoff;
  }
}

TEST_F(MoveLoop, CheckExtendsTheNodeByOnePly) {
  // The black pawn checks the king; the same men without the check for comparison.
  struct CheckCase {
    const char* fen;
    int stored;  // depth of the node's own entry after a depth-2 search
  };
  const CheckCase cases[] = {
      {"5k2/6p1/8/8/4p3/5K2/1R3PPP/8 w - - 0 1", 3},
      {"5k2/6p1/8/8/3p4/5K2/1R3PPP/8 w - - 0 1", 2},
  };
  for (const CheckCase& c : cases) {
    Line line;
    ASSERT_TRUE(SetUpLine(line, c.fen));
    ClearTranspositionTable();
    PrincipalVariation pv{};
    Search(gMainSearchThread, true, line.Now(), 2, true, -32000, 32000, kPly, pv);
    const std::optional<TTSlot> entry = StoredEntry(line.Now().hashKey);
    ASSERT_TRUE(entry) << c.fen;
    EXPECT_EQ(entry->depth, c.stored) << c.fen;
    ASSERT_GT(pv.count, 0);
    const std::optional<TTSlot> reply = StoredEntry(ChildAfter(line.Now(), pv.moves[0]).hashKey);
    ASSERT_TRUE(reply) << c.fen;
    EXPECT_EQ(reply->depth, c.stored - 1) << c.fen << ": the replies get the extended depth less one";
  }
  // The table is asked with the depth before the extension: an entry of depth 2
  // ends a depth-2 node in check.
  Line line;
  ASSERT_TRUE(SetUpLine(line, cases[0].fen));
  ClearTranspositionTable();
  SaveInHashTable(line.Now().hashKey, kNoMove, 1234, 2, kPly, BoundExact);
  uint64_t visits = VisitsOf(gMainSearchThread);
  EXPECT_EQ(SearchNode(line.Now(), -32000, 32000, 2), 1234);
  EXPECT_EQ(VisitsOf(gMainSearchThread) - visits, 1u);
}

TEST_F(MoveLoop, AnAbortedNodeStoresNothing) {
  // Esc arrives deep inside the search, after the node has scored some of its
  // moves: the node returns without writing its result.
  Line line;
  ASSERT_TRUE(SetUpLine(line, kMiddlegame));
  PrincipalVariation pv{};
  uint64_t nodes = gMainSearchThread.nodes;
  Search(gMainSearchThread, true, line.Now(), 5, true, -32000, 32000, 1, pv);
  const uint64_t interior = gMainSearchThread.nodes - nodes;
  ASSERT_GT(interior, 2000u);
  ASSERT_TRUE(StoredEntry(line.Now().hashKey)) << "the whole search stores its result";
  ClearTranspositionTable();
  sTTClock = 1;
  SetSearchKeyPollHook([] { return kEscapeKey; });
  ScheduleKeyPoll(static_cast<int>(interior / 2));
  nodes = gMainSearchThread.nodes;
  Search(gMainSearchThread, true, line.Now(), 5, true, -32000, 32000, 1, pv);
  EXPECT_EQ(gAbortSearch.load(), 1);
  EXPECT_LT(gMainSearchThread.nodes - nodes, interior / 2 + 20) << "the tree unwinds at once";
  EXPECT_FALSE(StoredEntry(line.Now().hashKey));
}

TEST_F(MoveLoop, MateDistanceBoundsTheWindow) {
  // At ply 20 no score can be better than 9979 (a mate found on the next ply)
  // or worse than -9980 (mated here).
  struct MateWindowCase {
    int alpha, beta;
    int rememberedBound;  // 0: nothing remembered for the node
    int rememberedScore;
    int score;
    bool oneVisit;
  };
  const MateWindowCase cases[] = {
      {9979, 9990, 0, 0, 9979, true},       // beta becomes 9979: the window is empty
      {9978, 9990, 0, 0, 9978, false},      // still open
      {-32000, -9980, 0, 0, -9980, true},   // alpha becomes -9980: empty again
      {-32000, -9979, 0, 0, -9980, false},  // open
      // A lower bound of 9979 meets the narrowed beta; an upper bound of -9980 the raised alpha.
      {0, 9990, BoundLower, 9979, 9979, true},
      {0, 9980, BoundLower, 9979, 9979, true},
      {-32000, 0, BoundUpper, -9980, -9980, true},
  };
  Line line;
  ASSERT_TRUE(SetUpLine(line, kQueenUp));
  for (const MateWindowCase& c : cases) {
    ClearTranspositionTable();
    sTTClock = 1;
    if (c.rememberedBound != 0) {
      SaveInHashTable(line.Now().hashKey, kNoMove, c.rememberedScore, 60, 20, c.rememberedBound);
    }
    PrincipalVariation pv{};
    uint64_t visits = VisitsOf(gMainSearchThread);
    int score = Search(gMainSearchThread, false, line.Now(), 3, true, c.alpha, c.beta, 20, pv);
    if (c.oneVisit) {
      EXPECT_EQ(score, c.score) << c.alpha << " " << c.beta;
      EXPECT_EQ(VisitsOf(gMainSearchThread) - visits, 1u) << c.alpha << " " << c.beta;
    } else {
      EXPECT_GT(VisitsOf(gMainSearchThread) - visits, 1u) << c.alpha << " " << c.beta;
    }
  }
}

}  // namespace

namespace {

TEST(PrincipalVariationLine, ChildLineIsCutToSixtyFourMoves) {
  struct LengthCase {
    int childCount;
    int count;
  };
  const LengthCase cases[] = {{0, 1}, {5, 6}, {63, 64}, {64, 64}, {1000, 64}};
  for (const LengthCase& c : cases) {
    PrincipalVariation child{};
    child.count = c.childCount;
    for (int i = 0; i < 64; ++i) child.moves[i] = Move{static_cast<uint8_t>(i), 0, 0, 0};
    PrincipalVariation pv{};
    SetPVFromChild(pv, MoveByName("e2e4"), child);
    EXPECT_EQ(pv.count, c.count) << c.childCount;
    EXPECT_EQ(NameOfMove(pv.moves[0]), "e2e4");
    if (c.count > 1) {
      EXPECT_EQ(pv.moves[c.count - 1].from, c.count - 2);
    }
  }
}

TEST(SearchKeyPoll, ScheduledPollComesAfterExactlyTheGivenNodes) {
  for (int nodes : {1, 100, 4096, 65536}) {
    ScheduleKeyPoll(nodes);
    uint64_t before = gMainSearchThread.nodes;
    EXPECT_EQ((before + nodes) % 65536, 0u) << nodes;
    for (uint64_t n = before + 1; n < before + nodes; ++n) EXPECT_NE(n % 65536, 0u);
  }
}

}  // namespace

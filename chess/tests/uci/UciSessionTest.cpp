// Protocol sessions through the real executable, as a GUI holds them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EngineProcess.h"

namespace {

#ifdef QUENLARK_SANITIZED
constexpr int kAnswerMs = 60000;  // a sanitized search is many times slower
#else
constexpr int kAnswerMs = 15000;
#endif
// Short enough to stay inside a search, long enough for the engine to have started it.
constexpr int kSettleMs = 150;

const char* const kEngine = QUENLARK_UCI_EXECUTABLE;

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

class UciSession : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(StartEngine(engine, kEngine)); }
  void TearDown() override {
    if (engine.pid >= 0) {
      SendToEngine(engine, "quit\n");
      EXPECT_EQ(WaitForEngineExit(engine, kAnswerMs), 0);
    }
  }

  void Send(const std::string& text) { SendToEngine(engine, text); }

  // Every line up to the one starting with `prefix`, which must come.
  std::vector<std::string> Until(const std::string& prefix, int timeoutMs = kAnswerMs) {
    std::vector<std::string> lines;
    EXPECT_TRUE(ReadEngineUntil(engine, prefix, timeoutMs, lines)) << "no line starting with '" << prefix << "'";
    return lines;
  }

  // The engine's answer to an "isready" sent now: the lines before the readyok.
  std::vector<std::string> Sync() {
    Send("isready\n");
    std::vector<std::string> lines = Until("readyok");
    if (!lines.empty()) lines.pop_back();
    return lines;
  }

  // The three lines of "d".
  struct Report {
    std::string fen;
    std::vector<std::string> legal;
    std::string check;
  };
  Report Describe() {
    Send("d\n");
    std::vector<std::string> lines = Until("check ");
    Report report;
    for (const std::string& line : lines) {
      if (line.rfind("fen ", 0) == 0) report.fen = line.substr(4);
      if (line == "legal" || line.rfind("legal ", 0) == 0) {
        std::vector<std::string> words = Words(line);
        report.legal.assign(words.begin() + 1, words.end());
      }
      if (line.rfind("check ", 0) == 0) report.check = line.substr(6);
    }
    return report;
  }

  // Searches with `go` and returns every line through the bestmove.
  // Searches with `go` and returns every line through the bestmove; nothing
  // but info lines may come before it.
  std::vector<std::string> Go(const std::string& go) {
    Send(go + "\n");
    std::vector<std::string> lines = Until("bestmove ");
    for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].rfind("info ", 0), 0u) << lines[i];
    return lines;
  }

  EngineProcess engine;
};

std::string BestMove(const std::vector<std::string>& lines) {
  if (lines.empty()) return "";
  std::vector<std::string> words = Words(lines.back());
  return words.size() == 2 && words[0] == "bestmove" ? words[1] : "";
}

bool Contains(const std::vector<std::string>& moves, const std::string& move) {
  for (const std::string& m : moves) {
    if (m == move) return true;
  }
  return false;
}

bool IsCount(const std::string& word) {
  return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

bool IsLAN(const std::string& word) {
  if (word.size() != 4 && word.size() != 5) return false;
  for (int i = 0; i < 4; i += 2) {
    if (word[i] < 'a' || word[i] > 'h' || word[i + 1] < '1' || word[i + 1] > '8') return false;
  }
  return word.size() == 4 || std::string("nbrq").find(word[4]) != std::string::npos;
}

// One iteration line: "info depth D score cp X|mate N nodes N nps N time MS pv LAN...".
struct Iteration {
  int depth = 0;
  std::string score;  // "cp -12", "mate 2"
  long long nodes = 0;
  std::vector<std::string> pv;
};

bool ParseIteration(const std::string& line, Iteration& it) {
  std::vector<std::string> w = Words(line);
  if (w.size() < 13 || w[0] != "info" || w[1] != "depth" || !IsCount(w[2]) || w[3] != "score") return false;
  if (w[4] != "cp" && w[4] != "mate") return false;
  std::string number = w[5][0] == '-' ? w[5].substr(1) : w[5];
  if (!IsCount(number)) return false;
  if (w[6] != "nodes" || !IsCount(w[7]) || w[8] != "nps" || !IsCount(w[9]) || w[10] != "time" || !IsCount(w[11]))
    return false;
  if (w[12] != "pv" || w.size() < 14) return false;
  for (size_t i = 13; i < w.size(); ++i) {
    if (!IsLAN(w[i])) return false;
  }
  // The exact spacing: one space between words, nothing around.
  std::string rebuilt;
  for (const std::string& word : w) rebuilt += (rebuilt.empty() ? "" : " ") + word;
  if (rebuilt != line) return false;
  it.depth = std::stoi(w[2]);
  it.score = w[4] + " " + w[5];
  it.nodes = std::stoll(w[7]);
  it.pv.assign(w.begin() + 13, w.end());
  return true;
}

// The iteration lines of a search, each checked against the fixed format.
std::vector<Iteration> IterationLines(const std::vector<std::string>& lines) {
  std::vector<Iteration> found;
  for (const std::string& line : lines) {
    if (line.rfind("info depth ", 0) != 0) continue;
    Iteration it;
    EXPECT_TRUE(ParseIteration(line, it)) << "malformed: " << line;
    found.push_back(it);
  }
  return found;
}

TEST_F(UciSession, IdentifiesItselfWithItsOptions) {
  Send("uci\n");
  std::vector<std::string> lines = Until("uciok");
  const std::vector<std::string> expected = {
      "id name Quenlark",
      "id author the Quenlark developers",
      "option name Hash type spin default 32 min 1 max 1024",
      "option name OwnBook type check default true",
      "uciok",
  };
  EXPECT_EQ(lines, expected);
  // Whatever the start-up had to say comes as info strings, never raw.
  for (const std::string& line : Sync()) EXPECT_EQ(line.rfind("info string ", 0), 0u) << line;
  EXPECT_TRUE(Sync().empty());
}

TEST_F(UciSession, SetsPositionsByFenAndByMoves) {
  struct Case {
    const char* command;
    const char* fen;
    const char* check;
  };
  const Case cases[] = {
      // Castling king side for White (the program resets the half-move clock on castling).
      {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1",
       "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 0 4", "0"},
      // Castling queen side for Black from a FEN.
      {"position fen r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 20 moves e8c8", "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 0 21", "0"},
      // A double step next to an enemy pawn leaves the target, the capture en passant removes the pawn.
      {"position startpos moves e2e4 d7d5 e4e5 f7f5", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
       "0"},
      {"position startpos moves e2e4 d7d5 e4e5 f7f5 e5f6", "rnbqkbnr/ppp1p1pp/5P2/3p4/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3",
       "0"},
      // Promotions, one with a capture into an under-promotion.
      {"position fen 8/1P5k/8/8/8/8/8/K7 w - - 0 1 moves b7b8q", "1Q6/7k/8/8/8/8/8/K7 b - - 0 1", "0"},
      {"position fen r6k/1P6/8/8/8/8/8/K7 w - - 0 1 moves b7a8n", "N6k/8/8/8/8/8/8/K7 b - - 0 1", "0"},
      {"position fen 7k/8/8/8/8/8/2p5/K7 b - - 0 1 moves c2c1r", "7k/8/8/8/8/8/8/K1r5 w - - 0 2", "1"},
      // The fool's mate: in check, no legal move.
      {"position startpos moves f2f3 e7e5 g2g4 d8h4", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
       "1"},
  };
  for (const Case& c : cases) {
    Send(std::string(c.command) + "\n");
    Report report = Describe();
    EXPECT_EQ(report.fen, c.fen) << c.command;
    EXPECT_EQ(report.check, c.check) << c.command;
  }
  EXPECT_TRUE(Describe().legal.empty());  // the fool's mate, last
  Send("position startpos\n");
  Report start = Describe();
  EXPECT_EQ(start.legal.size(), 20u);
  EXPECT_TRUE(Contains(start.legal, "g1f3"));
  EXPECT_TRUE(Contains(start.legal, "e2e4"));
  EXPECT_TRUE(Sync().empty());  // no info strings: every command above was sound
}

TEST_F(UciSession, ListsEveryPromotionAndCastlingInLan) {
  Send("position fen r3k2r/1P6/8/8/8/8/8/R3K2R w KQkq - 0 1\n");
  Report report = Describe();
  for (const char* move : {"e1g1", "e1c1", "b7b8q", "b7b8r", "b7b8b", "b7b8n", "b7a8q", "b7a8n"}) {
    EXPECT_TRUE(Contains(report.legal, move)) << move;
  }
  EXPECT_FALSE(Contains(report.legal, "b7b8"));
}

TEST_F(UciSession, RefusesBadPositionsAndKeepsTheOldOne) {
  const std::string kept = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2";
  Send("position startpos moves e2e4 e7e5\n");
  ASSERT_EQ(Describe().fen, kept);
  const char* const bad[] = {
      "position startpos moves e2e4 e7e5 e1e3",            // no such king move
      "position startpos moves e2e4 e7e5 g1f3 e7e5",       // the pawn has gone
      "position startpos moves e7e5",                      // not the side to move
      "position startpos moves e2e4 e7e5 e1g1",            // castling through own men
      "position fen 8/1P5k/8/8/8/8/8/K7 w - - 0 1 moves b7b8",  // promotion without its piece
      "position startpos moves e2e4 E7E5",                 // not LAN
      "position fen 8/8/8 w - - 0 1",                      // bad FEN
      "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
      "position fen",
      "position startpos e2e4",
      "position middlegame",
      "position",
  };
  for (const char* command : bad) {
    Send(std::string(command) + "\n");
    std::vector<std::string> said = Sync();
    ASSERT_EQ(said.size(), 1u) << command;
    EXPECT_EQ(said[0].rfind("info string position", 0), 0u) << said[0];
    EXPECT_NE(said[0].find("position unchanged"), std::string::npos) << said[0];
    EXPECT_EQ(Describe().fen, kept) << command;
  }
}

TEST_F(UciSession, ExplainsUnknownAndMalformedCommands) {
  const char* const bad[] = {"hello", "go depth", "go depth x", "go depth 0", "go wtime 100 sideways",
                             "setoption name Colour value red", "setoption Hash 16", "debug maybe"};
  for (const char* command : bad) {
    Send(std::string(command) + "\n");
    std::vector<std::string> said = Sync();
    ASSERT_EQ(said.size(), 1u) << command;
    EXPECT_EQ(said[0].rfind("info string ", 0), 0u) << said[0];
  }
}

TEST_F(UciSession, GoDepthReportsEveryIterationAndPlaysALegalMove) {
  Send("position startpos moves e2e4 e7e5 g1f3\n");
  Report report = Describe();
  std::vector<std::string> lines = Go("go depth 4");
  std::vector<Iteration> info = IterationLines(lines);
  ASSERT_EQ(info.size(), 3u);
  long long previousNodes = 0;
  for (size_t i = 0; i < info.size(); ++i) {
    EXPECT_EQ(info[i].depth, static_cast<int>(i) + 2);  // iterations start at depth 2
    long long nodes = info[i].nodes;
    EXPECT_GT(nodes, previousNodes);
    previousNodes = nodes;
  }
  std::string best = BestMove(lines);
  EXPECT_TRUE(Contains(report.legal, best)) << best;
  // The last iteration's pv starts with the move played.
  EXPECT_EQ(info.back().pv[0], best);
}

TEST_F(UciSession, GoDepthOneAnswersFromThePreliminaryOrdering) {
  // The queen takes the undefended rook at once.
  Send("position fen 4k3/8/8/3r4/8/8/3Q4/4K3 w - - 0 1\n");
  std::vector<std::string> lines = Go("go depth 1");
  std::vector<Iteration> info = IterationLines(lines);
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0].depth, 1);
  EXPECT_EQ(BestMove(lines), "d2d5");
}

TEST_F(UciSession, KeepsTheConsolesProgressOutOfDeepSearches) {
  // From depth 16 the console prints the best move and a dot per root move; here nothing may.
  Send("setoption name OwnBook value false\nposition fen 8/8/8/4k3/8/8/4P3/4K3 w - - 0 1\n");
  std::vector<std::string> lines = Go("go depth 18");
  std::vector<Iteration> info = IterationLines(lines);
  ASSERT_EQ(info.size(), 17u);
  EXPECT_EQ(info.back().depth, 18);
  EXPECT_EQ(lines.size(), 18u);
}

TEST_F(UciSession, ReportsAMateInTwo) {
  Send("position fen r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1\n");
  std::vector<std::string> lines = Go("go depth 5");
  std::vector<Iteration> info = IterationLines(lines);
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(info.back().score, "mate 2");
  EXPECT_EQ(BestMove(lines), "d5f6");
  // And from the losing side: mated in two after the only sensible reply.
  Send("position fen r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1 moves d5f6\n");
  lines = Go("go depth 5");
  info = IterationLines(lines);
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(info.back().score, "mate -1");
}

TEST_F(UciSession, AnswersBestmove0000WithoutLegalMoves) {
  for (const char* position : {"position startpos moves f2f3 e7e5 g2g4 d8h4",   // mate
                               "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {  // stalemate
    Send(std::string(position) + "\n");
    EXPECT_EQ(BestMove(Go("go depth 3")), "0000") << position;
    EXPECT_EQ(BestMove(Go("go wtime 1000 btime 1000")), "0000") << position;
  }
}

#ifndef QUENLARK_SANITIZED
TEST_F(UciSession, GoMovetimeAnswersWithinTheTime) {
  // Generous: the engine aims 50 ms under the move time; the rest covers a loaded machine.
  constexpr int kMoveTimeMs = 300;
  constexpr int kToleranceMs = 400;
  Send("setoption name OwnBook value false\nposition startpos\n");
  Sync();
  long long start = NowMs();
  std::vector<std::string> lines = Go("go movetime " + std::to_string(kMoveTimeMs));
  long long took = NowMs() - start;
  EXPECT_LT(took, kMoveTimeMs + kToleranceMs);
  EXPECT_GT(took, kMoveTimeMs / 2);  // the time is used, not thrown away
  EXPECT_FALSE(IterationLines(lines).empty());

  start = NowMs();
  lines = Go("go wtime 2000 btime 2000 winc 0 binc 0");
  took = NowMs() - start;
  EXPECT_LT(took, 2000 / 2);  // never more than half of what is left
  EXPECT_FALSE(BestMove(lines).empty());
}
#endif

TEST_F(UciSession, GoInfiniteWaitsForStopAndAnswersIsreadyMeanwhile) {
  Send("position startpos moves d2d4 d7d5\ngo infinite\n");
  std::string line;
  std::vector<std::string> lines;
  // Nothing but info lines until asked.
  long long start = NowMs();
  while (NowMs() - start < kSettleMs && ReadEngineLine(engine, kSettleMs, line)) {
    EXPECT_EQ(line.rfind("info ", 0), 0u) << line;
  }
  Send("isready\n");
  lines = Until("readyok");
  for (const std::string& l : lines) EXPECT_NE(l.rfind("bestmove", 0), 0u);
  Send("stop\n");
  lines = Until("bestmove ");
  Send("position startpos moves d2d4 d7d5\n");
  EXPECT_TRUE(Contains(Describe().legal, BestMove(lines)));
}

TEST_F(UciSession, GoInfiniteWaitsForStopEvenWhenTheSearchEnds) {
  // A mate in one: the deepening stops after two mate scores in a row.
  Send("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1\ngo infinite\n");
  std::vector<std::string> lines;
  EXPECT_FALSE(ReadEngineUntil(engine, "bestmove", 3 * kSettleMs, lines));
  Send("stop\n");
  EXPECT_EQ(BestMove(Until("bestmove ")), "d1d8");
}

TEST_F(UciSession, PonderhitEndsAPonderSearch) {
  Send("position startpos moves e2e4 e7e5\ngo ponder wtime 5000 btime 5000\n");
  std::vector<std::string> lines = Until("info string ponder is not supported");
  usleep(kSettleMs * 1000);
  Send("ponderhit\n");
  lines = Until("bestmove ");
  EXPECT_FALSE(BestMove(lines).empty());
}

TEST_F(UciSession, StopSentWithGoIsSeenAtOnce) {
  Send("position startpos moves e2e4\n");
  Report report = Describe();
  long long start = NowMs();
  Send("go infinite\nstop\n");
  std::vector<std::string> lines = Until("bestmove ", kAnswerMs);
  EXPECT_TRUE(Contains(report.legal, BestMove(lines)));
#ifndef QUENLARK_SANITIZED
  EXPECT_LT(NowMs() - start, 1000);
#endif
  (void)start;
}

TEST_F(UciSession, OtherLinesWaitForTheBestmove) {
  Send("position startpos\ngo infinite\n");
  usleep(kSettleMs * 1000);
  // A position and an isready behind it: both wait, in order, until after the bestmove.
  Send("position startpos moves g1f3\nisready\n");
  std::vector<std::string> lines;
  EXPECT_FALSE(ReadEngineUntil(engine, "readyok", 2 * kSettleMs, lines));
  for (const std::string& l : lines) EXPECT_NE(l.rfind("bestmove", 0), 0u);
  Send("stop\n");
  lines = Until("readyok");
  size_t best = 0;
  while (best < lines.size() && lines[best].rfind("bestmove ", 0) != 0) ++best;
  ASSERT_LT(best, lines.size()) << "readyok before bestmove";
  EXPECT_EQ(Describe().fen, "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1");
}

TEST_F(UciSession, QuitEndsASearch) {
  Send("position startpos\ngo infinite\n");
  usleep(kSettleMs * 1000);
  Send("quit\n");
  EXPECT_EQ(WaitForEngineExit(engine, kAnswerMs), 0);
}

TEST_F(UciSession, EndOfInputEndsASearchAndTheProgram) {
  Send("position startpos\ngo infinite\n");
  usleep(kSettleMs * 1000);
  EXPECT_EQ(WaitForEngineExit(engine, kAnswerMs), 0);  // closes the engine's input first
}

TEST_F(UciSession, GoNodesStopsNearTheBudget) {
  Send("setoption name OwnBook value false\nposition startpos\n");
  std::vector<std::string> lines = Go("go nodes 20000");
  std::vector<Iteration> info = IterationLines(lines);
  ASSERT_FALSE(info.empty());
  // The budget is checked between iterations and every few thousand nodes within one.
  EXPECT_LT(info.back().nodes, 20000 + 40000);
  EXPECT_FALSE(BestMove(lines).empty());
}

TEST_F(UciSession, OwnBookAnswersOpeningsUnderAClock) {
  const std::set<std::string> firstMoves = {"g1f3", "c2c4", "d2d4", "e2e4"};
  Send("position startpos\n");
  std::vector<std::string> lines = Go("go wtime 60000 btime 60000");
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("info string book move ", 0), 0u);
  EXPECT_EQ(firstMoves.count(BestMove(lines)), 1u);
  // Analysis searches, and so does everything once OwnBook is off.
  EXPECT_FALSE(IterationLines(Go("go depth 3")).empty());
  Send("setoption name ownbook value false\n");
  EXPECT_FALSE(IterationLines(Go("go movetime 200")).empty());
}

TEST_F(UciSession, HashOptionTakesPowersOfTwoInRange) {
  Send("setoption name Hash value 64\n");
  EXPECT_TRUE(Sync().empty());
  Send("setoption name Hash value 100\n");
  EXPECT_EQ(Sync(), std::vector<std::string>{"info string Hash rounded down to 64 MiB"});
  for (const char* value : {"0", "2048", "-4", "lots"}) {
    Send(std::string("setoption name Hash value ") + value + "\n");
    std::vector<std::string> said = Sync();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "info string Hash must be a number of MiB from 1 to 1024, not " + std::string(value) +
                           "; the table stays at 64 MiB");
  }
  Send("setoption name Hash value 1\nposition startpos moves e2e4\n");
  EXPECT_FALSE(IterationLines(Go("go depth 4")).empty());
}

#ifndef QUENLARK_SANITIZED
TEST(UciSessionMemory, AFailedHashAllocationKeepsTheOldTable) {
  // 600 MB of address space: the 32 MiB table fits, 1 GiB cannot.
  EngineProcess engine;
  ASSERT_TRUE(StartEngine(engine, kEngine, 600ul << 20));
  SendToEngine(engine, "setoption name Hash value 1024\nisready\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadEngineUntil(engine, "readyok", kAnswerMs, lines));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "info string Hash: no memory for 1024 MiB; the table stays at 32 MiB"),
            lines.end());
  SendToEngine(engine, "position startpos moves e2e4\ngo depth 5\n");
  lines.clear();
  ASSERT_TRUE(ReadEngineUntil(engine, "bestmove ", kAnswerMs, lines));
  EXPECT_GE(lines.size(), 2u);
  SendToEngine(engine, "quit\n");
  EXPECT_EQ(WaitForEngineExit(engine, kAnswerMs), 0);
}
#endif

TEST_F(UciSession, SeesRepetitionsInAGameLongerThanTheConsoleHistory) {
  // 1,200 plies of king moves back and forth (far past the console's 1,001
  // records), a pawn move, and four plies more: Black, a queen down, can
  // only save itself by repeating the position after its own h8g8.
  const std::string fen = "7k/8/8/8/8/8/P7/1Q2K3 w - - 0 1";
  std::string moves;
  for (int i = 0; i < 300; ++i) moves += " e1e2 h8g8 e2e1 g8h8";
  Send("setoption name OwnBook value false\nposition fen " + fen + " moves" + moves + "\n");
  EXPECT_EQ(Describe().fen, "7k/8/8/8/8/8/P7/1Q2K3 w - - 1200 601");
  Send("position fen " + fen + " moves" + moves + " a2a3 h8g8 e1e2 g8h8 e2e1\n");
  const std::string reached = "7k/8/8/8/8/P7/8/1Q2K3 b - - 4 603";
  EXPECT_EQ(Describe().fen, reached);
  std::vector<std::string> lines = Go("go depth 4");
  std::vector<Iteration> info = IterationLines(lines);
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(info.back().score, "cp 0");
  EXPECT_EQ(BestMove(lines), "h8g8");
  // The same position without its game has no such way out.
  Send("position fen " + reached + "\n");
  info = IterationLines(Go("go depth 4"));
  ASSERT_FALSE(info.empty());
  EXPECT_LT(std::stoi(info.back().score.substr(3)), -500);
}

}  // namespace

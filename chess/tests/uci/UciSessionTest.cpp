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

// The move of the bestmove line, the last of `lines`; "" when it is not one.
std::string BestMove(const std::vector<std::string>& lines, std::string* ponder = nullptr) {
  if (lines.empty()) return "";
  std::vector<std::string> words = Words(lines.back());
  if (words.empty() || words[0] != "bestmove") return "";
  if (words.size() == 4 && words[2] == "ponder") {
    if (ponder != nullptr) *ponder = words[3];
    return words[1];
  }
  if (ponder != nullptr) ponder->clear();
  return words.size() == 2 ? words[1] : "";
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

// One search line: "info depth D seldepth S [multipv K] score cp X|mate N
// [lowerbound|upperbound] nodes N [nps N] hashfull H time MS pv LAN...".
struct SearchLine {
  int depth = 0;
  int selDepth = 0;
  int multiPV = 0;    // 0 when the field is absent
  std::string score;  // "cp -12", "mate 2"
  long long value = 0;  // the score in an order that compares: mates beyond every cp
  std::string bound;    // "", "lowerbound" or "upperbound"
  long long nodes = 0;
  long long nps = -1;  // -1 when the field is absent
  int hashfull = 0;
  long long time = 0;
  std::vector<std::string> pv;
};

bool ParseSearchLine(const std::string& line, SearchLine& it) {
  std::vector<std::string> w = Words(line);
  size_t i = 0;
  auto Take = [&](const char* name, std::string& value) {
    if (i + 1 >= w.size() || w[i] != name) return false;
    value = w[i + 1];
    i += 2;
    return true;
  };
  std::string value;
  if (w.empty() || w[i++] != "info") return false;
  if (!Take("depth", value) || !IsCount(value)) return false;
  it.depth = std::stoi(value);
  if (!Take("seldepth", value) || !IsCount(value)) return false;
  it.selDepth = std::stoi(value);
  it.multiPV = 0;
  if (i < w.size() && w[i] == "multipv") {
    if (!Take("multipv", value) || !IsCount(value)) return false;
    it.multiPV = std::stoi(value);
  }
  if (i + 2 >= w.size() || w[i] != "score" || (w[i + 1] != "cp" && w[i + 1] != "mate")) return false;
  std::string number = w[i + 2][0] == '-' ? w[i + 2].substr(1) : w[i + 2];
  if (!IsCount(number)) return false;
  it.score = w[i + 1] + " " + w[i + 2];
  long long n = std::stoll(w[i + 2]);
  it.value = w[i + 1] == "cp" ? n : (n > 0 ? 100000 - n : -100000 - n);
  i += 3;
  it.bound.clear();
  if (i < w.size() && (w[i] == "lowerbound" || w[i] == "upperbound")) it.bound = w[i++];
  if (!Take("nodes", value) || !IsCount(value)) return false;
  it.nodes = std::stoll(value);
  it.nps = -1;
  if (i < w.size() && w[i] == "nps") {
    if (!Take("nps", value) || !IsCount(value)) return false;
    it.nps = std::stoll(value);
  }
  if (!Take("hashfull", value) || !IsCount(value)) return false;
  it.hashfull = std::stoi(value);
  if (!Take("time", value) || !IsCount(value)) return false;
  it.time = std::stoll(value);
  if (i >= w.size() || w[i++] != "pv" || i >= w.size()) return false;
  it.pv.assign(w.begin() + static_cast<std::ptrdiff_t>(i), w.end());
  for (const std::string& move : it.pv) {
    if (!IsLAN(move)) return false;
  }
  // The exact spacing: one space between words, nothing around.
  std::string rebuilt;
  for (const std::string& word : w) rebuilt += (rebuilt.empty() ? "" : " ") + word;
  return rebuilt == line;
}

// "info depth D currmove LAN currmovenumber N".
struct CurrentMove {
  int depth = 0;
  std::string move;
  int number = 0;
};

bool ParseCurrentMove(const std::string& line, CurrentMove& current) {
  std::vector<std::string> w = Words(line);
  if (w.size() != 7 || w[0] != "info" || w[1] != "depth" || !IsCount(w[2]) || w[3] != "currmove" ||
      !IsLAN(w[4]) || w[5] != "currmovenumber" || !IsCount(w[6])) {
    return false;
  }
  current.depth = std::stoi(w[2]);
  current.move = w[4];
  current.number = std::stoi(w[6]);
  return line == "info depth " + w[2] + " currmove " + w[4] + " currmovenumber " + w[6];
}

// The search lines of a search, each checked against the grammar and its
// own figures: nps exactly when the time is 1 ms or more, hashfull in
// permille, an exact line's seldepth at least as deep as its pv.
std::vector<SearchLine> SearchLines(const std::vector<std::string>& lines,
                                    std::vector<CurrentMove>* moves = nullptr) {
  std::vector<SearchLine> found;
  for (const std::string& line : lines) {
    if (line.rfind("info depth ", 0) != 0) continue;
    if (line == "info depth 0 score mate 0" || line == "info depth 0 score cp 0") continue;
    CurrentMove current;
    if (ParseCurrentMove(line, current)) {
      if (moves != nullptr) moves->push_back(current);
      continue;
    }
    SearchLine it;
    EXPECT_TRUE(ParseSearchLine(line, it)) << "malformed: " << line;
    if (it.time == 0) {
      EXPECT_EQ(it.nps, -1) << line;
    } else {
      EXPECT_EQ(it.nps, it.nodes * 1000 / it.time) << line;
    }
    EXPECT_LE(it.hashfull, 1000) << line;
    if (it.bound.empty()) {
      EXPECT_GE(it.selDepth, static_cast<int>(it.pv.size())) << line;
    }
    found.push_back(it);
  }
  return found;
}

// The exact lines only: one per iteration (per line with MultiPV).
std::vector<SearchLine> IterationLines(const std::vector<std::string>& lines) {
  std::vector<SearchLine> exact;
  for (const SearchLine& it : SearchLines(lines)) {
    if (it.bound.empty()) exact.push_back(it);
  }
  return exact;
}

TEST_F(UciSession, IdentifiesItselfWithItsOptions) {
  Send("uci\n");
  std::vector<std::string> lines = Until("uciok");
  const std::vector<std::string> expected = {
      "id name Quenlark",
      "id author the Quenlark developers",
      "option name Hash type spin default 32 min 1 max 33554432",
      "option name Clear Hash type button",
      "option name Ponder type check default false",
      "option name OwnBook type check default true",
      "option name MultiPV type spin default 1 min 1 max 32",
      "option name Move Overhead type spin default 80 min 0 max 5000",
      "option name Threads type spin default 1 min 1 max 128",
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
  const char* const bad[] = {"hello",
                             "go depth",
                             "go depth x",
                             "go depth 0",
                             "go wtime 100 sideways",
                             "go mate 0",
                             "go searchmoves e2e4 quickly",
                             "go ponder movetime",
                             "setoption name Colour value red",
                             "setoption Hash 16",
                             "setoption name MultiPV value 0",
                             "setoption name MultiPV value 33",
                             "setoption name Move Overhead value 9999",
                             "setoption name Ponder value yes",
                             "setoption name OwnBook",
                             "debug maybe"};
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
  std::vector<SearchLine> info = IterationLines(lines);
  ASSERT_EQ(info.size(), 4u);
  long long previousNodes = 0;
  for (size_t i = 0; i < info.size(); ++i) {
    EXPECT_EQ(info[i].depth, static_cast<int>(i) + 1);  // the preliminary ordering is depth 1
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
  std::vector<SearchLine> info = IterationLines(lines);
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0].depth, 1);
  EXPECT_EQ(BestMove(lines), "d2d5");
}

TEST_F(UciSession, KeepsTheConsolesProgressOutOfDeepSearches) {
  // From depth 16 the console prints the best move and a dot per root move; here nothing may.
  Send("setoption name OwnBook value false\nposition fen 8/8/8/4k3/8/8/4P3/4K3 w - - 0 1\n");
  std::vector<std::string> lines = Go("go depth 18");
  std::vector<SearchLine> info = IterationLines(lines);
  ASSERT_EQ(info.size(), 18u);
  EXPECT_EQ(info.back().depth, 18);
  EXPECT_EQ(lines.size(), 19u);
}

TEST_F(UciSession, ReportsAMateInTwo) {
  Send("position fen r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1\n");
  std::vector<std::string> lines = Go("go depth 5");
  std::vector<SearchLine> info = IterationLines(lines);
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
  // Generous: the engine aims 80 ms under the move time; the rest covers a loaded machine.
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
  EXPECT_LT(took, 2000 / 4 + kToleranceMs);  // never more than a quarter of what is left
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
  // On several threads the budget is for all of them together; the last line
  // reports the nodes of the whole search: within 5 % on one thread, 10 % on more.
  const char* const positions[] = {"position startpos",
                                   "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"};
  for (const char* threads : {"1", "4", "8"}) {
    const uint64_t percent = std::string(threads) == "1" ? 5 : 10;
    Send(std::string("setoption name OwnBook value false\nsetoption name Threads value ") + threads + "\n");
    for (uint64_t budget : {1000, 5000, 20000}) {
      for (const char* position : positions) {
        Send(std::string(position) + "\n");
        std::vector<std::string> lines = Go("go nodes " + std::to_string(budget));
        std::vector<SearchLine> info = SearchLines(lines);
        ASSERT_FALSE(info.empty()) << threads;
        const std::string what = std::string(threads) + " threads, " + std::to_string(budget) + " nodes, " + position;
        for (size_t i = 1; i < info.size(); ++i) EXPECT_GE(info[i].depth, info[i - 1].depth) << what;
        EXPECT_GE(info.back().nodes, budget) << what;
        EXPECT_LE(info.back().nodes, budget + budget * percent / 100) << what;
        EXPECT_FALSE(BestMove(lines).empty()) << what;
      }
    }
  }
  Send("setoption name Threads value 1\n");
}

TEST_F(UciSession, StopEndsASearchOnEightThreads) {
  Send("setoption name OwnBook value false\nsetoption name Threads value 8\nposition startpos\ngo infinite\n");
  usleep(kSettleMs * 1000);
  Send("stop\n");
  EXPECT_FALSE(BestMove(Until("bestmove ")).empty());
  EXPECT_TRUE(Sync().empty());
  // Fewer threads again, and a search on them: the pool was idle.
  Send("setoption name Threads value 2\nposition startpos moves e2e4\n");
  EXPECT_FALSE(BestMove(Go("go depth 6")).empty());
}

TEST_F(UciSession, OwnBookAnswersOpeningsUnderAClock) {
  const std::set<std::string> firstMoves = {"g1f3", "c2c4", "d2d4", "e2e4"};
  Send("position startpos\n");
  std::vector<std::string> lines = Go("go wtime 60000 btime 60000");
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("info string book move ", 0), 0u);
  EXPECT_EQ(firstMoves.count(BestMove(lines)), 1u);
  EXPECT_EQ(Words(lines.back()).size(), 2u);  // a book move has no reply to ponder on
  // Analysis searches, and so does everything once OwnBook is off.
  EXPECT_FALSE(IterationLines(Go("go depth 3")).empty());
  Send("setoption name ownbook value false\n");
  EXPECT_FALSE(IterationLines(Go("go movetime 200")).empty());
}

TEST_F(UciSession, HashOptionTakesAnySizeInRange) {
  Send("setoption name Hash value 64\n");
  EXPECT_TRUE(Sync().empty());
  Send("setoption name Hash value 100\n");
  EXPECT_TRUE(Sync().empty());
  for (const char* value : {"0", "33554433", "-4", "lots"}) {
    Send(std::string("setoption name Hash value ") + value + "\n");
    std::vector<std::string> said = Sync();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "info string Hash must be a number of MiB from 1 to 33554432, not " + std::string(value) +
                           "; the table stays at 100 MiB");
  }
  // The most the option takes is more than this machine holds: the table stays.
  Send("setoption name Hash value 33554432\n");
  EXPECT_EQ(Sync(), std::vector<std::string>{"info string Hash: no memory for 33554432 MiB; the table stays at 100 MiB"});
  // A table of no power of two searches as well.
  Send("setoption name Hash value 3\nposition startpos moves e2e4\n");
  EXPECT_TRUE(Sync().empty());
  EXPECT_FALSE(IterationLines(Go("go depth 6")).empty());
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
  std::vector<SearchLine> info = IterationLines(lines);
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(info.back().score, "cp 0");
  EXPECT_EQ(BestMove(lines), "h8g8");
  // The same position without its game has no such way out.
  Send("position fen " + reached + "\n");
  info = IterationLines(Go("go depth 4"));
  ASSERT_FALSE(info.empty());
  EXPECT_LT(std::stoi(info.back().score.substr(3)), -500);
}

// An opening where the root window fails both ways on the way to depth 9.
constexpr const char* kWindowFEN = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
// White mates in two: 1. Nf6+ gxf6 2. Bxf7#.
constexpr const char* kMateInTwoFEN = "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1";

TEST_F(UciSession, SearchLinesCarryEveryFieldAndTheWindowsBounds) {
  Send(std::string("setoption name OwnBook value false\nposition fen ") + kWindowFEN + "\n");
  std::vector<std::string> lines = Go("go depth 9");
  std::vector<SearchLine> all = SearchLines(lines);
  ASSERT_FALSE(all.empty());
  bool lower = false, upper = false, sawNps = false;
  int depth = 0;
  long long nodes = 0, time = 0;
  for (const SearchLine& it : all) {
    EXPECT_EQ(it.multiPV, 0);  // one line: no multipv field
    lower = lower || it.bound == "lowerbound";
    upper = upper || it.bound == "upperbound";
    sawNps = sawNps || it.nps >= 0;
    // Depth by depth from the preliminary ordering on, figures that only grow.
    if (it.bound.empty()) {
      EXPECT_EQ(it.depth, ++depth) << it.score;
    }
    EXPECT_GE(it.nodes, nodes);
    EXPECT_GE(it.time, time);
    nodes = it.nodes;
    time = it.time;
  }
  EXPECT_EQ(depth, 9);
  // The selective depth counts the captures searched beyond the nominal depth: at depth 1 the
  // replies to the root moves are at ply 2, the exchanges on e5 and d4 go further.
  ASSERT_EQ(all[0].depth, 1);
  EXPECT_GT(all[0].selDepth, 3);
  EXPECT_TRUE(lower);
  EXPECT_TRUE(upper);
  EXPECT_TRUE(sawNps);
  // A bound is the window's edge for the iteration it belongs to, and that iteration still ends exact.
  for (size_t i = 0; i + 1 < all.size(); ++i) {
    if (!all[i].bound.empty()) {
      EXPECT_GE(all.back().depth, all[i].depth);
    }
  }
  EXPECT_EQ(all.back().pv[0], BestMove(lines));
}

TEST_F(UciSession, ReportsTheRootMoveAfterTheFirstSecond) {
  Send("setoption name OwnBook value false\nposition startpos\n");
  Report report = Describe();
  Send("go infinite\n");
  // Every line up to the first currmove, then the stop.
  std::vector<std::string> seen;
  std::vector<CurrentMove> moves;
  std::string line;
  while (moves.empty() && ReadEngineLine(engine, kAnswerMs, line)) {
    seen.push_back(line);
    CurrentMove current;
    if (ParseCurrentMove(line, current)) moves.push_back(current);
  }
  Send("stop\n");
  std::vector<std::string> tail = Until("bestmove ");
  seen.insert(seen.end(), tail.begin(), tail.end());
  ASSERT_FALSE(moves.empty());
  std::vector<CurrentMove> all;
  std::vector<SearchLine> search = SearchLines(seen, &all);
  // Everything after the first currmove line is at least a second into the search.
  size_t first = 0;
  while (first < seen.size() && seen[first].find(" currmove ") == std::string::npos) ++first;
  for (size_t i = first; i < seen.size(); ++i) {
    SearchLine it;
    if (ParseSearchLine(seen[i], it)) {
      EXPECT_GE(it.time, 1000) << seen[i];
    }
  }
  for (const CurrentMove& current : all) {
    EXPECT_TRUE(Contains(report.legal, current.move)) << current.move;
    EXPECT_GE(current.number, 1);
    EXPECT_LE(current.number, 20);
  }
  EXPECT_TRUE(Contains(report.legal, BestMove(tail)));
}

TEST_F(UciSession, BestmoveNamesTheReplyToPonderOn) {
  Send("setoption name OwnBook value false\nposition startpos moves d2d4 d7d5\n");
  std::vector<std::string> lines = Go("go depth 6");
  std::vector<SearchLine> info = IterationLines(lines);
  ASSERT_FALSE(info.empty());
  std::string ponder;
  const std::string best = BestMove(lines, &ponder);
  ASSERT_GE(info.back().pv.size(), 2u);
  EXPECT_EQ(best, info.back().pv[0]);
  EXPECT_EQ(ponder, info.back().pv[1]);
  Send("position startpos moves d2d4 d7d5 " + best + "\n");
  EXPECT_TRUE(Contains(Describe().legal, ponder));
}

TEST_F(UciSession, PonderhitTurnsThePonderSearchIntoTheMovesSearch) {
  Send("setoption name OwnBook value false\ndebug on\nposition startpos moves e2e4 e7e5 g1f3 b8c6\n");
  Send("go ponder wtime 3000 btime 3000 winc 0 binc 0\n");
  // Pondering runs on without limit: no bestmove however deep it goes.
  std::vector<std::string> lines = Until("info depth 6 ");
  for (const std::string& line : lines) EXPECT_NE(line.rfind("bestmove", 0), 0u) << line;
  Send("ponderhit\n");
  lines = Until("bestmove ");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "info string ponderhit: the plan's limits run from the go ponder"),
            1);
  Send("position startpos moves e2e4 e7e5 g1f3 b8c6\n");
  EXPECT_TRUE(Contains(Describe().legal, BestMove(lines)));
  EXPECT_TRUE(Sync().empty());
}

TEST_F(UciSession, StopDuringPonderAnswersAtOnce) {
  Send("setoption name OwnBook value false\nposition startpos moves c2c4\n");
  Report report = Describe();
  // A clock of an hour: nothing but the stop can end this.
  Send("go ponder wtime 3600000 btime 3600000\n");
  Until("info depth 4 ");
  Send("stop\n");
  EXPECT_TRUE(Contains(report.legal, BestMove(Until("bestmove "))));
}

TEST_F(UciSession, APonderSearchThatEndedWaitsForItsPonderhit) {
  Send("setoption name OwnBook value false\nposition startpos moves e2e4\n");
  Send("go ponder depth 4 wtime 60000 btime 60000\n");
  std::vector<std::string> lines;
  EXPECT_FALSE(ReadEngineUntil(engine, "bestmove", 3 * kSettleMs, lines));
  ASSERT_FALSE(IterationLines(lines).empty());
  EXPECT_EQ(IterationLines(lines).back().depth, 4);
  Send("ponderhit\n");
  EXPECT_FALSE(BestMove(Until("bestmove ")).empty());
}

TEST_F(UciSession, MultiPVSendsEveryLineAtAStopBestFirst) {
  // Node budgets that end the search inside an iteration, after its first line
  // or before it: the last lines sent are all three, multipv 1 to 3 at the
  // depth reached, the finished ones first and best first, then those the
  // stop left at the depth before, as upper bounds; multipv 1 is the bestmove.
  // The depth never goes down from one line to the next.
  Send(std::string("setoption name OwnBook value false\nsetoption name MultiPV value 3\nposition fen ") +
       kWindowFEN + "\n");
  const Report report = Describe();
  int cutBetweenTheLines = 0;
  for (int budget = 3000; budget <= 60000; budget += 3000) {
    const std::vector<std::string> lines = Go("go nodes " + std::to_string(budget));
    std::vector<CurrentMove> moves;
    const std::vector<SearchLine> info = SearchLines(lines, &moves);
    ASSERT_GE(info.size(), 3u) << budget;
    for (size_t i = 1; i < info.size(); ++i) EXPECT_GE(info[i].depth, info[i - 1].depth) << budget;
    const SearchLine* last[3] = {&info[info.size() - 3], &info[info.size() - 2], &info[info.size() - 1]};
    std::set<std::string> firsts;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(last[k]->multiPV, k + 1) << budget;
      EXPECT_EQ(last[k]->depth, last[0]->depth) << budget;
      EXPECT_TRUE(last[k]->bound == "" || last[k]->bound == "upperbound") << budget;
      EXPECT_TRUE(Contains(report.legal, last[k]->pv[0])) << budget;
      firsts.insert(last[k]->pv[0]);
      if (k > 0) {
        // Finished lines before unfinished ones, each kind best first.
        EXPECT_FALSE(last[k]->bound.empty() && !last[k - 1]->bound.empty()) << budget;
        if (last[k]->bound == last[k - 1]->bound) {
          EXPECT_LE(last[k]->value, last[k - 1]->value) << budget;
        }
      }
    }
    EXPECT_EQ(last[0]->bound, "") << budget;
    EXPECT_EQ(firsts.size(), 3u) << budget;
    EXPECT_EQ(BestMove(lines), last[0]->pv[0]) << budget;
    if (!last[2]->bound.empty()) ++cutBetweenTheLines;
  }
  // The budgets above cut some iteration between its lines.
  EXPECT_GT(cutBetweenTheLines, 0);
}

TEST_F(UciSession, MultiPVGivesTheBestLinesInOrder) {
  // Here the second line comes out above the first at depth 4, and the lines are put in order.
  Send(std::string("setoption name OwnBook value false\nsetoption name MultiPV value 3\nposition fen ") +
       kWindowFEN + "\n");
  Report report = Describe();
  std::vector<std::string> lines = Go("go depth 6");
  std::vector<SearchLine> info = IterationLines(lines);
  ASSERT_EQ(info.size(), 6u * 3);
  for (int depth = 1; depth <= 6; ++depth) {
    std::set<std::string> firsts;
    for (int k = 1; k <= 3; ++k) {
      const SearchLine& it = info[static_cast<size_t>((depth - 1) * 3 + k - 1)];
      EXPECT_EQ(it.depth, depth);
      EXPECT_EQ(it.multiPV, k);
      EXPECT_TRUE(Contains(report.legal, it.pv[0]));
      firsts.insert(it.pv[0]);
      if (k > 1) {
        EXPECT_LE(it.value, info[static_cast<size_t>((depth - 1) * 3 + k - 2)].value) << depth;
      }
    }
    EXPECT_EQ(firsts.size(), 3u) << "depth " << depth;
  }
  EXPECT_EQ(BestMove(lines), info.back().multiPV == 3 ? info[info.size() - 3].pv[0] : "");
  // Fewer root moves than lines: as many lines as moves.
  lines = Go("go depth 3 searchmoves f1b5 d2d4");
  info = IterationLines(lines);
  ASSERT_EQ(info.size(), 3u * 2);
  EXPECT_EQ(info.back().multiPV, 2);
  // Back to one line: no multipv field.
  Send("setoption name MultiPV value 1\n");
  info = IterationLines(Go("go depth 3"));
  ASSERT_EQ(info.size(), 3u);
  for (const SearchLine& it : info) EXPECT_EQ(it.multiPV, 0);
}

TEST_F(UciSession, SearchmovesLimitsTheRootMoves) {
  Send("setoption name OwnBook value false\nposition startpos\n");
  std::vector<std::string> lines = Go("go depth 7 searchmoves a2a3 h2h3");
  std::vector<SearchLine> info = IterationLines(lines);
  ASSERT_EQ(info.size(), 7u);
  for (const SearchLine& it : info) EXPECT_TRUE(it.pv[0] == "a2a3" || it.pv[0] == "h2h3") << it.pv[0];
  std::string best = BestMove(lines);
  EXPECT_TRUE(best == "a2a3" || best == "h2h3") << best;
  // A move that is not legal here is named and left out; one legal move left is searched as asked.
  Send("go depth 7 searchmoves e2e5 g2g3\n");
  lines = Until("bestmove ");
  EXPECT_EQ(lines[0], "info string searchmoves: e2e5 is not legal here; left out");
  info = IterationLines(lines);
  ASSERT_EQ(info.size(), 7u);
  EXPECT_EQ(BestMove(lines), "g2g3");
  // None legal: every move.
  Send("go depth 2 searchmoves e2e5\n");
  lines = Until("bestmove ");
  EXPECT_EQ(lines[1], "info string searchmoves: no legal move named; searching every move");
  EXPECT_FALSE(BestMove(lines).empty());
}

TEST_F(UciSession, GoMateStopsOnceTheMateIsProved) {
  Send(std::string("position fen ") + kMateInTwoFEN + "\n");
  // No other limit: the search ends by itself at the mate, before the
  // deepening's own rule (two mate scores in a row, here at depth 3) would.
  std::vector<std::string> lines = Go("go mate 2");
  std::vector<SearchLine> info = IterationLines(lines);
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(info.back().score, "mate 2");
  EXPECT_LT(info.back().depth, 3);
  EXPECT_EQ(BestMove(lines), "d5f6");
  info = IterationLines(Go("go depth 5"));
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(info.back().depth, 3);
  // A quiet position has no mate: the depth limit or the node budget ends it.
  Send("position startpos\n");
  info = IterationLines(Go("go mate 1 depth 4"));
  ASSERT_EQ(info.size(), 4u);
  info = IterationLines(Go("go mate 3 nodes 30000"));
  ASSERT_FALSE(info.empty());
  EXPECT_LT(info.back().nodes, 30000 + 40000);
}

TEST_F(UciSession, TheTableLastsTheGameUntilClearedOrANewGame) {
  const std::string position =
      "position fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10\n";
  Send("setoption name OwnBook value false\n" + position);
  auto Nodes = [&]() {
    std::vector<SearchLine> info = IterationLines(Go("go depth 8"));
    return info.empty() ? 0 : info.back().nodes;
  };
  const long long fresh = Nodes();
  ASSERT_GT(fresh, 0);
  // What the first search left makes the second one cheaper.
  EXPECT_LT(Nodes(), fresh);
  Send("setoption name Clear Hash\n");
  EXPECT_EQ(Nodes(), fresh);
  EXPECT_LT(Nodes(), fresh);
  Send("ucinewgame\n" + position);
  EXPECT_EQ(Nodes(), fresh);
}

// The bench's node count for one position, searched to `depth` from an empty table.
long long BenchNodes(const std::string& fen, int depth) {
  std::string command =
      std::string(QUENLARK_BENCH_EXECUTABLE) + " go " + fen + " depth " + std::to_string(depth);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[512];
  std::string output;
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  pclose(pipe);
  std::vector<std::string> words = Words(output);
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] == "nodes" && IsCount(words[i + 1])) return std::stoll(words[i + 1]);
  }
  return -1;
}

TEST_F(UciSession, AfterUcinewgameADepthSearchCountsTheBenchsNodes) {
  // One of the bench's own positions, cheap at depth 12.
  const std::string fen = "4b3/p3kp2/6p1/3pP2p/2pP1P2/4K1P1/P3N2P/8 w - - 0 1";
  const long long bench = BenchNodes(fen, 12);
  ASSERT_GT(bench, 0);
  // A game with searches of this very position behind it, MultiPV changed and
  // back, and searches on four threads before the engine goes back to one.
  Send("setoption name OwnBook value false\nsetoption name MultiPV value 2\nposition fen " + fen + "\n");
  Go("go depth 10");
  Send("setoption name MultiPV value 1\nsetoption name Threads value 4\nposition startpos moves e2e4\n");
  Go("go depth 5");
  Send("position fen " + fen + "\n");
  Go("go depth 8");
  Send("setoption name Threads value 1\nucinewgame\nposition fen " + fen + "\n");
  std::vector<SearchLine> info = IterationLines(Go("go depth 12"));
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(info.back().depth, 12);
  EXPECT_EQ(info.back().nodes, bench);
}

TEST_F(UciSession, MoveOverheadComesOffTheTimeOfEveryMove) {
  Send("setoption name OwnBook value false\ndebug on\nposition startpos moves e2e4\n");
  auto PlanLine = [&](const std::string& go) {
    for (const std::string& line : Go(go)) {
      if (line.rfind("info string plan ", 0) == 0) return line.substr(0, line.find(" depth "));
    }
    return std::string();
  };
  EXPECT_EQ(PlanLine("go movetime 300"), "info string plan soft 220 hard 220");
  // 80 kept back for each of 20 moves, but at most half the clock: usable 1000, soft 1000 / 20 + 3/4 x 40,
  // hard a quarter of usable.
  EXPECT_EQ(PlanLine("go wtime 2000 btime 2000 winc 40 binc 40 depth 3"),
            "info string plan soft 80 hard 250");
  Send("setoption name Move Overhead value 250\n");
  EXPECT_EQ(PlanLine("go movetime 300"), "info string plan soft 50 hard 50");
  EXPECT_EQ(PlanLine("go wtime 2000 btime 2000 winc 40 binc 40 movestogo 1 depth 3"),
            "info string plan soft 1312 hard 1312");
}

}  // namespace

// Protocol sessions through the real executable, as a GUI holds them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "ChessBench.h"
#include "EngineSession.h"

namespace {

// Short enough to stay inside a search, long enough for the engine to have started it.
constexpr int kSettleMs = 150;

const char* const kEngine = QUENLARK_UCI_EXECUTABLE;

class UciSession : public ::testing::Test, protected EngineSession {
 protected:
  void SetUp() override { ASSERT_TRUE(StartEngine(engine, kEngine)); }
  void TearDown() override {
    if (engine.pid >= 0) {
      EXPECT_EQ(Quit(), 0);
    }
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

  // Searches with `go` and returns every line through the bestmove; nothing
  // but info lines may come before it.
  std::vector<std::string> Go(const std::string& go) {
    Send(go + "\n");
    std::vector<std::string> lines = Until("bestmove ");
    for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].rfind("info ", 0), 0u) << lines[i];
    return lines;
  }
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
  std::vector<int> wdl;  // empty when the field is absent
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
  it.wdl.clear();
  if (i < w.size() && w[i] == "wdl") {
    if (i + 3 >= w.size() || !IsCount(w[i + 1]) || !IsCount(w[i + 2]) || !IsCount(w[i + 3])) return false;
    for (int k = 1; k <= 3; ++k) it.wdl.push_back(std::stoi(w[i + k]));
    i += 4;
  }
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
    if (line.rfind("info depth 0 nodes 0 time ", 0) == 0) continue;  // a book move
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

// The first `limit` bytes of a file; false when it cannot be opened.
bool ReadFileBytes(const char* path, size_t limit, std::vector<char>& bytes) {
  std::FILE* source = std::fopen(path, "rb");
  if (source == nullptr) return false;
  bytes.resize(limit);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), source));
  std::fclose(source);
  return true;
}

// A new file of `count` bytes; false when it cannot be made.
bool WriteFileBytes(const std::string& path, const char* bytes, size_t count) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  std::fwrite(bytes, 1, count, out);
  std::fclose(out);
  return true;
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
      "option name UCI_AnalyseMode type check default false",
      "option name UCI_Chess960 type check default false",
      "option name UCI_ShowWDL type check default false",
      "option name UCI_LimitStrength type check default false",
      "option name UCI_Elo type spin default 1600 min 1350 max 2100",
      "option name SyzygyPath type string default <empty>",
      "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
      "option name Syzygy50MoveRule type check default true",
      "option name SyzygyProbeLimit type spin default 7 min 0 max 7",
      "option name Evaluation type combo default network var network var classic",
      "option name EvalFile type string default <empty>",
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
                             "go perft",
                             "go perft 0",
                             "go perft 21",
                             "go perft x",
                             "go perft 2 depth 3",
                             "setoption name Colour value red",
                             "setoption name UCI_AnalyseMode value maybe",
                             "setoption name UCI_LimitStrength value maybe",
                             "setoption name UCI_Elo value 1349",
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

// UCI_ShowWDL adds the chances behind every score, the winner's largest; off, none.
TEST_F(UciSession, ShowWdlAddsTheChancesToEveryScoreLine) {
  const struct {
    const char* fen;
    int sign;  // of the score: 1 the side to move is ahead, -1 behind
  } cases[] = {{"4k3/8/8/8/8/8/PPPP4/4K3 w - - 0 30", 1}, {"4k3/8/8/8/8/8/PPPP4/4K3 b - - 0 30", -1},
               {"7k/8/6K1/8/8/8/8/R7 w - - 0 50", 1}};
  Send("setoption name OwnBook value false\nsetoption name UCI_ShowWDL value true\n");
  for (const auto& c : cases) {
    Send(std::string("position fen ") + c.fen + "\n");
    const std::vector<SearchLine> info = SearchLines(Go("go depth 6"));
    ASSERT_FALSE(info.empty()) << c.fen;
    for (const SearchLine& it : info) {
      ASSERT_EQ(it.wdl.size(), 3u) << c.fen << " " << it.score;
      EXPECT_EQ(it.wdl[0] + it.wdl[1] + it.wdl[2], 1000) << c.fen;
      EXPECT_GT(c.sign > 0 ? it.wdl[0] : it.wdl[2], c.sign > 0 ? it.wdl[2] : it.wdl[0]) << c.fen << " " << it.score;
      if (it.score.rfind("mate ", 0) == 0) {
        EXPECT_EQ(it.wdl, (c.sign > 0 ? std::vector<int>{1000, 0, 0} : std::vector<int>{0, 0, 1000})) << c.fen;
      }
    }
  }
  Send("setoption name UCI_ShowWDL value false\n");
  for (const SearchLine& it : SearchLines(Go("go depth 3"))) EXPECT_TRUE(it.wdl.empty()) << it.score;
}

// A dead draw is searched as the draw it is, whatever the network says of the
// material, and its chances are certain: no win, no loss. A drawish ending
// that is not dead keeps the model's chances.
TEST_F(UciSession, ADeadDrawShowsAsACertainDraw) {
  Send("setoption name OwnBook value false\nsetoption name UCI_ShowWDL value true\n");
  const char* const dead[] = {"8/8/4k3/8/8/3BK3/8/8 w - - 0 60",   // king and bishop against king
                              "8/8/4k3/8/8/2NKN3/8/8 w - - 0 1",   // two knights
                              "8/8/4k3/2b5/8/2B1BK2/8/8 b - - 0 1"};  // bishops all on dark squares
  for (const char* fen : dead) {
    Send(std::string("position fen ") + fen + "\n");
    const std::vector<SearchLine> info = SearchLines(Go("go depth 8"));
    ASSERT_FALSE(info.empty()) << fen;
    for (const SearchLine& it : info) {
      EXPECT_EQ(it.score, "cp 0") << fen << " depth " << it.depth;
      EXPECT_EQ(it.wdl, (std::vector<int>{0, 1000, 0})) << fen << " depth " << it.depth;
    }
  }
  Send("position fen 4k3/8/8/8/8/8/r7/4K1BR w - - 0 60\n");  // rook and bishop against rook
  const std::vector<SearchLine> info = SearchLines(Go("go depth 6"));
  ASSERT_FALSE(info.empty());
  EXPECT_NE(info.back().wdl, (std::vector<int>{0, 1000, 0})) << info.back().score;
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
  // Beside the iterations only their window's bounds and the bestmove.
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.rfind("info depth ", 0) == 0 || line.rfind("bestmove ", 0) == 0) << line;
  }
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
  // Generous: the engine aims 10 ms under the move time; the rest covers a loaded machine.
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
  std::vector<std::string> lines = Until("bestmove ", kEngineAnswerMs);
  EXPECT_TRUE(Contains(report.legal, BestMove(lines)));
#ifndef QUENLARK_SANITIZED
  EXPECT_LT(NowMs() - start, 1000);
#endif
  (void)start;
}

TEST_F(UciSession, IsreadyIsAnsweredAtOnceAndOtherLinesWaitForTheBestmove) {
  Send("position startpos\ngo infinite\n");
  usleep(kSettleMs * 1000);
  // A position and an isready behind it: the isready is answered during the
  // search, the position waits for the bestmove.
  Send("position startpos moves g1f3\nisready\n");
  std::vector<std::string> lines = Until("readyok");
  for (const std::string& l : lines) EXPECT_NE(l.rfind("bestmove", 0), 0u) << l;
  Send("stop\n");
  EXPECT_EQ(BestMove(Until("bestmove ")).size(), 4u);
  EXPECT_EQ(Describe().fen, "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1");
}

// A stop belongs to the search that runs only when it comes before the next
// go: the second search waits for its own stop.
TEST_F(UciSession, AStopBehindAQueuedGoWaitsForThatGo) {
  Send("setoption name OwnBook value false\nposition startpos\ngo infinite\n");
  usleep(kSettleMs * 1000);
  Send("stop\nposition startpos moves e2e4\ngo infinite\nstop\n");
  EXPECT_EQ(BestMove(Until("bestmove ")).size(), 4u);
  const std::string second = BestMove(Until("bestmove "));
  EXPECT_TRUE(Contains(Describe().legal, second)) << second;  // a move of Black after e2e4
  EXPECT_TRUE(Sync().empty());
}

// The same with ponder searches: a ponderhit behind the next go is that
// search's, whether the first search ended by a stop or by its own ponderhit.
TEST_F(UciSession, APonderhitBehindAQueuedGoWaitsForThatGo) {
  for (const char* first : {"stop", "ponderhit"}) {
    Send("setoption name OwnBook value false\nsetoption name Ponder value true\nposition startpos moves e2e4\n"
         "go ponder wtime 2000 btime 2000\n");
    usleep(kSettleMs * 1000);
    Send(std::string(first) +
         "\nposition startpos moves e2e4 e7e5 g1f3\ngo ponder wtime 2000 btime 2000\nponderhit\n");
    EXPECT_EQ(BestMove(Until("bestmove ")).size(), 4u) << first;
    const std::string second = BestMove(Until("bestmove "));
    EXPECT_TRUE(Contains(Describe().legal, second)) << first << ": " << second;
    EXPECT_TRUE(Sync().empty()) << first;
  }
}

TEST_F(UciSession, FiftyQueuedSearchesOnEightThreadsGetFiftyBestmoves) {
  Send("setoption name OwnBook value false\nsetoption name Threads value 8\n");
  EXPECT_TRUE(Sync().empty());
  std::string session;
  for (int i = 0; i < 50; ++i) session += "position startpos moves e2e4\ngo infinite\nstop\n";
  // The isready behind them is answered as soon as it is read, during the first search.
  Send(session + "isready\n");
  std::vector<std::string> lines;
  for (int i = 0; i < 50; ++i) {
    std::vector<std::string> search = Until("bestmove ");
    ASSERT_EQ(BestMove(search).size(), 4u) << i;
    lines.insert(lines.end(), search.begin(), search.end());
  }
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "readyok"), 1);
  EXPECT_TRUE(Sync().empty());
}

// A quit, or the end of the input, wherever it stands: the search ends with
// its bestmove, the lines queued before it are dropped, the program ends.
TEST_F(UciSession, QuitOrTheEndOfInputAnywhereEndsTheSearchAndTheProgram) {
  const struct {
    const char* queued;
    bool closeInput;
  } cases[] = {
      {"ucinewgame\nquit\n", false},
      {"setoption name Hash value 16\nd\nquit\n", false},
      {"position startpos moves e2e4\ngo depth 3\nd\nquit\n", false},
      {"position startpos moves e2e4\nd\n", true},
  };
  for (const auto& c : cases) {
    EngineProcess session;
    ASSERT_TRUE(StartEngine(session, kEngine));
    SendToEngine(session, "setoption name OwnBook value false\nposition startpos\ngo infinite\n");
    usleep(kSettleMs * 1000);
    SendToEngine(session, c.queued);
    if (c.closeInput) {
      close(session.toEngine);
      session.toEngine = -1;
    }
    // Never an assertion before the exit: an engine left running would outlive the test.
    std::vector<std::string> lines;
    EXPECT_TRUE(ReadEngineUntil(session, "bestmove ", kEngineAnswerMs, lines)) << c.queued;
    EXPECT_EQ(BestMove(lines).size(), 4u) << c.queued;
    // Nothing after the bestmove (neither the d nor the second go ran), and
    // the output ends while the engine's input is still open: it has ended.
    std::string line;
    const long long start = NowMs();
    EXPECT_FALSE(ReadEngineLine(session, kEngineAnswerMs, line)) << c.queued << ": " << line;
    EXPECT_LT(NowMs() - start, kEngineAnswerMs / 2) << c.queued << ": the engine still runs";
    EXPECT_EQ(WaitForEngineExit(session, kEngineAnswerMs), 0) << c.queued;
  }
  // End of input with the queue holding a go: that search ends at once too.
  EngineProcess session;
  ASSERT_TRUE(StartEngine(session, kEngine));
  SendToEngine(session, "setoption name OwnBook value false\nposition startpos\ngo infinite\n");
  close(session.toEngine);
  session.toEngine = -1;
  std::vector<std::string> lines;
  EXPECT_TRUE(ReadEngineUntil(session, "bestmove ", kEngineAnswerMs, lines));
  EXPECT_EQ(WaitForEngineExit(session, kEngineAnswerMs), 0);
}

// Every go answers: words that cannot be read are named and left out, the
// rest is searched, and with nothing left the fallback second applies (the
// plan shows it), never a wait for a stop.
TEST_F(UciSession, AGoWithWordsLeftOutIsStillAnswered) {
  const struct {
    const char* go;
    std::vector<std::string> said;  // the info strings before the search
  } cases[] = {
      {"go mate 0",
       {"info string go: mate must be at least 1; left out", "info string no limit this side can use; searching 1 s",
        "info string plan soft 600 hard 1000 depth 64 nodes 0"}},
      {"go depth 0",
       {"info string go: depth must be at least 1; left out", "info string no limit this side can use; searching 1 s",
        "info string plan soft 600 hard 1000 depth 64 nodes 0"}},
      {"go mate -3",
       {"info string go: mate must be at least 1; left out", "info string no limit this side can use; searching 1 s",
        "info string plan soft 600 hard 1000 depth 64 nodes 0"}},
      {"go wtime 1000 foo",
       {"info string go: unknown word foo; left out", "info string no limit this side can use; searching 1 s",
        "info string plan soft 600 hard 1000 depth 64 nodes 0"}},
      {"go depth x nodes 3000",
       {"info string go: depth needs a number; left out", "info string go: unknown word x; left out",
        "info string plan soft 1073741824 hard 1073741824 depth 64 nodes 3000"}},
      {"go wtime 99999999999999999999 btime 99999999999999999999 depth 2",
       {"info string plan soft 1073741824 hard 1073741824 depth 2 nodes 0"}},
  };
  // Black to move (so White's clock is no limit for it) with one legal move,
  // the king taking the queen: each search ends at depth 5.
  std::string session = "setoption name OwnBook value false\ndebug on\nposition fen 7K/8/8/8/8/8/6Q1/7k b - - 0 1\n";
  for (const auto& c : cases) session += std::string(c.go) + "\n";
  Send(session);
  for (const auto& c : cases) {
    std::vector<std::string> lines = Until("bestmove ");
    std::vector<std::string> said;
    for (const std::string& line : lines) {
      if (line.rfind("info string ", 0) == 0) said.push_back(line);
    }
    EXPECT_EQ(said, c.said) << c.go;
    EXPECT_EQ(BestMove(lines), "h1g2") << c.go;
  }
  EXPECT_TRUE(Sync().empty());
}

TEST_F(UciSession, QuitEndsASearch) {
  Send("position startpos\ngo infinite\n");
  usleep(kSettleMs * 1000);
  EXPECT_EQ(Quit(), 0);
}

TEST_F(UciSession, EndOfInputEndsASearchAndTheProgram) {
  Send("position startpos\ngo infinite\n");
  usleep(kSettleMs * 1000);
  EXPECT_EQ(WaitForEngineExit(engine, kEngineAnswerMs), 0);  // closes the engine's input first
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

// A book move: its info string, a depth-0 line with the move and the reply
// as pv, and the bestmove naming the same reply to ponder on.
void ExpectBookAnswer(const std::vector<std::string>& lines, std::string& best, std::string& ponder) {
  ASSERT_EQ(lines.size(), 3u);
  best = BestMove(lines, &ponder);
  ASSERT_EQ(best.size(), 4u);
  ASSERT_FALSE(ponder.empty()) << lines.back();
  EXPECT_EQ(lines[0], "info string book move " + best);
  const std::vector<std::string> words = Words(lines[1]);
  ASSERT_EQ(words.size(), 10u) << lines[1];
  EXPECT_EQ(lines[1], "info depth 0 nodes 0 time " + words[6] + " pv " + best + " " + ponder);
  EXPECT_TRUE(IsCount(words[6])) << lines[1];
}

TEST_F(UciSession, OwnBookAnswersOpeningsUnderAClock) {
  const std::set<std::string> firstMoves = {"g1f3", "c2c4", "d2d4", "e2e4"};
  const std::set<std::string> replies = {"d7d5", "g8f6", "e7e5", "c7c5", "e7e6", "c7c6", "d7d6", "g7g6", "b7b6",
                                         "f7f5"};
  Send("position startpos\n");
  std::vector<std::string> lines = Go("go wtime 60000 btime 60000");
  std::string best, ponder;
  ExpectBookAnswer(lines, best, ponder);
  EXPECT_EQ(firstMoves.count(best), 1u) << best;
  EXPECT_EQ(replies.count(ponder), 1u) << ponder;  // the book's own reply
  // The last move of a book line: the position after it is not in the book,
  // and a short search finds the reply.
  const std::string line = "g1f3 d7d5 c2c4 d5d4 e2e3 b8c6 e3d4 c6d4 f3d4 d8d4";
  Send("position startpos moves " + line + "\n");
  ExpectBookAnswer(Go("go wtime 60000 btime 60000"), best, ponder);
  EXPECT_EQ(best, "b1c3");
  Send("position startpos moves " + line + " b1c3\n");
  EXPECT_TRUE(Contains(Describe().legal, ponder)) << ponder;
  // That position is not in the book: it is searched.
  EXPECT_FALSE(IterationLines(Go("go wtime 60000 btime 60000 movestogo 40")).empty());
  // Analysis searches, and so does everything once OwnBook is off.
  Send("position startpos\n");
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
  ASSERT_TRUE(ReadEngineUntil(engine, "readyok", kEngineAnswerMs, lines));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "info string Hash: no memory for 1024 MiB; the table stays at 32 MiB"),
            lines.end());
  SendToEngine(engine, "position startpos moves e2e4\ngo depth 5\n");
  lines.clear();
  ASSERT_TRUE(ReadEngineUntil(engine, "bestmove ", kEngineAnswerMs, lines));
  EXPECT_GE(lines.size(), 2u);
  SendToEngine(engine, "quit\n");
  EXPECT_EQ(WaitForEngineExit(engine, kEngineAnswerMs), 0);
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

// Middlegames where the root window fails both ways on the way to depth 11;
// the first of them that does so is the one the test reads.
constexpr const char* kBothBoundsFENs[] = {
    "r1b1kb1r/3q1ppp/pBp1pn2/8/Np3P2/5B2/PPP3PP/R2Q1RK1 w kq - 0 1",
    "r3r2k/2R3pp/pp1q1p2/8/3P3R/7P/PP3PP1/3Q2K1 w - - 0 1",
    "5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1",
};

bool HasBothBounds(const std::vector<SearchLine>& lines) {
  bool lower = false, upper = false;
  for (const SearchLine& it : lines) {
    lower = lower || it.bound == "lowerbound";
    upper = upper || it.bound == "upperbound";
  }
  return lower && upper;
}

TEST_F(UciSession, SearchLinesCarryEveryFieldAndTheWindowsBounds) {
  // One of the positions fails the window both ways under the classic evaluation.
  std::vector<std::string> lines;
  std::vector<SearchLine> all;
  for (const char* fen : kBothBoundsFENs) {
    Send(std::string("setoption name Evaluation value classic\nsetoption name OwnBook value false\nucinewgame\n"
                     "position fen ") + fen + "\n");
    lines = Go("go depth 11");
    all = SearchLines(lines);
    if (HasBothBounds(all)) break;
  }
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
  EXPECT_EQ(depth, 11);
  // The selective depth counts the captures searched beyond the nominal depth: at depth 1 the
  // replies to the root moves are at ply 2, the exchanges go further.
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
  while (moves.empty() && ReadEngineLine(engine, kEngineAnswerMs, line)) {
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
  // The last iteration, however busy the machine, and then no bestmove for a while.
  std::vector<std::string> lines, more;
  ASSERT_TRUE(ReadEngineUntil(engine, "info depth 4 ", kEngineAnswerMs, lines));
  EXPECT_FALSE(ReadEngineUntil(engine, "bestmove", 3 * kSettleMs, more));
  lines.insert(lines.end(), more.begin(), more.end());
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

// The bench's node count for one position, searched to `depth` from an empty
// table; `options` ("--network") go before the command.
long long BenchNodes(const std::string& fen, int depth, const std::string& options = "") {
  std::string command = std::string(QUENLARK_BENCH_EXECUTABLE) + " " + options + " go " + fen + " depth " +
                        std::to_string(depth);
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
  const long long bench = BenchNodes(fen, 12, "--engine");
  ASSERT_GT(bench, 0);
  // A game with searches of this very position behind it, MultiPV changed and
  // back, and searches on four threads before the engine goes back to one.
  Send("setoption name Evaluation value classic\nsetoption name OwnBook value false\n"
       "setoption name MultiPV value 2\nposition fen " + fen + "\n");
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

TEST_F(UciSession, EvaluationChoosesTheNetworkAndABadEvalFileKeepsTheNetworkInUse) {
  const std::string fen = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
  const long long classic = BenchNodes(fen, 8, "--engine");
  const long long network = BenchNodes(fen, 8, "--engine --network");
  ASSERT_GT(classic, 0);
  ASSERT_GT(network, 0);
  ASSERT_NE(classic, network);
  const std::string search = "ucinewgame\nposition fen " + fen + "\n";
  auto Nodes = [&]() {
    Send(search);
    std::vector<SearchLine> info = IterationLines(Go("go depth 8"));
    return info.empty() ? -1 : info.back().nodes;
  };
  Send("setoption name OwnBook value false\nsetoption name Evaluation value classic\n");
  EXPECT_EQ(Nodes(), classic);
  Send("setoption name Evaluation value bogus\n");
  EXPECT_EQ(Sync(), std::vector<std::string>{"info string Evaluation must be network or classic, not bogus; it stays classic"});
  Send("setoption name Evaluation value network\n");
  EXPECT_TRUE(Sync().empty());
  EXPECT_EQ(Nodes(), network);

  // A truncated copy of the built-in network's file, and one that is not there.
  std::vector<char> bytes;
  ASSERT_TRUE(ReadFileBytes(QUENLARK_NETWORK_FILE, 1 << 20, bytes));
  const std::string truncated = ::testing::TempDir() + "truncated.qnn";
  ASSERT_TRUE(WriteFileBytes(truncated, bytes.data(), bytes.size() / 2));
  Send("setoption name EvalFile value " + truncated + "\n");
  EXPECT_EQ(Sync(), std::vector<std::string>{"info string EvalFile " + truncated +
                                             " refused: the file is truncated; the network in use stays (the "
                                             "built-in one)"});
  Send("setoption name EvalFile value /no/such/network.qnn\n");
  EXPECT_EQ(Sync(), std::vector<std::string>{"info string EvalFile /no/such/network.qnn refused: the file cannot "
                                             "be read; the network in use stays (the built-in one)"});
  EXPECT_EQ(Nodes(), network);
  // The same network from its file, then a bad file after it, then back to the built-in one.
  Send(std::string("setoption name EvalFile value ") + QUENLARK_NETWORK_FILE + "\n");
  EXPECT_TRUE(Sync().empty());
  Send("setoption name EvalFile value " + truncated + "\n");
  EXPECT_EQ(Sync(), std::vector<std::string>{"info string EvalFile " + truncated +
                                             " refused: the file is truncated; the network in use stays (" +
                                             QUENLARK_NETWORK_FILE + ")"});
  EXPECT_EQ(Nodes(), network);
  Send("setoption name EvalFile value <empty>\nsetoption name EvalFile value\n");
  EXPECT_TRUE(Sync().empty());
  EXPECT_EQ(Nodes(), network);
  Send("setoption name Evaluation value CLASSIC\n");
  EXPECT_EQ(Nodes(), classic);
  std::remove(truncated.c_str());
}

TEST_F(UciSession, EvalFileRefusesWhatIsNotARegularFileAtOnceAndKeepsAPathAsWritten) {
  // A FIFO nobody writes to and the engine's own input: reading either would block the input loop.
  const std::string fifo = ::testing::TempDir() + "network-fifo.qnn";
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/stdin")}) {
    Send("setoption name EvalFile value " + path + "\n");
    EXPECT_EQ(Sync(), std::vector<std::string>{"info string EvalFile " + path +
                                               " refused: not a regular file; the network in use stays (the "
                                               "built-in one)"})
        << path;
  }
  ::unlink(fifo.c_str());
  // Runs of spaces, a tab and a trailing space belong to the name: the file is found by its exact name.
  std::vector<char> bytes;
  ASSERT_TRUE(ReadFileBytes(QUENLARK_NETWORK_FIXTURE, 1 << 22, bytes));
  const std::string odd = ::testing::TempDir() + "fixture  two\tspaced .qnn ";
  ASSERT_TRUE(WriteFileBytes(odd, bytes.data(), bytes.size()));
  Send("setoption name EvalFile value " + odd + "\r\nsetoption name Evaluation value network\neval\n");
  const std::vector<std::string> said = Sync();
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.front(), "network " + odd);
  std::remove(odd.c_str());
}

// What quenlark-bench says of a position's static evaluation ("eval 35" -> "35").
std::string BenchEval(const std::string& fen) {
  std::string command = std::string(QUENLARK_BENCH_EXECUTABLE) + " eval " + fen;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  char buffer[256];
  std::string output;
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  pclose(pipe);
  std::vector<std::string> words = Words(output);
  return words.size() == 2 && words[0] == "eval" ? words[1] : "";
}

TEST_F(UciSession, EvalGivesTheStaticEvaluationOfEitherKind) {
  // Positions of the trainer's fixture, with the integer scores it gives them.
  const struct {
    const char* fen;
    const char* network;
  } cases[] = {
      {"2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1", "16"},
      {"r3r1k1/ppqb1ppp/8/4p1NQ/8/2P5/PP3PPP/R3R1K1 b - - 0 1", "1"},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "107"},
  };
  Send("setoption name Evaluation value classic\n");
  for (const auto& c : cases) {
    const std::string classic = BenchEval(c.fen);
    ASSERT_FALSE(classic.empty()) << c.fen;
    Send(std::string("position fen ") + c.fen + "\neval\n");
    const std::vector<std::string> lines = Sync();
    ASSERT_FALSE(lines.empty()) << c.fen;
    EXPECT_EQ(lines.back(), "eval side to move " + classic) << c.fen;
  }
  Send(std::string("setoption name EvalFile value ") + QUENLARK_NETWORK_FIXTURE +
       "\nsetoption name Evaluation value network\n");
  EXPECT_TRUE(Sync().empty());
  for (const auto& c : cases) {
    Send(std::string("position fen ") + c.fen + "\neval\n");
    const bool whiteToMove = Words(c.fen)[1] == "w";
    const std::string white = whiteToMove ? c.network : std::to_string(-std::stoi(c.network));
    const std::vector<std::string> expected = {std::string("network ") + QUENLARK_NETWORK_FIXTURE,
                                               "eval white " + white, std::string("eval side to move ") + c.network};
    EXPECT_EQ(Sync(), expected) << c.fen;
  }
}

TEST_F(UciSession, MoveOverheadComesOffTheTimeOfEveryMove) {
  Send("setoption name OwnBook value false\ndebug on\nposition startpos moves e2e4\n");
  auto PlanLine = [&](const std::string& go) {
    for (const std::string& line : Go(go)) {
      if (line.rfind("info string plan ", 0) == 0) return line.substr(0, line.find(" depth "));
    }
    return std::string();
  };
  // A move time loses only the floor of the learnt charge while nothing was learnt.
  EXPECT_EQ(PlanLine("go movetime 300"), "info string plan soft 290 hard 290");
  // The 40 of the 80 that the increment does not give back kept back for each of 20 moves: usable 1200,
  // soft 1200 / 20 (the increment leaves nothing of the overhead to think with), hard a quarter of usable.
  EXPECT_EQ(PlanLine("go wtime 2000 btime 2000 winc 40 binc 40 depth 3"),
            "info string plan soft 60 hard 300");
  Send("setoption name Move Overhead value 250\n");
  EXPECT_EQ(PlanLine("go movetime 300"), "info string plan soft 50 hard 50");
  EXPECT_EQ(PlanLine("go wtime 2000 btime 2000 winc 40 binc 40 movestogo 1 depth 3"),
            "info string plan soft 1312 hard 1312");
}

// Castling is written king-takes-rook with UCI_Chess960 on, and outside
// chess's layout with it off; the king-takes-rook form is read either way.
TEST_F(UciSession, WritesAndReadsCastlingAsUciChess960Says) {
  const std::string corners = "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  const std::string any = "position fen 1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w DBdb - 0 1";
  struct Case {
    bool chess960;
    std::string command;
    std::vector<std::string> listed, unlisted;  // castling moves in the legal list, and forms that are not there
    const char* fen;                            // after the command; nullptr: refused
  };
  const Case cases[] = {
      {false, corners, {"e1g1", "e1c1"}, {"e1h1", "e1a1"}, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
      {false, corners + " moves e1g1 e8c8", {}, {}, "2kr3r/8/8/8/8/8/8/R4RK1 w - - 0 2"},
      {false, corners + " moves e1h1 e8a8", {}, {}, "2kr3r/8/8/8/8/8/8/R4RK1 w - - 0 2"},
      {false, any, {"c1d1"}, {"c1b1", "c1g1"}, "1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w DBdb - 0 1"},
      {false, any + " moves c1d1", {}, {}, "1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1R3RK1 b db - 0 1"},
      {true, corners, {"e1h1", "e1a1"}, {"e1g1", "e1c1"}, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
      {true, corners + " moves e1h1 e8a8", {}, {}, "2kr3r/8/8/8/8/8/8/R4RK1 w - - 0 2"},
      {true, corners + " moves e1g1", {}, {}, nullptr},
      {true, any + " moves c1d1 c8d8", {}, {}, "1r3rk1/pppppppp/8/8/8/8/PPPPPPPP/1R3RK1 w - - 0 2"},
      {true, "position fen 5kr1/pppppppp/8/8/8/8/PPPPPPPP/5KR1 w Gg - 0 1 moves f1g1", {}, {},
       "5kr1/pppppppp/8/8/8/8/PPPPPPPP/5RK1 b g - 0 1"},
      {true, "position fen rk6/p7/8/8/8/8/P7/RK6 w Qq - 0 1", {"b1a1", "b1c1"}, {}, "rk6/p7/8/8/8/8/P7/RK6 w Qq - 0 1"},
      {true, "position fen rk6/p7/8/8/8/8/P7/RK6 w Qq - 0 1 moves b1a1", {}, {}, "rk6/p7/8/8/8/8/P7/2KR4 b q - 0 1"},
      {true, "position fen qbbnrnkr/pppppppp/8/8/8/8/PPPPPPPP/QBBNRNKR w KQkq - 0 1 moves f1g3 f8g6 g1h1", {}, {},
       "qbbnr1kr/pppppppp/6n1/8/8/6N1/PPPPPPPP/QBBNRRK1 b kq - 0 2"},
  };
  for (const Case& c : cases) {
    Send(std::string("setoption name UCI_Chess960 value ") + (c.chess960 ? "true" : "false") + "\n" + any + "\n");
    Send(c.command + "\n");
    std::vector<std::string> said = Sync();
    if (c.fen == nullptr) {
      ASSERT_EQ(said.size(), 1u) << c.command;
      EXPECT_EQ(said[0].rfind("info string position: illegal move", 0), 0u) << said[0];
      continue;
    }
    EXPECT_TRUE(said.empty()) << c.command << ": " << (said.empty() ? "" : said[0]);
    Report report = Describe();
    EXPECT_EQ(report.fen, c.fen) << c.command;
    for (const std::string& move : c.listed) EXPECT_TRUE(Contains(report.legal, move)) << c.command << " " << move;
    for (const std::string& move : c.unlisted) EXPECT_FALSE(Contains(report.legal, move)) << c.command << " " << move;
  }
  // A refused Chess960 position leaves the old position castling as before.
  Send("setoption name UCI_Chess960 value false\n" + corners + "\n" + any + " moves c1c3\n");
  EXPECT_EQ(Sync().size(), 1u);
  Report kept = Describe();
  EXPECT_EQ(kept.fen, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  EXPECT_TRUE(Contains(kept.legal, "e1g1") && Contains(kept.legal, "e1c1"));
  EXPECT_EQ(kept.legal.size(), 26u);
}

TEST_F(UciSession, BestmoveCastlesKingTakesRookAndUcinewgameKeepsTheOption) {
  Send("setoption name UCI_Chess960 value true\nucinewgame\n"
       "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6\ngo depth 1 searchmoves e1h1\n");
  std::vector<std::string> lines = Until("bestmove");
  EXPECT_EQ(Words(lines.back())[1], "e1h1");
  Send("position fen 1rk5/p6p/8/8/8/8/P6P/1RK5 b Bb - 0 1\ngo depth 2 searchmoves c8b8\n");
  lines = Until("bestmove");
  EXPECT_EQ(Words(lines.back())[1], "c8b8");
  Send("setoption name UCI_Chess960 value false\nposition startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6\n"
       "go depth 1 searchmoves e1g1\n");
  lines = Until("bestmove");
  EXPECT_EQ(Words(lines.back())[1], "e1g1");
}

TEST_F(UciSession, NamesTheCastlingRightsItDrops) {
  Send("position fen r3k2r/8/8/8/8/8/3K4/R6R w KQkqx - 0 1\n");
  const std::vector<std::string> expected = {
      "info string castling right K dropped: the white king is not on its first rank",
      "info string castling right Q dropped: the white king is not on its first rank",
      "info string castling field: x is not a castling letter; dropped",
  };
  EXPECT_EQ(Sync(), expected);
  EXPECT_EQ(Describe().fen, "r3k2r/8/8/8/8/8/3K4/R6R w kq - 0 1");
  // A refused position says only why it was refused.
  Send("position fen 4k3/8/8/8/8/8/8/4K3 w KQ - 0 1 moves e1e3\n");
  std::vector<std::string> said = Sync();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind("info string position: illegal move e1e3", 0), 0u) << said[0];
}

}  // namespace

namespace {

// Every line a program prints to its standard output.
std::vector<std::string> ProgramLines(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  char buffer[4096];
  std::string output;
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  pclose(pipe);
  return Lines(output);
}

// "nodes N time S nps R" with its figures taken out: "nodes N".
std::string WithoutTheTime(const std::string& line) {
  const size_t at = line.find(" time ");
  return line.rfind("nodes ", 0) == 0 && at != std::string::npos ? line.substr(0, at) : line;
}

}  // namespace

// "go perft N": the lines of quenlark-perft for the same position, and the
// known totals; no bestmove (it is no search).
TEST_F(UciSession, GoPerftServesTheInputAndEndsOnStopQuitOrTheEndOfInput) {
  // Depth 7 takes tens of seconds: each way of ending it must come long before.
  Send("position startpos\ngo perft 7\n");
  usleep(kSettleMs * 1000);
  long long start = NowMs();
  EXPECT_TRUE(Sync().empty());
  EXPECT_LT(NowMs() - start, 10000) << "isready answered while it counts";
  Send("stop\n");
  std::vector<std::string> lines = Until("info string go perft");
  EXPECT_EQ(lines.back(), "info string go perft: stopped; the counts above are of whole moves, no total");
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind("nodes ", 0), std::string::npos) << "no total: " << lines[i];
    EXPECT_EQ(Words(lines[i]).size(), 2u) << lines[i];
  }
  EXPECT_LT(NowMs() - start, 10000);
  Send("go perft 7\n");
  usleep(kSettleMs * 1000);
  start = NowMs();
  EXPECT_EQ(Quit(), 0);
  EXPECT_LT(NowMs() - start, 10000);
  ASSERT_TRUE(StartEngine(engine, kEngine));
  Send("go perft 7\n");
  usleep(kSettleMs * 1000);
  start = NowMs();
  EXPECT_EQ(WaitForEngineExit(engine, kEngineAnswerMs), 0) << "the end of the input ends it";
  EXPECT_LT(NowMs() - start, 10000);
  engine.pid = -1;
}

TEST_F(UciSession, AGoDuringASearchEndsItFirstAndTheStopsAfterItAreTheNewOnes) {
  Send("setoption name OwnBook value false\nposition startpos\ngo infinite\n");
  usleep(kSettleMs * 1000);
  Send("go infinite\n");
  EXPECT_FALSE(BestMove(Until("bestmove ")).empty()) << "the first search ends at the go";
  usleep(kSettleMs * 1000);
  Send("stop\n");
  EXPECT_FALSE(BestMove(Until("bestmove ")).empty()) << "the stop ends the second";
  EXPECT_TRUE(Sync().empty());
}

TEST_F(UciSession, EverySearchSendsAScoredLineWithItsMoveBeforeTheBestmove) {
  Send("setoption name OwnBook value false\nsetoption name UCI_ShowWDL value true\n");
  const struct {
    const char* position;
    const char* go;
    const char* line;  // the one line expected, or nullptr for any line with a score, wdl and pv
  } cases[] = {
      {"position startpos", "go nodes 1", nullptr},
      {"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "go nodes 1", nullptr},
      {"position startpos moves f2f3 e7e5 g2g4 d8h4", "go nodes 1", "info depth 0 score mate 0 wdl 0 0 1000"},
      {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go depth 2", "info depth 0 score cp 0 wdl 0 1000 0"},
  };
  for (const auto& c : cases) {
    Send(std::string(c.position) + "\n");
    const std::vector<std::string> lines = Go(c.go);
    ASSERT_GE(lines.size(), 2u) << c.position;
    if (c.line != nullptr) {
      EXPECT_EQ(lines, (std::vector<std::string>{c.line, "bestmove 0000"})) << c.position;
      continue;
    }
    bool scored = false;
    for (const SearchLine& line : SearchLines(lines)) scored = scored || (!line.pv.empty() && line.wdl.size() == 3);
    EXPECT_TRUE(scored) << c.position;
    EXPECT_NE(lines[lines.size() - 2].find(" pv " + BestMove(lines)), std::string::npos) << lines[lines.size() - 2];
  }
}

TEST_F(UciSession, PromotionLettersAreReadInEitherCase) {
  for (const char* letter : {"q", "Q", "n", "N"}) {
    Send(std::string("position startpos moves e2e4 d7d5 e4d5 e7e6 d5e6 f8e7 e6f7 e8f8 f7g8") + letter + "\n");
    const char piece = letter[0] == 'q' || letter[0] == 'Q' ? 'Q' : 'N';
    EXPECT_EQ(Describe().fen, std::string("rnbq1k") + piece + "r/ppp1b1pp/8/8/8/8/PPPP1PPP/RNBQKBNR b KQ - 0 5") << letter;
  }
  EXPECT_TRUE(Sync().empty());
}

TEST_F(UciSession, GoPerftCountsAsQuenlarkPerftDoes) {
  const struct {
    const char* fen;
    int depth;
    const char* total;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3, "nodes 8902"},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, "nodes 97862"},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, "nodes 43238"},
      {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 3, "nodes 9483"},
  };
  std::string session;
  for (const auto& c : cases) session += "position fen " + std::string(c.fen) + "\ngo perft " + std::to_string(c.depth) + "\n";
  Send(session);
  for (const auto& c : cases) {
    std::vector<std::string> lines = Until("nodes ");
    const std::vector<std::string> reference = ProgramLines(std::string(QUENLARK_PERFT_EXECUTABLE) + " " +
                                                            std::to_string(c.depth) + " '" + c.fen + "'");
    ASSERT_EQ(lines.size(), reference.size()) << c.fen;
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(WithoutTheTime(lines[i]), WithoutTheTime(reference[i])) << c.fen;
    EXPECT_EQ(WithoutTheTime(lines.back()), c.total) << c.fen;
    const std::vector<std::string> words = Words(lines.back());
    ASSERT_EQ(words.size(), 6u) << lines.back();
    EXPECT_EQ(words[2], "time");
    EXPECT_EQ(words[4], "nps");
    long long sum = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      const std::vector<std::string> move = Words(lines[i]);
      ASSERT_EQ(move.size(), 2u) << lines[i];
      EXPECT_TRUE(IsLAN(move[0].substr(0, move[0].size() - 1)) && move[0].back() == ':') << lines[i];
      sum += std::stoll(move[1]);
    }
    EXPECT_EQ("nodes " + std::to_string(sum), c.total) << c.fen;
  }
  EXPECT_TRUE(Sync().empty());  // nothing more: no bestmove
}

// "eval": the terms add up to the totals, which are the bench's evaluation
// of the position, from White's view and from the side to move's.
TEST_F(UciSession, EvalPrintsTheTermsAndTheTotalsOfTheEvaluation) {
  Send("setoption name Evaluation value classic\n");
  for (const char* fen : {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
                          "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
                          "8/8/4k3/8/8/8/8/R3K3 b - - 0 1", "8/8/4k3/8/8/2N5/8/4K3 w - - 0 1"}) {
    Send("position fen " + std::string(fen) + "\neval\n");
    std::vector<std::string> lines = Until("eval side to move ");
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "term                  White   Black");
    const std::vector<std::string> bench = ProgramLines(std::string(QUENLARK_BENCH_EXECUTABLE) + " eval " + fen);
    ASSERT_EQ(bench.size(), 1u);
    const std::string sideToMove = Words(lines.back()).back();
    EXPECT_EQ("eval " + sideToMove, bench[0]) << fen;
    const bool whiteToMove = Words(fen)[1] == "w";
    const std::string white = lines[lines.size() - 2];
    ASSERT_EQ(white.rfind("eval white ", 0), 0u) << white;
    EXPECT_EQ(std::stoi(Words(white).back()), whiteToMove ? std::stoi(sideToMove) : -std::stoi(sideToMove)) << fen;
    // The material terms and the positional difference (or the rule that replaced it) make the total.
    long long sum = 0;
    bool ruled = false;
    for (size_t i = 1; i + 2 < lines.size(); ++i) {
      const std::vector<std::string> words = Words(lines[i]);
      const std::string name = lines[i].substr(0, 21);
      if (name.rfind("pawns ", 0) == 0 || name.rfind("pieces ", 0) == 0 || name.rfind("piece-square ", 0) == 0 ||
          name.rfind("bishop pair ", 0) == 0) {
        EXPECT_EQ(lines[i].size(), 35u) << lines[i];
        sum += std::stoll(words[words.size() - 2]) - std::stoll(words.back());
      } else if (lines[i].rfind("positional difference ", 0) == 0 || lines[i].rfind("mop-up of the bare king ", 0) == 0) {
        sum += std::stoll(words.back());
      } else if (lines[i] == "no pawns and too little material to mate: the score is 0") {
        ruled = true;
      }
    }
    EXPECT_EQ(ruled ? 0 : sum, std::stoll(Words(white).back())) << fen;
  }
}

// "quenlark-uci bench" is "quenlark-bench --engine": the same lines, the same
// nodes; only its ending differs, for testing frameworks that blank the
// punctuation of the last line and read the numbers beside "nodes" and "nps".
TEST(UciBench, TheEngineBenchIsTheBenchsOwn) {
#ifdef QUENLARK_SANITIZED
  const std::string depth = " 8";  // the full suite is for the bench signature test
#else
  const std::string depth = "";
#endif
  // The engine's default evaluation is the network: plain "bench" is quenlark-bench --network.
  const struct {
    const char* engineArguments;
    const char* benchArguments;
    uint64_t nodes;
  } cases[] = {{" bench", " --engine --network", kEngineBenchNodes},
               {" bench network", " --engine --network", kEngineBenchNodes},
               {" bench classic", " --engine", kEngineBenchClassicNodes}};
  for (const auto& c : cases) {
    const std::vector<std::string> engine = ProgramLines(std::string(kEngine) + c.engineArguments + depth);
    const std::vector<std::string> bench = ProgramLines(std::string(QUENLARK_BENCH_EXECUTABLE) + c.benchArguments + depth);
    ASSERT_EQ(engine.size(), 22u) << c.engineArguments;
    ASSERT_EQ(bench.size(), 21u) << c.benchArguments;
    for (size_t i = 0; i + 1 < bench.size(); ++i) EXPECT_EQ(engine[i], bench[i]);
    // "time S", then "N nodes R nps", the two numbers quenlark-bench gives.
    const std::vector<std::string> time = Words(engine[20]);
    ASSERT_EQ(time.size(), 2u) << engine[20];
    EXPECT_EQ(time[0], "time");
    const std::vector<std::string> last = Words(engine[21]);
    ASSERT_EQ(last.size(), 4u) << engine[21];
    EXPECT_EQ(last[1], "nodes");
    EXPECT_EQ(last[3], "nps");
    EXPECT_TRUE(IsCount(last[0]) && IsCount(last[2])) << engine[21];
    EXPECT_EQ("nodes " + last[0], WithoutTheTime(bench.back()));
    if (depth.empty()) {
      EXPECT_EQ(last[0], std::to_string(c.nodes)) << c.engineArguments;
    }
  }
  // Anything else after "bench" is refused with the usage.
  for (const char* bad : {" bench 0", " bench x", " bench 3 4", " bench classic x", " bench network 3 4"}) {
    EXPECT_TRUE(ProgramLines(std::string(kEngine) + bad + " 2>/dev/null").empty()) << bad;
    EXPECT_EQ(WEXITSTATUS(std::system((std::string(kEngine) + bad + " 2>/dev/null </dev/null").c_str())), 2) << bad;
  }
}

// Other arguments are command lines, obeyed in order before the input; a quit
// among them ends the program, a genfens it cannot do ends it with status 1
// and one line on standard error.
TEST(UciArguments, AreCommandsObeyedInOrder) {
  const std::string engine = kEngine;
  const std::vector<std::string> fens = ProgramLines(engine + " 'genfens 3 seed 9 book None' quit </dev/null");
  ASSERT_EQ(fens.size(), 3u);
  for (const std::string& line : fens) EXPECT_EQ(line.rfind("info string genfens ", 0), 0u) << line;
  EXPECT_EQ(ProgramLines(engine + " 'genfens 3 seed 9 book None' quit </dev/null"), fens);
  // Nothing after the quit is obeyed, and the input is not read.
  EXPECT_EQ(ProgramLines("echo isready | " + engine + " isready quit isready"), std::vector<std::string>{"readyok"});
  // Without a quit the input follows the arguments.
  const std::vector<std::string> position =
      ProgramLines("printf 'd\\nquit\\n' | " + engine + " 'position startpos moves e2e4' isready");
  ASSERT_FALSE(position.empty());
  EXPECT_EQ(position[0], "readyok");
  EXPECT_NE(std::find(position.begin(), position.end(), "fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"),
            position.end());
  // A genfens it cannot do: one line on standard error, nothing on standard output, status 1.
  const std::vector<std::string> refused = ProgramLines(engine + " 'genfens 0 seed 1 book None' quit 2>&1 >/dev/null");
  EXPECT_EQ(refused, std::vector<std::string>{
                         "quenlark-uci: genfens: expected a count from 1 to 100000, as in \"genfens 10 seed 1 book None\""});
  EXPECT_TRUE(ProgramLines(engine + " 'genfens 0 seed 1 book None' quit 2>/dev/null").empty());
  EXPECT_EQ(WEXITSTATUS(std::system((engine + " 'genfens 5 seed x book None' quit 2>/dev/null </dev/null").c_str())), 1);
  EXPECT_EQ(WEXITSTATUS(std::system((engine + " 'genfens 2 seed 1 book None' quit >/dev/null </dev/null").c_str())), 0);
}

// The protocol's own options are taken without a word where they change nothing.
TEST_F(UciSession, TakesTheProtocolsOwnOptionsSilently) {
  Send("setoption name UCI_AnalyseMode value true\n"
       "setoption name UCI_Opponent value GM 2800 human Some Player\n"
       "setoption name UCI_EngineAbout value anything at all\n"
       "setoption name UCI_ShowCurrLine value false\n"
       "setoption name UCI_ShowRefutations value true\n"
       "setoption name uci_analysemode value false\n");
  EXPECT_TRUE(Sync().empty());
  Send("setoption name UCI_AnalyseMode value maybe\n");
  EXPECT_EQ(Sync(), std::vector<std::string>{"info string UCI_AnalyseMode must be true or false, not maybe; it stays false"});
  // Searching goes on as before.
  Send("setoption name OwnBook value false\nposition startpos\n");
  EXPECT_FALSE(IterationLines(Go("go depth 3")).empty());
}

// Under limited strength a go nodes above the level's budget is cut to it,
// and one below it is kept: at the foot of the range the budget is a few
// visits beyond the ordering, at the top 400,000.
TEST_F(UciSession, LimitedStrengthCutsGoNodesToTheLevelsBudgetAtBothEndsOfTheRange) {
  Send("setoption name OwnBook value false\nsetoption name UCI_LimitStrength value true\n");
  const struct {
    int elo;
    const char* go;
    long long least, most;  // of the nodes of the last line
  } cases[] = {
      {1350, "go nodes 200000", 1, 5000},  // the ordering and a visit
      {2100, "go nodes 1000000", 350000, 450000},
      {2100, "go nodes 20000", 15000, 21000},
  };
  for (const auto& c : cases) {
    Send("setoption name UCI_Elo value " + std::to_string(c.elo) + "\nucinewgame\nposition startpos moves e2e4 e7e5\n");
    const std::vector<SearchLine> info = SearchLines(Go(c.go));
    ASSERT_FALSE(info.empty()) << c.elo << " " << c.go;
    EXPECT_GE(info.back().nodes, c.least) << c.elo << " " << c.go;
    EXPECT_LE(info.back().nodes, c.most) << c.elo << " " << c.go;
  }
}

// UCI_Elo counts only with UCI_LimitStrength on, and then the engine plays
// legal moves on a small budget of visits, on one thread, fast.
TEST_F(UciSession, LimitStrengthPlaysAtUciEloWhichAloneChangesNothing) {
  Send("setoption name OwnBook value false\nucinewgame\nposition startpos moves d2d4 g8f6 c2c4\n");
  const std::vector<std::string> full = Go("go depth 6");
  Send("setoption name UCI_Elo value 1350\nucinewgame\nposition startpos moves d2d4 g8f6 c2c4\n");
  EXPECT_TRUE(Sync().empty());
  const std::vector<std::string> withElo = Go("go depth 6");
  ASSERT_FALSE(SearchLines(full).empty());
  EXPECT_EQ(SearchLines(withElo).back().nodes, SearchLines(full).back().nodes);
  EXPECT_EQ(BestMove(withElo), BestMove(full));
  // Out of the range: refused, and the value stays.
  Send("setoption name UCI_Elo value 1000\nsetoption name UCI_Elo value 2101\nsetoption name UCI_Elo value strong\n");
  EXPECT_EQ(Sync(), (std::vector<std::string>{
                        "info string UCI_Elo must be a number from 1350 to 2100, not 1000; it stays 1350",
                        "info string UCI_Elo must be a number from 1350 to 2100, not 2101; it stays 1350",
                        "info string UCI_Elo must be a number from 1350 to 2100, not strong; it stays 1350"}));
  // On several threads it says that it stays on one.
  Send("setoption name Threads value 4\nsetoption name UCI_LimitStrength value true\n");
  EXPECT_EQ(Sync(), std::vector<std::string>{"info string UCI_LimitStrength: searching on one thread of 4 while it is on"});
  // A game's worth of moves at the lowest level: legal, each on the ordering and a few visits, and
  // quick under a long clock.
  std::string moves = "";
  int named = 0;
  for (int ply = 0; ply < 16; ++ply) {
    Send("position startpos" + (moves.empty() ? std::string() : " moves" + moves) + "\n");
    Report report = Describe();
    std::vector<std::string> lines = Go("go wtime 600000 btime 600000 winc 1000 binc 1000");
    std::vector<SearchLine> info = SearchLines(lines);
    ASSERT_FALSE(info.empty()) << moves;
    EXPECT_LT(info.back().time, 2000) << moves;
    EXPECT_LT(info.back().nodes, 50000) << moves;  // the ordering and a few visits; the clock allows millions
    for (const SearchLine& line : info) EXPECT_EQ(line.multiPV, 0) << moves;
    const std::string best = BestMove(lines);
    ASSERT_TRUE(Contains(report.legal, best)) << moves << " " << best;
    // A move other than the best is named, and its line is the last one sent.
    for (const std::string& line : lines) {
      if (line.rfind("info string UCI_LimitStrength: plays line ", 0) != 0) continue;
      ++named;
      const std::string tail = line.substr(std::string("info string UCI_LimitStrength: plays line ").size());
      EXPECT_EQ(tail.substr(1, 7), " of 4, ") << line;
      EXPECT_NE(tail[0], '1') << line;
      EXPECT_EQ(tail.substr(8), best) << line;
      EXPECT_EQ(info.back().pv[0], best) << line;
    }
    moves += " " + best;
  }
  EXPECT_GT(named, 0) << "at 1350 some of 16 moves are tempted ones";
  // MultiPV shows its lines, and a tempted move the four it chooses among.
  Send("setoption name MultiPV value 2\nposition startpos moves e2e4\n");
  std::set<int> shown;
  for (int move = 0; move < 20; ++move) {
    int most = 0;
    for (const SearchLine& line : SearchLines(Go("go wtime 600000 btime 600000"))) most = std::max(most, line.multiPV);
    shown.insert(most);
  }
  EXPECT_EQ(shown, (std::set<int>{2, 4}));
  // Off again, the search is the full one.
  Send("setoption name MultiPV value 1\nsetoption name Threads value 1\nsetoption name UCI_LimitStrength value false\n"
       "ucinewgame\nposition startpos moves d2d4 g8f6 c2c4\n");
  EXPECT_EQ(SearchLines(Go("go depth 6")).back().nodes, SearchLines(full).back().nodes);
}

// The docs' option table on the command line: a row for each option the "uci"
// answer lists, in its order, and no protocol started.
TEST(UciArguments, OptionsMarkdownHasARowForEachAnnouncedOption) {
  const std::string engine = kEngine;
  std::vector<std::string> announced;
  for (const std::string& line : ProgramLines("printf 'uci\\nquit\\n' | " + engine)) {
    if (line.rfind("option name ", 0) != 0) continue;
    const size_t type = line.find(" type ");
    announced.push_back(line.substr(12, type - 12));
  }
  ASSERT_FALSE(announced.empty());
  const std::vector<std::string> rows = ProgramLines(engine + " options-markdown </dev/null");
  ASSERT_EQ(rows.size(), announced.size() + 2);
  EXPECT_EQ(rows[0], "| Option | Kind | Default | Meaning |");
  EXPECT_EQ(rows[1], "|---|---|---|---|");
  for (size_t i = 0; i < announced.size(); ++i) {
    EXPECT_EQ(rows[i + 2].rfind("| " + announced[i] + " | ", 0), 0u) << rows[i + 2];
  }
  EXPECT_EQ(WEXITSTATUS(std::system((engine + " options-markdown >/dev/null </dev/null").c_str())), 0);
}

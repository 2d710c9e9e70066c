// An engine whose built-in network is refused (here a truncated file built
// in) still evaluates: the classic way, saying why, until a network is
// accepted; and its bench will not pass classic node counts off as the network's.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "EngineSession.h"

namespace {

const char* const kRefusing = QUENLARK_REFUSING_EXECUTABLE;
const char* const kEngine = QUENLARK_UCI_EXECUTABLE;
const std::string kRefusal = "EvalFile <empty> refused: the file is truncated";

// A session with one of the two engines, ended by a quit that must end it cleanly.
struct Session : EngineSession {
  explicit Session(const char* path) { EXPECT_TRUE(StartEngine(engine, path)) << path; }
  ~Session() { EXPECT_EQ(Quit(), 0); }
  // The "nodes" figure of the last iteration of a search from an empty table.
  std::string Nodes(const std::string& fen) {
    Send("ucinewgame\nposition fen " + fen + "\ngo depth 7\n");
    std::string nodes;
    for (const std::string& line : Until("bestmove")) {
      if (line.rfind("info depth ", 0) == 0 && !Field(line, "nodes").empty()) nodes = Field(line, "nodes");
    }
    return nodes;
  }
};

constexpr const char* kFen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

TEST(RefusedNetwork, TheEngineSaysWhyAndEvaluatesTheClassicWay) {
  Session refusing(kRefusing);
  refusing.Send("uci\n");
  refusing.Until("uciok");
  const std::vector<std::string> notes = refusing.Answer("setoption name OwnBook value false\n");
  const std::string said =
      "info string " + kRefusal + "; no network is in use, so the evaluation is classic until one is accepted";
  EXPECT_NE(std::find(notes.begin(), notes.end(), said), notes.end()) << "after uciok, among the start-up notes";

  // What the engine with its network gives under Evaluation classic.
  Session reference(kEngine);
  EXPECT_TRUE(reference.Answer("setoption name OwnBook value false\nsetoption name Evaluation value classic\n").empty());
  const std::vector<std::string> classicEval = reference.Answer(std::string("position fen ") + kFen + "\neval\n");
  const std::string classicNodes = reference.Nodes(kFen);
  ASSERT_FALSE(classicNodes.empty());

  EXPECT_EQ(refusing.Answer(std::string("position fen ") + kFen + "\neval\n"), classicEval);
  EXPECT_EQ(refusing.Nodes(kFen), classicNodes);
  // Asking for the network again says why there is none.
  EXPECT_EQ(refusing.Answer("setoption name Evaluation value network\n"),
            std::vector<std::string>{"info string Evaluation network: no network is in use (" + kRefusal +
                                     "); the evaluation is classic until one is accepted"});
  EXPECT_EQ(refusing.Nodes(kFen), classicNodes);

  // A network that is accepted is used at once, as Evaluation network asked.
  EXPECT_TRUE(refusing.Answer(std::string("setoption name EvalFile value ") + QUENLARK_NETWORK_FIXTURE + "\n").empty());
  const std::vector<std::string> networkEval = refusing.Answer("eval\n");
  ASSERT_FALSE(networkEval.empty());
  EXPECT_EQ(networkEval[0], std::string("network ") + QUENLARK_NETWORK_FIXTURE);
  // The built-in one refused again leaves that network in use.
  EXPECT_EQ(refusing.Answer("setoption name EvalFile value <empty>\n"),
            std::vector<std::string>{"info string " + kRefusal + "; the network in use stays (" +
                                     QUENLARK_NETWORK_FIXTURE + ")"});
  EXPECT_EQ(refusing.Answer("eval\n"), networkEval);
  // Asked for the classic evaluation, no network is ever taken up by itself.
  EXPECT_TRUE(refusing.Answer("setoption name Evaluation value classic\n").empty());
  EXPECT_EQ(refusing.Answer("eval\n"), classicEval);
}

struct CommandRun {
  int status;
  std::string output;
};

CommandRun RunCommand(const std::string& command) {
  CommandRun run{-1, ""};
  FILE* pipe = popen((command + " 2>&1 </dev/null").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// "N nodes" of the bench's last line, "N nodes R nps".
std::string TotalNodes(const std::string& output) {
  const size_t start = output.rfind('\n', output.size() >= 2 ? output.size() - 2 : 0);
  const size_t at = output.find(" nodes ", start == std::string::npos ? 0 : start);
  if (at == std::string::npos) return "";
  return output.substr(start + 1, at + 6 - start - 1);
}

TEST(RefusedNetwork, TheBenchOfTheNetworkFailsAndTheClassicOneRuns) {
  // Bare bench runs the engine's default evaluation, the network.
  for (const char* arguments : {" bench", " bench network", " bench network 3"}) {
    const CommandRun run = RunCommand(std::string(kRefusing) + arguments);
    EXPECT_EQ(run.status, 1) << arguments;
    EXPECT_EQ(run.output, "quenlark-uci: the built-in network is refused: the file is truncated\n") << arguments;
  }
  const CommandRun classic = RunCommand(std::string(kRefusing) + " bench classic 3");
  EXPECT_EQ(classic.status, 0);
  const CommandRun reference = RunCommand(std::string(kEngine) + " bench classic 3");
  ASSERT_FALSE(TotalNodes(reference.output).empty());
  EXPECT_EQ(TotalNodes(classic.output), TotalNodes(reference.output));
}

}  // namespace

// The trainer's fixture: a network file and positions with the scores the
// trainer's own integer evaluation and float model gave them. The engine's
// integer evaluation must give the same numbers exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Fen.h"
#include "NetworkEvaluate.h"
#include "NetworkFile.h"
#include "TestPositions.h"

namespace {

const std::string kFixture = std::string(QUENLARK_TEST_DATA) + "/NetworkFixture";

// The float model is off the integer one by its quantization: 7 centipawns on
// average over the fixture, 27 at most.
constexpr double kFloatTolerance = 40.0;

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  const size_t last = text.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

TEST(NetworkFixture, TheEngineGivesTheTrainersIntegerScoresExactly) {
  ASSERT_EQ(UseNetworkFile(kFixture + ".qnn"), NetworkFileOk);
  std::ifstream lines(kFixture + ".txt");
  ASSERT_TRUE(lines.good());
  auto entry = std::make_unique<AccumulatorEntry>();
  std::string line;
  int positions = 0, blackToMove = 0;
  double worstFloat = 0;
  while (std::getline(lines, line)) {
    const size_t first = line.find(';'), second = line.find(';', first + 1);
    ASSERT_NE(second, std::string::npos) << line;
    const std::string fen = Trimmed(line.substr(0, first));
    const int64_t integer = std::stoll(line.substr(first + 1, second - first - 1));
    const double floating = std::stod(line.substr(second + 1));
    const GameBoard board = BoardFromFEN(fen);
    RefreshAccumulator(board, *entry);
    const int64_t got = NetworkOutputCentipawns(*entry, board.side[0].colour);
    EXPECT_EQ(got, integer) << fen;
    EXPECT_NEAR(static_cast<double>(got), floating, kFloatTolerance) << fen;
    worstFloat = std::fmax(worstFloat, std::fabs(static_cast<double>(got) - floating));
    ++positions;
    if (board.side[0].colour == Black) ++blackToMove;
  }
  EXPECT_GE(positions, 150);
  EXPECT_GT(blackToMove, 0);
  RecordProperty("worst_float_difference_cp", std::to_string(worstFloat));
}

}  // namespace

#include "LimitedStrength.h"

#include <algorithm>
#include <cmath>

#include "Clock.h"
#include "MakeMove.h"
#include "Quiescence.h"
#include "Random.h"

bool gUciLimitStrength = false;
int gUciElo = kDefaultUciElo;

namespace {

// The calibrated levels (README): at each of these Elo values the engine
// scored about half against a rated opponent of that Elo. Between two rows
// the visits grow geometrically and the chance and tolerance fall straight.
struct LevelRow {
  int elo;
  double visits;
  int chancePermille;
  int toleranceCp;
};
constexpr LevelRow kLevels[] = {
    {1350, 1, 380, 150},
    {1500, 300, 250, 100},
    {1700, 2000, 120, 50},
    {1900, 30000, 60, 30},
    {2100, 400000, 40, 20},
};
constexpr int kLevelRows = sizeof(kLevels) / sizeof(kLevels[0]);
static_assert(kLevels[0].elo == kMinUciElo && kLevels[kLevelRows - 1].elo == kMaxUciElo, "the rows span the range");

uint64_t sRandomState = 0;  // 0: not seeded yet

uint64_t NextRandom() {
  if (sRandomState == 0) sRandomState = MonotonicNow() | 1;
  return SplitMix64(sRandomState);
}

// The move's score for the side to move of `root`: the reply's quiescence
// search, so that a man the move leaves en prise is counted as lost.
int QuiescenceScoreAfter(SearchThread& thread, const GameBoard& root, Move move) {
  GameBoard child;
  if (!MakeChild(root, move, child)) return -kInfinityScore;
  return -QuiescenceSearch(thread, child, kQuiescenceBudget, -kInfinityScore, kInfinityScore, 1);
}

}  // namespace

StrengthLevel LevelForElo(int elo) {
  const int clamped = std::clamp(elo, kMinUciElo, kMaxUciElo);
  int row = 0;
  while (row + 2 < kLevelRows && kLevels[row + 1].elo <= clamped) ++row;
  const LevelRow& low = kLevels[row];
  const LevelRow& high = kLevels[row + 1];
  const double share = static_cast<double>(clamped - low.elo) / (high.elo - low.elo);
  StrengthLevel level;
  level.visits = static_cast<uint64_t>(low.visits * std::pow(high.visits / low.visits, share) + 0.5);
  level.chancePermille =
      static_cast<int>(std::lround(low.chancePermille + (high.chancePermille - low.chancePermille) * share));
  level.toleranceCp = static_cast<int>(std::lround(low.toleranceCp + (high.toleranceCp - low.toleranceCp) * share));
  return level;
}

void SeedLimitedStrength(uint64_t seed) { sRandomState = seed | 1; }

bool TemptedThisMove(const StrengthLevel& level) {
  return static_cast<int>(NextRandom() % 1000) < level.chancePermille;
}

int ChooseLimitedLine(SearchThread& thread, const GameBoard& root, const RootLine* lines, int count,
                      const StrengthLevel& level) {
  const uint64_t pick = NextRandom();
  if (count <= 1 || lines[0].pv.count == 0) return 0;
  const int best = lines[0].score;
  if (best > kMateBound || best < -kMateBound) return 0;
  const int bestQuiet = QuiescenceScoreAfter(thread, root, lines[0].pv.moves[0]);
  int passing[kMaxRootLines];
  int passed = 0;
  for (int k = 1; k < count && k < kMaxRootLines; ++k) {
    const RootLine& line = lines[k];
    if (line.pv.count == 0 || line.score < best - level.toleranceCp) continue;
    if (QuiescenceScoreAfter(thread, root, line.pv.moves[0]) < bestQuiet - level.toleranceCp) continue;
    passing[passed++] = k;
  }
  return passed == 0 ? 0 : passing[pick % passed];
}

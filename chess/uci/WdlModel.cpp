#include "WdlModel.h"

#include <algorithm>
#include <cmath>

#include "Search.h"

// Fitted by chess/referee/FitWdl.py (README: the WDL model).
const WdlModel gClassicWdl = {{54.0782, -20.2416, 166.0917, -29.8449}, {155.4913, -2.6943, -43.0658, 26.0940}, 120};
// From the network's own self-play games (the first network's, which the
// second was trained on): its late-game leads draw more often. Its games end
// sooner (adjudicated), so the fit is trusted to move 80 only.
const WdlModel gNetworkWdl = {{48.5115, 49.8619, 106.3892, 119.9798}, {130.6318, 11.5510, 12.9693, 22.4445}, 80};

namespace {

double Cubic(const double* c, double x) { return c[0] + x * (c[1] + x * (c[2] + x * c[3])); }

}  // namespace

WinDrawLoss WdlFromScore(const WdlModel& model, int score, int fullMoveNumber) {
  if (score > kMateBound) return {1000, 0, 0};
  if (score < -kMateBound) return {0, 0, 1000};
  // The fit saw moves from 8 on only; beyond its last move the odds stay where they were.
  const double x = std::clamp(fullMoveNumber, 8, model.lastMove) / 64.0;
  const double a = Cubic(model.a, x);
  const double b = Cubic(model.b, x);
  const double win = 1.0 / (1.0 + std::exp((a - score) / b));
  const double loss = 1.0 / (1.0 + std::exp((a + score) / b));
  WinDrawLoss result;
  result.win = static_cast<int>(std::lround(1000.0 * win));
  result.loss = static_cast<int>(std::lround(1000.0 * loss));
  // Rounded apart the three could add to 999 or 1001: the draw takes the rest.
  result.draw = std::max(0, 1000 - result.win - result.loss);
  if (result.win + result.loss > 1000) result.loss = 1000 - result.win;
  return result;
}

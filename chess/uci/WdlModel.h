// The chance of a win, a draw and a loss behind a score, for the wdl field of
// the info lines: a model fitted to the engine's own self-play games
// (chess/referee/FitWdl.py), from the score and the move number, because the
// same lead wins less often late in a game, when fewer men are left to win with.
#pragma once

struct WdlModel {
  double a[4];  // the score at which a win is as likely as not, a cubic in the move number
  double b[4];  // how quickly the odds turn with the score, a cubic in the move number
  int lastMove;  // beyond it the odds stay as they are there: the data thins out and the cubics run away
};

// The classic evaluation's model, and the network's.
extern const WdlModel gClassicWdl;
extern const WdlModel gNetworkWdl;

struct WinDrawLoss {
  int win;   // per mille, side to move's view; the three add up to 1000
  int draw;
  int loss;
};

// A proved mate gives 1000 to the winner; every other score goes through the model.
WinDrawLoss WdlFromScore(const WdlModel& model, int score, int fullMoveNumber);

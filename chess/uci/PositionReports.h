// The reports testers ask of an engine about the current position: the leaf
// counts of "go perft N" and the terms of the evaluation ("eval").
#pragma once

#include <string>
#include <vector>

#include "Board.h"

// "go perft N" takes depths from 1 to this.
constexpr int kMaxPerftDepth = 20;
// Every perft of the fuzzing build stops at this depth.
constexpr int kFuzzPerftDepth = 2;

// One line per legal root move in the order of the move generator, the
// positions `depth - 1` plies below it ("e2e4: 20"), then "nodes N time S
// nps R" (S in seconds with three decimals): the lines of quenlark-perft.
// `stop`, when given, is asked now and then while it counts; once it says
// true the count ends: the lines of the moves counted in full, no total, and
// `stopped` set.
using PerftStopHook = bool (*)();
std::vector<std::string> PerftReport(const GameBoard& board, int depth, PerftStopHook stop = nullptr,
                                     bool* stopped = nullptr);

// The evaluation's terms for White and for Black, then the totals:
//   "term                  White   Black", then one line a term ("pawns" ...
//   "king square"), each side's own figure: the name in 21 columns, White's
//   figure in 6, Black's in 8; "positional" is the sum of the positional terms;
//   "positional difference D" (White's less Black's, clamped to +-160)
//   "eval white X" and "eval side to move Y", X from White's view.
// A position without pawns and without the material to mate says so and
// scores 0; a bare king's mop-up replaces the positional terms.
std::vector<std::string> EvaluationReport(const GameBoard& board);

// Protocol output: whole lines through the console, each flushed at once so
// that a GUI waiting on a pipe sees it without delay, and the texts they are
// made of: moves in long algebraic notation (e2e4, e7e8q, castling as the
// king's step e1g1), scores, info lines and the bestmove.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Board.h"
#include "Search.h"
#include "WdlModel.h"

void UciSendLine(std::string_view line);
// "info string " and the text: the one way the engine explains itself or a fault.
void UciSendInfoString(std::string_view text);

// "e2e4", "e7e8q"; "0000" for a move whose from is NoSquare.
std::string MoveToLAN(Move move);

// "cp 35", "mate 2", "mate -3": a score above 9936 is a mate for the side
// to move in (10000 - s + 1) / 2 moves, below -9936 a mate against it in
// (10000 + s) / 2 moves.
std::string ScoreText(int score);
// The moves to mate of a score that ScoreText writes as "mate N" with N > 0; 0 for any other score.
int MovesToMate(int score);

// The pv as LAN, replayed from `root` and cut at the first move that is not legal there.
std::string PVText(const GameBoard& root, const PrincipalVariation& pv);

enum class ScoreBound { Exact, Lower, Upper };

// The fields of one search line, written in this order:
// "info depth D seldepth S [multipv K] score cp X|mate N [wdl W D L]
//  [lowerbound|upperbound] nodes N [nps N] hashfull H [tbhits T] time MS pv LAN...".
// multipv appears when multiPV is above 0, wdl when showWdl is set; nps only
// from 1 ms on (a rate over no time is no figure); tbhits only while endgame
// tables are in use.
struct SearchInfo {
  int depth;
  int selDepth;
  int multiPV;  // 0: one line only, no multipv field
  int score;
  ScoreBound bound;
  uint64_t nodes;
  int64_t milliseconds;
  int hashfull;  // permille
  std::string pv;
  bool showWdl;
  WinDrawLoss wdl;
  int64_t tbHits = -1;  // -1: no tables, no field
};
std::string SearchInfoLine(const SearchInfo& info);

// "info depth D currmove LAN currmovenumber N".
std::string CurrentMoveLine(int depth, Move move, int number);

// "bestmove LAN" and " ponder LAN" when there is a reply to ponder on.
std::string BestMoveLine(Move best, Move ponder);

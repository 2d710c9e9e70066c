/*
 * Turns moves, scores and search figures into protocol text, and writes finished lines to the
 * console. The formatting functions only return strings; the two send functions do the printing,
 * each ending its line and flushing. PVText and the line builders all spell moves through
 * MoveToLAN, so a change there reaches every kind of line.
 */
#include "ProtocolOutput.h"

#include "Console.h"
#include "Legal.h"
#include "MakeMove.h"

void UciSendLine(std::string_view line) {
  ConsolePrint(line);
  ConsoleNewline();
  ConsoleFlush();
}

void UciSendInfoString(std::string_view text) {
  ConsolePrint("info string ");
  // A line break inside would end the protocol line early.
  for (char c : text) ConsolePrintChar(c == '\n' || c == '\r' ? ' ' : c);
  ConsoleNewline();
  ConsoleFlush();
}

std::string MoveToLAN(Move move) {
  if (move.from >= NoSquare || move.to >= NoSquare) return "0000";
  std::string text = gSquareName[move.from];
  text += gSquareName[move.to];
  // Indexed by the piece code itself, the two spaces filling the codes below Knight; the range
  // check keeps a move without promotion from adding a blank.
  static const char kPromotionLetters[] = "  nbrq";
  if (move.promotion >= Knight && move.promotion <= Queen) text += kPromotionLetters[move.promotion];
  return text;
}

// Mate scores count plies from kMateScore, 10000: 9997 is 3 plies away, (3 + 1) / 2 = "mate 2",
// and -9994 gives 6 / 2, "mate -3".
std::string ScoreText(int score) {
  if (score > kMateBound) return "mate " + std::to_string((kMateScore - score + 1) / 2);
  if (score < -kMateBound) return "mate " + std::to_string(-((kMateScore + score) / 2));
  return "cp " + std::to_string(score);
}

// The rounding must stay that of ScoreText. Being mated gives 0, so a "go mate" search does not
// stop on it.
int MovesToMate(int score) { return score > kMateBound ? (kMateScore - score + 1) / 2 : 0; }

std::string PVText(const GameBoard& root, const PrincipalVariation& pv) {
  std::string text;
  // Two boards used in turn, so that MakeChild never writes over the position it reads from.
  GameBoard boards[2];
  const GameBoard* at = &root;
  int count = pv.count < kMaxPVMoves ? pv.count : kMaxPVMoves;
  for (int i = 0; i < count; ++i) {
    // Checked before the move is played, since MakeChild's result is ignored below. A bad first
    // move leaves the text empty.
    if (!IsValidLegalMove(*at, pv.moves[i])) break;
    GameBoard& next = boards[i & 1];
    MakeChild(*at, pv.moves[i], next);
    at = &next;
    if (!text.empty()) text += ' ';
    text += MoveToLAN(pv.moves[i]);
  }
  return text;
}

std::string SearchInfoLine(const SearchInfo& info) {
  std::string line =
      "info depth " + std::to_string(info.depth) + " seldepth " + std::to_string(info.selDepth);
  if (info.multiPV > 0) line += " multipv " + std::to_string(info.multiPV);
  line += " score " + ScoreText(info.score);
  if (info.showWdl) {
    line += " wdl " + std::to_string(info.wdl.win) + " " + std::to_string(info.wdl.draw) + " " +
            std::to_string(info.wdl.loss);
  }
  if (info.bound == ScoreBound::Lower) line += " lowerbound";
  if (info.bound == ScoreBound::Upper) line += " upperbound";
  line += " nodes " + std::to_string(info.nodes);
  // Also keeps the division from zero: 50000 nodes in 20 ms give nps 2500000.
  if (info.milliseconds > 0) {
    line += " nps " + std::to_string(info.nodes * 1000 / static_cast<uint64_t>(info.milliseconds));
  }
  line += " hashfull " + std::to_string(info.hashfull);
  if (info.tbHits >= 0) line += " tbhits " + std::to_string(info.tbHits);
  line += " time " + std::to_string(info.milliseconds) + " pv " + info.pv;
  return line;
}

std::string CurrentMoveLine(int depth, Move move, int number) {
  return "info depth " + std::to_string(depth) + " currmove " + MoveToLAN(move) + " currmovenumber " +
         std::to_string(number);
}

std::string BestMoveLine(Move best, Move ponder) {
  std::string line = "bestmove " + MoveToLAN(best);
  // With no best move the line is "bestmove 0000" alone, whatever ponder holds.
  if (best.from < NoSquare && ponder.from < NoSquare) line += " ponder " + MoveToLAN(ponder);
  return line;
}

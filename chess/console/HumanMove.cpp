#include "HumanMove.h"

#include <climits>
#include <string>

#include "Console.h"
#include "Display.h"
#include "Fen.h"
#include "Legal.h"
#include "MoveGen.h"
#include "San.h"
#include "Settings.h"

namespace {

enum class LineAction { NextPrompt, Done };

std::string CleanLine(const std::string& line) {
  size_t start = 0;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  size_t end = line.size();
  while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\r' || line[end - 1] == '\n')) --end;
  return line.substr(start, end - start);
}

bool IsSpaceAscii(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Decimal number at the start of `text` after white space, with an optional sign;
// no number reads as 0, and a value beyond int saturates so it is never in range by wrapping.
int ReadLevelValue(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsSpaceAscii(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void SetLevelCommand(const std::string& line) {
  int value = ReadLevelValue(line.substr(1));
  if (line.size() > 1 && value >= 0 && value <= 24) {
    gLevel = value;
    ConsolePrint("Level set to");
    ConsolePrintNumber(value);
  } else {
    ConsolePrint("Value must be 0--24. Current level is");
    ConsolePrintNumber(gLevel);
  }
  ConsoleNewline();
}

// Looks for a b-pawn capture whose continuation matches `rest` and a bishop capture
// onto the same continuation. Check marks are left out of both sides of the comparison,
// so a capture that checks is not told apart from one that does not. On a find,
// `pawnContinuation` is the pawn capture's continuation without its check marks.
bool FindBishopPawnAmbiguity(const std::string& rest, const GameBoard& board, const Move* moves, int count,
                             std::string& pawnContinuation) {
  for (int i = 0; i < count; ++i) {
    std::string pawn = WithoutTrailingChecks(MoveToString(moves[i], board));
    if (pawn.compare(0, 2, "bx") != 0) continue;
    std::string continuation = pawn.substr(2);
    if (!SameSANText(WithoutEquals(continuation), rest, false)) continue;
    for (int j = 0; j < count; ++j) {
      std::string bishop = WithoutTrailingChecks(MoveToString(moves[j], board));
      if (bishop.compare(0, 2, "Bx") == 0 && bishop.substr(2) == continuation) {
        pawnContinuation = continuation;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

HumanInput GetHumanMove(const GameBoard& board, Move& move) {
  move = kNoMove;
  Move moves[kMaxMoves];
  int count = LegalMoves(board, moves);
  ListMoves(moves, count, board);

  bool caseSensitive = false;  // set only for the line re-read in the bishop/pawn dialogue
  for (;;) {
    ConsolePrint(caseSensitive ? "Enter move again (case sensitive): " : "Enter move or command: ");
    ConsoleFlush();
    std::string raw;
    LineStatus status = ConsoleReadLine(raw);
    if (status == LineStatus::EndOfInput) {
      ConsoleNewline();
      return HumanInput::EndOfInput;
    }
    bool rereading = caseSensitive;
    caseSensitive = false;
    if (status == LineStatus::TooLong) {
      ConsolePrint("Invalid");
      ConsoleNewline();
      continue;
    }
    std::string line = CleanLine(raw);
    char command = line.empty() ? '\0' : UpperAscii(line[0]);
    bool single = line.size() == 1;
    if (command == 'L') {
      SetLevelCommand(line);
      continue;
    }
    if ((command == 'H' || command == '?') && single) {
      DisplayHelp();
      continue;
    }
    if (command == 'F' && single) {
      ConsolePrint("FEN: \"");
      ConsolePrint(FENFromBoard(board));
      ConsolePrint("\"");
      ConsoleNewline();
      continue;
    }
    if (command == 'Q' && single) {
      ConsolePrint("For a new game, re-run Quenlark.command.");
      ConsoleNewline();
      return HumanInput::Quit;
    }
    if (command == 'S') {
      gPlayMode = gPlayMode == 1 ? 2 : 1;
      return HumanInput::Swap;
    }

    std::string text = WithoutEquals(WithoutTrailingChecks(line));
    if (!rereading && text.size() >= 2 && (text[0] == 'b' || text[0] == 'B') && (text[1] == 'x' || text[1] == 'X')) {
      std::string continuation;
      if (FindBishopPawnAmbiguity(text.substr(2), board, moves, count, continuation)) {
        ConsolePrint("Bx" + continuation + " and bx" + continuation +
                     " differ only in the case of the first character.");
        ConsoleNewline();
        caseSensitive = true;
        continue;
      }
    }
    // A NUL inside the line would cut the text short and match a prefix.
    Move found = text.find('\0') == std::string::npos ? MoveFromSANString(text.c_str(), board, rereading) : kNoMove;
    if (found.from != NoSquare) {
      move = found;
      return HumanInput::Move;
    }
    ConsolePrint("Invalid");
    ConsoleNewline();
  }
}

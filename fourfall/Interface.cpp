/*
 * Draws the board and turns typed lines into legal drops. GetHumanMove first deals with positions
 * that allow no move, then keeps asking until ReadNumber's value names a column with room. It only
 * reports the landing cell and whether it wins; the caller places the disc.
 */
#include "Interface.h"

#include <climits>
#include <string>

#include "Board.h"
#include "Console.h"

void PrintBoard(CellSet first, CellSet second, bool withNumbers) {
  for (int row = kRows - 1; row >= 0; --row) {
    for (int column = 0; column < kColumns; ++column) {
      CellSet cell = CellBit(row * 8 + column);
      ConsolePrint((first & cell) ? "X " : (second & cell) ? "O " : ". ");
    }
    ConsoleNewline();
  }
  if (withNumbers) {
    ConsoleNewline();
    ConsolePrint("1 2 3 4 5 6 7");
    ConsoleNewline();
  }
}

int ReadNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() &&
         (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\v' || text[i] == '\f')) {
    ++i;
  }
  bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  long long value = 0;
  // One above INT_MAX, the magnitude of INT_MIN, so both ends can be reached: 2147483649 is held
  // at 2147483648 and returned as 2147483647, or as -2147483648 after a minus sign.
  const long long limit = static_cast<long long>(INT_MAX) + 1;
  // Reading stops at the first other character, so "4x" gives 4 and "x4" gives 0.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > limit) value = limit;  // stays far from overflowing long long
  }
  if (negative) return static_cast<int>(-value < INT_MIN ? INT_MIN : -value);
  return static_cast<int>(value > INT_MAX ? INT_MAX : value);
}

int GetHumanMove(CellSet mine, CellSet theirs, uint8_t& move) {
  move = kNoMove;
  // Tested before the lines, so a full board returns 0 even if it holds a four.
  if (IsDrawn(mine, theirs)) return 0;
  if (HasConnectedFour(theirs)) {
    ConsolePrint(" GetHumanMove: opponent has already won");
    ConsoleNewline();
    return -999;
  }
  if (HasConnectedFour(mine)) {
    ConsolePrint("GetHumanMove: illegal position");
    ConsoleNewline();
    return 0;
  }

  std::string line;
  for (;;) {
    ConsolePrint("Column (1 to 7) in which to drop: ");
    ConsoleFlush();
    LineStatus status = ConsoleReadLine(line);
    if (status == LineStatus::EndOfInput) {
      ConsoleNewline();
      return kHumanEndOfInput;
    }
    int number = status == LineStatus::Ok ? ReadNumber(line) : 0;  // an overlong line is invalid
    if (number < 1 || number > kColumns) {
      ConsolePrint("Invalid");
      ConsoleNewline();
      continue;
    }
    uint8_t cell = GetMoveForColumn(mine | theirs, number - 1);
    // A full column gives 56 or more, which must never reach the caller as a cell.
    if (cell >= kFullColumnMarker) {
      ConsolePrint("Column");
      ConsolePrintNumber(number);
      ConsolePrint(" is full");
      ConsoleNewline();
      continue;
    }
    move = cell;
    // The drop is tried on a temporary set; mine stays unchanged.
    return HasConnectedFour(mine | CellBit(cell)) ? 999 : 0;
  }
}

/*
 * Draws the greeting, help and board as plain text mixed with terminal escape sequences for colour
 * and weight. DisplayBoard goes through the squares in the order the viewer sees them and takes
 * each cell's text from PieceSymbolUTF8, adding the colours itself. A colour stays on until the
 * reset sequence is printed, so each routine here ends its styled runs with one.
 */
#include "Display.h"

#include "Console.h"
#include "Settings.h"

namespace {

constexpr const char* kBold = "\x1b[1m";
constexpr const char* kReset = "\x1b[0m";
constexpr const char* kBlack = "\x1b[30m";
constexpr const char* kRed = "\x1b[31m";
constexpr const char* kGrey = "\x1b[37m";
constexpr const char* kBorder = "    +---+---+---+---+---+---+---+---+";

void PrintHeading(const char* heading) {
  ConsolePrint(kBold);
  ConsolePrint(heading);
  ConsoleNewline();
  ConsolePrint(kReset);
}

}  // namespace

void ConsoleGreetUser() {
  ConsolePrint(kBold);
  ConsoleNewline();
  ConsolePrint("Quenlark ");
  ConsolePrint("1.4");
  ConsolePrint("   [compiled 32-bit; console version]");
  ConsoleNewline();
  ConsolePrint(kReset);
  ConsolePrint(
      "If chessboard display is garbled, set Console.app Preferences > Advanced > Character encoding: "
      "Unicode(UTF-8). Alternatively you can rebuild Quenlark with  _terminalIsUTF8Aware = 0  to display a "
      "plain ASCII board.");
  ConsoleNewline();
}

void DisplayHelp() {
  ConsolePrint(kBold);
  ConsoleNewline();
  ConsolePrint("Move entry:");
  ConsoleNewline();
  ConsolePrint(kReset);
  ConsolePrint("Enter a move in Standard Algebraic Notation. Legal moves are listed below the board display. ");
  ConsolePrint(
      "Entry is case-insensitive except for the special instances Bx... and bx... when both are legal "
      "captures of the same piece. ");
  ConsolePrint("The check symbol '+' and pawn promotion symbol '=' are optional.");
  ConsoleNewline();
  ConsoleNewline();
  PrintHeading("Stopping the search:");
  ConsolePrint(
      "When Quenlark is thinking, you can press the <esc> key to force immediate play of the best move "
      "found so far.");
  ConsoleNewline();
  ConsoleNewline();
  PrintHeading("Commands:");
  ConsolePrint("  L <number>     Set the skill level (0--24). Current level is");
  ConsolePrintNumber(gLevel);
  ConsolePrint(".");
  ConsoleNewline();
  ConsolePrint("  S              Swap sides.");
  ConsoleNewline();
  ConsolePrint("  F              Show current position in Forsythe-Edwards notation.");
  ConsoleNewline();
  ConsolePrint("  H or ?         Display this help.");
  ConsoleNewline();
  ConsolePrint("  Q              Quit. For a new game, re-run Quenlark.command.");
  ConsoleNewline();
  ConsoleNewline();
}

std::string PieceSymbolUTF8(int square, int shade, int dots, const GameBoard& board) {
  int type = board.squares[square];
  if (type == Empty || type > King) return shade && dots ? " \xc2\xb7 " : "   ";
  // side[0] is the side to move, not a fixed colour, so Black has to be looked up by its colour.
  const BoardSide& black = board.side[0].colour == Black ? board.side[0] : board.side[1];
  // White symbols run king..pawn from U+2654; each black symbol is its white one plus 6.
  int code = 0x265A - type + ((black.pieces >> square) & 1 ? 6 : 0);
  std::string cell = " ";
  // Encodes the code point as three UTF-8 bytes, from its top 4, middle 6 and low 6 bits. A white
  // king is 0x265A - 6 = 0x2654 and gives E2 99 94; a black pawn is 0x265A - 1 + 6 = 0x265F and
  // gives E2 99 9F.
  cell += static_cast<char>(0xE0 | (code >> 12));
  cell += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  cell += static_cast<char>(0x80 | (code & 0x3F));
  cell += ' ';
  return cell;
}

void DisplayBoard(const GameBoard& board, int mode, int from, int to) {
  bool fromBlack = mode == 2;
  ConsolePrint(kBorder);
  ConsoleNewline();
  for (int row = 0; row < 8; ++row) {
    // Rows are printed from the top down, so White's view starts at rank index 7 and Black's at 0.
    // The first cell is square 7 * 8 + 0 = 56 (a8) for White and 0 * 8 + 7 = 7 (h1) for Black.
    int rank = fromBlack ? row : 7 - row;
    ConsolePrint(kGrey);
    ConsolePrintNumber(rank + 1);
    ConsolePrint("  ");
    ConsolePrint(kBlack);
    for (int column = 0; column < 8; ++column) {
      int file = fromBlack ? 7 - column : column;
      int square = rank * 8 + file;
      int shade = (file + rank) % 2 == 0;  // a1 is dark
      ConsolePrint("|");
      int shown = square;
      if (square == from) {
        // The board already has the move made, so the origin is empty there and the man is read
        // from the target square.
        shown = to;  // the origin shows the man that moved, faint
        ConsolePrint(kGrey);
      }
      if (square == to) ConsolePrint(kRed);
      ConsolePrint(kBold);
      // With an origin but no target, `shown` would be 64, one past the last square; the test
      // prints a blank cell and keeps that index away from the board.
      ConsolePrint(shown < NoSquare ? PieceSymbolUTF8(shown, shade, 1, board) : "   ");
      // Ends both the bold and any last-move colour, so a mark stays within its own cell.
      ConsolePrint(kReset);
    }
    ConsolePrint("|");
    ConsoleNewline();
    ConsolePrint(kBorder);
    ConsoleNewline();
  }
  ConsolePrint(kGrey);
  ConsolePrint(fromBlack ? "      h   g   f   e   d   c   b   a" : "      a   b   c   d   e   f   g   h");
  ConsoleNewline();
  ConsolePrint(kReset);
}

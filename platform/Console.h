// Console: line-oriented text output that knows its column, and line input.
//
// The column is what the user sees since the last line break: an escape
// sequence advances nothing and a UTF-8 character counts once, so padding
// works after coloured or Unicode text. Tests swap the real streams for
// in-memory ones behind the same calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr int kMaxLineLength = 255;

void ConsolePrint(std::string_view text);
void ConsolePrintChar(char c);
void ConsoleNewline();
void ConsoleFlush();
int ConsoleColumn();

// Spaces until the line holds `column` characters; none if it already does.
void ConsolePadToColumn(int column);

// Number text: one space before a number that is not negative, "-" before a negative one.
void ConsolePrintNumber(long long value);
std::string NumberText(long long value);

// Number picture with three integer places and `decimals` decimals ("###.#", "###.##"),
// right-aligned, for a value given in thousandths. Rounds to the nearest last decimal,
// exact halves away from zero; a value needing more integer places widens the field.
void ConsolePrintPicture(long long thousandths, int decimals);
std::string PictureText(long long thousandths, int decimals);

enum class LineStatus { Ok, TooLong, EndOfInput };

// Reads one line without its line break into `line` (at most kMaxLineLength characters).
// A longer line is consumed whole and reported as TooLong with `line` empty.
// EndOfInput only when no character at all was left to read.
// The keys kept by ConsoleKeepTypedKeys come first, printed as they are taken (the
// terminal showed none of them); the line reads on from standard input only when
// they hold no whole line. Esc and the sequences it begins never reach the line.
LineStatus ConsoleReadLine(std::string& line);

// Keys the terminal delivered while the computer thought, in the order typed: kept
// (within a fixed-size buffer, and edited by the erase, kill and end-of-input keys)
// until the next line is read.
void ConsoleKeepTypedKeys(const unsigned char* keys, size_t count);

// In-memory streams for tests: input is served from `input`, output is kept until taken.
void ConsoleRedirectForTest(std::string_view input);
std::string ConsoleTakeOutput();
void ConsoleRestoreStandardStreams();
bool ConsoleIsRedirected();

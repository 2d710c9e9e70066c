/*
 * Sends text to stdout or to a memory buffer and follows the cursor column from the bytes printed.
 * A line is read by taking bytes from the type-ahead buffer first, then from standard input or the
 * test text through the escape filter. Keys kept for later pass that filter before they are
 * stored, so stored bytes are not filtered again when taken. Redirecting and restoring both drop
 * pending keys and reset the column, so neither carries over from one stream to the other.
 */
#include "Console.h"

#include <cstdio>
#include <cstdlib>

#include "KeyFilter.h"
#include "TypeAhead.h"

namespace {

bool sRedirected = false;
std::string sTestInput;
size_t sTestInputPos = 0;
std::string sTestOutput;
int sColumn = 0;
bool sInEscape = false;
// One filter for everything the keyboard sends, typed ahead or at the prompt, so a
// sequence cut by the end of the computer's turn is still recognised.
EscapeFilter sKeyFilter = {};
// Bytes the last filter step released but the reader has not handed out yet; one typed byte can
// release two, as Esc O 5 yields O and 5.
unsigned char sFiltered[2];
int sFilteredCount = 0;
int sFilteredPos = 0;
// Set while echoed keys still wait in stdout's buffer, so that one flush before reading the
// keyboard serves them all.
bool sEchoUnflushed = false;
constexpr int kLineOverflow = -2;  // the kept line did not fit: it ends here, too long

// Escape sequences (ESC [ ... final letter) do not move the cursor.
void AdvanceColumn(unsigned char c) {
  if (sInEscape) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) sInEscape = false;
    return;
  }
  if (c == 27) {
    sInEscape = true;
  } else if (c == '\n') {
    sColumn = 0;
  } else if (c == '\b') {
    if (sColumn > 0) --sColumn;
  } else if ((c & 0xC0) != 0x80) {
    ++sColumn;  // a UTF-8 continuation byte belongs to the character before it
  }
}

int ReadInputChar() {
  if (sRedirected) {
    if (sTestInputPos >= sTestInput.size()) return EOF;
    // Without the cast a byte of 0xFF could be taken for EOF where char is signed.
    return static_cast<unsigned char>(sTestInput[sTestInputPos++]);
  }
  return std::getchar();
}

// Standard input without its Esc sequences.
int ReadFilteredChar() {
  // Loops because a byte may release nothing: for an arrow key, Esc [ A, three bytes are read and
  // dropped before a later one is returned.
  while (sFilteredPos == sFilteredCount) {
    sFilteredPos = 0;
    int c = ReadInputChar();
    if (c == EOF) {
      // An O held back after Esc is still delivered at the end of input; the next call reads again
      // and then reports EOF.
      sFilteredCount = EndTypedBytes(sKeyFilter, sFiltered);
      if (sFilteredCount == 0) return EOF;
    } else {
      sFilteredCount = FilterTypedByte(sKeyFilter, static_cast<unsigned char>(c), sFiltered);
    }
  }
  return sFiltered[sFilteredPos++];
}

// The next byte of a line: first the keys typed while the computer thought, shown now
// because the terminal did not echo them, then standard input.
int ReadLineChar() {
  int kept = TypeAheadTake();
  if (kept >= 0) {
    ConsolePrintChar(static_cast<char>(kept));
    sEchoUnflushed = true;
    return kept;
  }
  if (kept == kTypeAheadEnd) return EOF;
  if (kept == kTypeAheadOverflow) {
    ConsoleNewline();
    return kLineOverflow;
  }
  if (sEchoUnflushed) {
    ConsoleFlush();
    sEchoUnflushed = false;
  }
  return ReadFilteredChar();
}

void ResetKeyboardInput() {
  TypeAheadClear();
  sKeyFilter = {};
  sFilteredCount = sFilteredPos = 0;
  sEchoUnflushed = false;
}

}  // namespace

void ConsolePrint(std::string_view text) {
  for (char c : text) AdvanceColumn(static_cast<unsigned char>(c));
  if (sRedirected) {
    sTestOutput.append(text);
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
}

void ConsolePrintChar(char c) { ConsolePrint(std::string_view(&c, 1)); }

void ConsoleNewline() { ConsolePrintChar('\n'); }

void ConsoleFlush() {
  if (!sRedirected) std::fflush(stdout);
}

int ConsoleColumn() { return sColumn; }

void ConsolePadToColumn(int column) {
  while (sColumn < column) ConsolePrintChar(' ');
}

std::string NumberText(long long value) {
  char text[32];
  std::snprintf(text, sizeof text, value < 0 ? "%lld" : " %lld", value);
  return text;
}

void ConsolePrintNumber(long long value) { ConsolePrint(NumberText(value)); }

std::string PictureText(long long thousandths, int decimals) {
  long long unit = decimals == 1 ? 100 : decimals == 2 ? 10 : 1;
  bool negative = thousandths < 0;
  // Negated in unsigned arithmetic because the magnitude of the lowest long long does not fit the
  // signed type.
  unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(thousandths)
                                          : static_cast<unsigned long long>(thousandths);
  // For 1250 thousandths and one decimal, (1250 + 50) / 100 = 13, which the divisor 10 splits into
  // 1.3, padded to 4 + 1 = 5 characters. A minus sign uses up one of the three integer places.
  unsigned long long scaled = (magnitude + unit / 2) / unit;  // halves away from zero
  unsigned long long divisor = decimals == 1 ? 10 : decimals == 2 ? 100 : 1000;
  char text[48];
  // Without decimals the value is rounded to a whole number and not padded: 1500 gives 2.
  if (decimals <= 0) {
    std::snprintf(text, sizeof text, "%s%llu", negative ? "-" : "", (magnitude + 500) / 1000);
  } else {
    char body[40];
    std::snprintf(body, sizeof body, "%s%llu.%0*llu", negative ? "-" : "", scaled / divisor,
                  decimals, scaled % divisor);
    std::snprintf(text, sizeof text, "%*s", 4 + decimals, body);
  }
  return text;
}

void ConsolePrintPicture(long long thousandths, int decimals) {
  ConsolePrint(PictureText(thousandths, decimals));
}

LineStatus ConsoleReadLine(std::string& line) {
  line.clear();
  int c = ReadLineChar();
  if (c == EOF) return LineStatus::EndOfInput;
  bool tooLong = false;
  while (c != EOF && c != '\n') {
    if (c == kLineOverflow) {
      line.clear();
      return LineStatus::TooLong;
    }
    if (!tooLong) {
      if (static_cast<int>(line.size()) < kMaxLineLength) {
        line.push_back(static_cast<char>(c));
      } else {
        // Reading goes on to the line break with the text dropped, so the tail of a long line is
        // not taken for the next line.
        tooLong = true;
        line.clear();
      }
    }
    c = ReadLineChar();
  }
  return tooLong ? LineStatus::TooLong : LineStatus::Ok;
}

void ConsoleKeepTypedKeys(const unsigned char* keys, size_t count) {
  unsigned char released[2];
  for (size_t i = 0; i < count; ++i) {
    int n = FilterTypedByte(sKeyFilter, keys[i], released);
    for (int j = 0; j < n; ++j) TypeAheadKeep(released[j]);
  }
}

void ConsoleRedirectForTest(std::string_view input) {
  ResetKeyboardInput();
  sRedirected = true;
  sTestInput.assign(input);
  sTestInputPos = 0;
  sTestOutput.clear();
  sColumn = 0;
  sInEscape = false;
}

std::string ConsoleTakeOutput() {
  std::string out;
  // The swap empties the buffer, so each call returns only what was printed since the last one;
  // the column is left as it stands.
  out.swap(sTestOutput);
  return out;
}

void ConsoleRestoreStandardStreams() {
  ResetKeyboardInput();
  sRedirected = false;
  sTestOutput.clear();
  sTestInput.clear();
  sTestInputPos = 0;
  sColumn = 0;
  sInEscape = false;
}

bool ConsoleIsRedirected() { return sRedirected; }

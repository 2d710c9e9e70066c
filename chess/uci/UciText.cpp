/*
 * Converts between protocol text and the engine's own moves, scores and integers. The parsers
 * check the whole word and report a bad one by returning false, leaving their output argument
 * untouched. None of them prints anything, so the wording of a fault is left to the caller.
 */
#include "UciText.h"

#include "Lan.h"
#include "Search.h"

// The words are views into the caller's text, which must outlive them and stay unchanged. An empty
// or blank line gives an empty list.
std::vector<std::string_view> SplitWords(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // After trailing separators start equals i at the end of the line, and no empty word is
    // stored.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::string MoveToLAN(Move move) {
  if (move.from >= NoSquare || move.to >= NoSquare) return "0000";
  std::string text = gSquareName[move.from];
  text += gSquareName[move.to];
  // The two blanks pad the string so that the promotion piece's value is itself the index of its
  // letter.
  static const char kPromotionLetters[] = "  nbrq";
  if (move.promotion >= Knight && move.promotion <= Queen) text += kPromotionLetters[move.promotion];
  return text;
}

bool ParseLANShape(std::string_view word, Move& move) {
  if (word.size() != 4 && word.size() != 5) return false;
  for (int i = 0; i < 4; i += 2) {
    if (word[i] < 'a' || word[i] > 'h' || word[i + 1] < '1' || word[i + 1] > '8') return false;
  }
  if (word.size() == 5 && word[4] != 'n' && word[4] != 'b' && word[4] != 'r' && word[4] != 'q') return false;
  // The book's reader does the arithmetic once the shape is known to be sound.
  char text[6] = {};
  // copy writes no terminator; the zeroed sixth byte ends even a five-character move.
  word.copy(text, word.size());
  move = MoveFromLANString(text);
  return true;
}

// With a mate score of 10000, 9997 gives (3 + 1) / 2, "mate 2", and -9994 gives 6 / 2, "mate -3".
std::string ScoreText(int score) {
  if (score > kMateBound) return "mate " + std::to_string((kMateScore - score + 1) / 2);
  if (score < -kMateBound) return "mate " + std::to_string(-((kMateScore + score) / 2));
  return "cp " + std::to_string(score);
}

bool ParseInteger(std::string_view word, int64_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '-' || word[i] == '+')) {
    negative = word[i] == '-';
    ++i;
  }
  if (i == word.size()) return false;
  uint64_t magnitude = 0;
  for (; i < word.size(); ++i) {
    char c = word[i];
    if (c < '0' || c > '9') return false;
    // Tested before multiplying, so the magnitude never exceeds INT64_MAX and can be negated
    // without overflow. The price is that the lowest int64 value is refused too.
    if (magnitude > (static_cast<uint64_t>(INT64_MAX) - static_cast<uint64_t>(c - '0')) / 10) return false;
    magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
  }
  value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

bool SameWordIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

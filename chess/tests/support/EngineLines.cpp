/*
 * Splits engine output into lines and words with string streams, and builds the field lookup on
 * the word splitter.
 */
#include "EngineLines.h"

#include <sstream>

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string Field(const std::string& line, const std::string& name, int words) {
  // The spaces on both sides keep a name from matching inside a longer word, and + 2 skips them:
  // "score" with two words gives "cp 12" from "depth 5 score cp 12 nodes 9".
  const size_t at = line.find(" " + name + " ");
  if (at == std::string::npos) return "";
  const std::vector<std::string> rest = Words(line.substr(at + name.size() + 2));
  std::string text;
  for (int i = 0; i < words && i < static_cast<int>(rest.size()); ++i) {
    if (i > 0) text += ' ';
    text += rest[i];
  }
  return text;
}

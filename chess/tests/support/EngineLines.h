// The engine's output read the way the tests read it: lines, words, and the
// figure after a field's name in an info line.
#pragma once

#include <string>
#include <vector>

// The lines of a text, without their line breaks.
std::vector<std::string> Lines(const std::string& text);
// The words of a line, split at runs of white space.
std::vector<std::string> Words(const std::string& line);
// The `words` words after ` name ` in `line` (one space between them), or ""
// when the name is not there.
std::string Field(const std::string& line, const std::string& name, int words = 1);

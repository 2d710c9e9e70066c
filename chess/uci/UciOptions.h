// The "uci" greeting with the engine's options, and "setoption".
#pragma once

#include <string_view>
#include <vector>

constexpr const char* kEngineName = "Quenlark";
constexpr const char* kEngineAuthor = "the Quenlark developers";
constexpr int kDefaultHashMebibytes = 32;

// OwnBook: answer from the opening book (the internal one, or "book_big.qbk"
// beside the executable) whenever the position is in it and the search runs
// under a clock or a move time.
extern bool gUciOwnBook;

// The reply to "uci": id lines, one line per option, "uciok".
void SendUciIdentification();

// The words after "setoption"; a fault is reported as an info string and changes nothing.
void SetUciOption(const std::vector<std::string_view>& words);

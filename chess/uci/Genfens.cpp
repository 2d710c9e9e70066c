#include "Genfens.h"

#include <algorithm>
#include <fstream>
#include <unordered_set>

#include "Castling.h"
#include "CommandInput.h"
#include "Fen.h"
#include "GamePosition.h"
#include "Legal.h"
#include "ProtocolOutput.h"
#include "Random.h"
#include "RootSearch.h"
#include "Search.h"
#include "SearchRun.h"
#include "SearchThread.h"
#include "TranspositionTable.h"

namespace {

// 0 to count - 1; the multiply-shift keeps it exact and free of library choices.
uint64_t RandomBelow(uint64_t& state, uint64_t count) {
  return static_cast<uint64_t>((static_cast<unsigned __int128>(SplitMix64(state)) * count) >> 64);
}

bool ParseSeed(std::string_view word, uint64_t& seed) {
  if (word.empty()) return false;
  seed = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (seed > (UINT64_MAX - digit) / 10) return false;
    seed = seed * 10 + digit;
  }
  return true;
}

// A book line as a FEN: the first four fields, the two counters when the line
// has them (FEN) or "0 1" (EPD, whose operations follow the four fields).
std::string BookLineFen(std::string_view line) {
  const std::vector<std::string_view> words = SplitWords(line);
  if (words.size() < 4) return "";
  int64_t halfMoves = 0;
  int64_t fullMoves = 0;
  const bool counters = words.size() >= 6 && ParseInteger(words[4], halfMoves) && ParseInteger(words[5], fullMoves);
  std::string fen;
  for (size_t i = 0; i < (counters ? 6u : 4u); ++i) {
    if (i > 0) fen.push_back(' ');
    fen.append(words[i]);
  }
  if (!counters) fen.append(" 0 1");
  return fen;
}

// The FENs of the book's readable lines; blank lines and lines starting with '#' are passed over.
bool ReadBook(const std::string& path, std::vector<std::string>& fens, std::string& fault) {
  std::ifstream file(path);
  if (!file) {
    fault = "genfens: cannot read the book " + path;
    return false;
  }
  const CastlingLayout layout = gCastling;  // each check of a line sets the layout
  std::string line;
  int number = 0;
  while (std::getline(file, line)) {
    ++number;
    const std::vector<std::string_view> words = SplitWords(line);
    if (words.empty() || words[0][0] == '#') continue;
    const std::string fen = BookLineFen(line);
    GameBoard board;
    FenError error;
    if (fen.empty() || !ReadFEN(fen.c_str(), board, error)) {
      gCastling = layout;
      fault = "genfens: the book " + path + " line " + std::to_string(number) + " is no FEN or EPD" +
              (error.message.empty() ? std::string() : " (" + error.message + ")");
      return false;
    }
    fens.push_back(fen);
  }
  gCastling = layout;
  if (fens.empty()) {
    fault = "genfens: the book " + path + " holds no position";
    return false;
  }
  return true;
}

bool MoveBefore(Move a, Move b) {
  if (a.from != b.from) return a.from < b.from;
  if (a.to != b.to) return a.to < b.to;
  return a.promotion < b.promotion;
}

GameHistory sWalk;  // the candidate's plies, with their chain for the search's repetition checks

// Plays `plies` random legal moves from `fen`; false when the walk meets a
// position with no move (the candidate is dropped).
bool RandomWalk(const std::string& fen, int plies, uint64_t& random) {
  GameBoard start;
  FenError error;
  if (!ReadFEN(fen.c_str(), start, error)) return false;
  ResetHistory(sWalk, start);
  for (int ply = 0; ply <= plies; ++ply) {
    Move legal[kMaxMoves];
    const int count = LegalMoves(CurrentPosition(sWalk), legal);
    if (count == 0) return false;
    if (ply == plies) return true;  // the candidate has a move to play
    // The supply's order may follow the search's histories; a fixed order keeps the seed's choice.
    std::sort(legal, legal + count, MoveBefore);
    const Move move = legal[RandomBelow(random, static_cast<uint64_t>(count))];
    PlayIntoHistory(sWalk, Move{move.from, move.to, move.promotion, 0});
  }
  return true;
}

// The score of a depth-limited search from an empty table, side to move's view.
int JudgeCandidate(const GameBoard& board) {
  ClearTranspositionTable();
  sProgStartTime = MicrosecondClock();
  PrincipalVariation pv;
  pv.count = 0;
  constexpr int kNoTimeLimitMs = 1 << 30;
  return IterativeDeepening(gMainSearchThread, board, kGenfensSearchDepth, kNoTimeLimitMs, kNoTimeLimitMs,
                            kNoTimeLimitMs, pv);
}

}  // namespace

bool RunGenfens(const std::vector<std::string_view>& words, std::string& fault) {
  int64_t count = 0;
  if (words.empty() || !ParseInteger(words[0], count) || count < 1 || count > kGenfensMaxCount) {
    fault = "genfens: expected a count from 1 to " + std::to_string(kGenfensMaxCount) +
            ", as in \"genfens 10 seed 1 book None\"";
    return false;
  }
  bool seedGiven = false;
  uint64_t seed = 0;
  std::string bookPath = "None";
  // Words after the pairs ("extra") are the framework's own and change nothing here.
  for (size_t i = 1; i + 1 < words.size(); i += 2) {
    if (words[i] == "seed") {
      if (!ParseSeed(words[i + 1], seed)) {
        fault = "genfens: the seed must be a whole number from 0 to " + std::to_string(UINT64_MAX) + ", not " +
                std::string(words[i + 1]);
        return false;
      }
      seedGiven = true;
    } else if (words[i] == "book") {
      bookPath = std::string(words[i + 1]);
    } else {
      break;
    }
  }
  if (!seedGiven) {
    fault = "genfens: the seed is missing, as in \"genfens 10 seed 1 book None\"";
    return false;
  }
  std::vector<std::string> starts;
  const bool fromBook = bookPath != "None";
  if (fromBook) {
    if (!ReadBook(bookPath, starts, fault)) return false;
  } else {
    starts.push_back(kStandardStartFEN);
  }

  const CastlingLayout layout = gCastling;  // every set-up replaces it; the engine's position keeps its own
  // Nothing typed may end a judging search early: the input waits for the next command.
  SetSearchKeyPollHook(nullptr);
  uint64_t random = seed;
  std::unordered_set<uint64_t> seen;
  std::vector<std::string> found;
  const int64_t maxAttempts = 200 * count + 1000;
  for (int64_t attempt = 0; attempt < maxAttempts && static_cast<int64_t>(found.size()) < count; ++attempt) {
    const std::string& start = starts[RandomBelow(random, starts.size())];
    // An odd number of plies as often as an even one, so either side is to move.
    const int plies = (fromBook ? 2 : 8) + static_cast<int>(RandomBelow(random, 2));
    if (!RandomWalk(start, plies, random)) continue;
    const GameBoard& board = CurrentPosition(sWalk);
    if (seen.count(board.hashKey) != 0) continue;
    seen.insert(board.hashKey);
    const int score = JudgeCandidate(board);
    if (score < -kGenfensMarginCp || score > kGenfensMarginCp) continue;
    found.push_back(FENFromBoard(board));
  }
  InstallSearchInputHook();
  gCastling = layout;
  if (static_cast<int64_t>(found.size()) < count) {
    fault = "genfens: found only " + std::to_string(found.size()) + " of " + std::to_string(count) +
            " balanced positions";
    return false;
  }
  for (const std::string& fen : found) UciSendLine("info string genfens " + fen);
  return true;
}

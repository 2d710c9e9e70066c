// Games from elsewhere as training data: PGN as match runners write it (tag
// pairs, then the moves in SAN, a comment after each move such as
// "{+0.31/14 0.512s}", "{-M5/20 1.0s}" or "{book}", the result last) turned
// into the records the self-play writes.
//
// A record is kept for a position whose move came with a search score, when
// that score is no mate and the side to move is not in check and the move
// played is neither a capture nor a promotion, as the self-play keeps them.
// The score is the mover's (the engine that played the move), in centipawns.
// A game that does not read (an unknown tag line, a move that is not legal,
// a bad FEN tag, a comment or variation left open, no result or "*") is
// skipped whole and counted; nothing in the text can stop the reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "TrainingRecord.h"

struct PgnTally {
  uint64_t games = 0;      // games met in the text, read or not
  uint64_t skipped = 0;    // games that did not read, or had no result
  uint64_t positions = 0;  // records kept
  std::vector<std::string> faults;  // "game N: why" for each skipped game, N counted from 1
};

// Reads every game of `text` and appends the records of the games that read
// to `records`; game numbers (the records' `game`) go on from tally.games.
void PgnGamesToRecords(std::string_view text, std::vector<TrainingRecord>& records, PgnTally& tally);

// The score of a match runner's move comment in centipawns ("+0.31/14 0.512s"
// gives 31); false for a mate ("-M5/20"), "book" or any other comment.
bool PgnCommentScore(std::string_view comment, int& centipawns);

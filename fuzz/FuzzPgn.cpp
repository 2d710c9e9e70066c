// PGN text to the reader of match runners' games. Whatever the text, the
// reader ends; every game is counted as read or skipped (with one reason
// each), and every record kept is a well-formed position of the side to move
// with a score short of a mate and a result for that side.
#include <string>
#include <vector>

#include "ChessReference.h"
#include "Fen.h"
#include "FuzzCheck.h"
#include "PgnGames.h"
#include "Search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInitChess();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<TrainingRecord> records;
  PgnTally tally;
  PgnGamesToRecords(text, records, tally);
  FUZZ_REQUIRE(tally.positions == records.size(), "positions " + std::to_string(tally.positions) + " for " +
                                                      std::to_string(records.size()) + " records");
  FUZZ_REQUIRE(tally.skipped <= tally.games && tally.faults.size() == tally.skipped, "the tally of skipped games");
  for (const TrainingRecord& record : records) {
    RecordMan men[32];
    FUZZ_REQUIRE(UnpackRecordMen(record, men) > 0, "a record that does not unpack");
    const std::string fen = RecordToFEN(record);
    GameBoard board;
    FenError error;
    FUZZ_REQUIRE(ReadFEN(fen.c_str(), board, error), "the record " + fen + " does not read: " + error.message);
    FUZZ_REQUIRE(record.score >= -kMateBound && record.score <= kMateBound, "score " + std::to_string(record.score));
    FUZZ_REQUIRE(record.result <= ResultWin, "result " + std::to_string(record.result));
    FUZZ_REQUIRE(record.game < tally.games, "game " + std::to_string(record.game));
  }
  return 0;
}

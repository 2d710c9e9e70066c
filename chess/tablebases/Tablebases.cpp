#include "Tablebases.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include <tbprobe.h>

#include "Castling.h"
#include "Fen.h"
#include "Legal.h"
#include "MakeMove.h"

namespace {

int sMaxMen = 0;
bool sLoaded = false;

// Fathom prints with printf and perror: standard output and standard error
// are pointed at a scratch file while it loads, maps and frees, and what it
// wrote is handed back as lines.
struct OutputCapture {
  FILE* file = nullptr;
  int savedOut = -1;
  int savedErr = -1;
};

void BeginCapture(OutputCapture& capture) {
  std::fflush(stdout);
  std::fflush(stderr);
  capture.file = std::tmpfile();
  if (capture.file == nullptr) {
    // Without a scratch file the library's lines would reach the GUI: standard output goes nowhere meanwhile.
    capture.file = std::fopen("/dev/null", "w+");
    if (capture.file == nullptr) return;
  }
  capture.savedOut = dup(STDOUT_FILENO);
  capture.savedErr = dup(STDERR_FILENO);
  dup2(fileno(capture.file), STDOUT_FILENO);
  dup2(fileno(capture.file), STDERR_FILENO);
}

std::vector<std::string> EndCapture(OutputCapture& capture) {
  std::vector<std::string> lines;
  std::fflush(stdout);
  std::fflush(stderr);
  if (capture.savedOut >= 0) {
    dup2(capture.savedOut, STDOUT_FILENO);
    close(capture.savedOut);
  }
  if (capture.savedErr >= 0) {
    dup2(capture.savedErr, STDERR_FILENO);
    close(capture.savedErr);
  }
  if (capture.file == nullptr) return lines;
  std::rewind(capture.file);
  std::string line;
  int c;
  while ((c = std::fgetc(capture.file)) != EOF) {
    if (c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  std::fclose(capture.file);
  return lines;
}

// "KQvKR": the white men before the v, the black ones after it, each side's king first.
bool ParseTableName(const std::string& name, std::string& white, std::string& black) {
  const size_t v = name.find('v');
  if (v == std::string::npos) return false;
  white = name.substr(0, v);
  black = name.substr(v + 1);
  auto valid = [](const std::string& men) {
    if (men.empty() || men[0] != 'K') return false;
    for (size_t i = 1; i < men.size(); ++i) {
      if (std::string("QRBNP").find(men[i]) == std::string::npos) return false;
    }
    return true;
  };
  return valid(white) && valid(black) && white.size() + black.size() <= 7 && white.size() + black.size() > 2;
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The table names (without extension) of the WDL files in `folder`.
std::vector<std::string> TablesInFolder(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    std::string file = entry->d_name;
    if (file.size() <= 5 || file.compare(file.size() - 5, 5, ".rtbw") != 0) continue;
    std::string name = file.substr(0, file.size() - 5), white, black;
    if (ParseTableName(name, white, black)) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// A legal position with exactly the table's men: the kings in the corners
// a1 and h8, White's other men along one rank from `file` on and Black's
// along another, the ranks moved towards the middle until the position is legal.
bool TablePosition(const std::string& white, const std::string& black, int file, bool whiteToMove, GameBoard& board) {
  for (int step = 0; step < 3; ++step) {
    char squares[64] = {};
    squares[A1] = 'K';
    squares[H8] = 'k';
    for (size_t i = 1; i < white.size(); ++i) squares[(1 + step) * 8 + file + static_cast<int>(i) - 1] = white[i];
    for (size_t i = 1; i < black.size(); ++i)
      squares[(6 - step) * 8 + file + static_cast<int>(i) - 1] = static_cast<char>(black[i] - 'A' + 'a');
    std::string fen = FENPlacement(squares);
    fen += whiteToMove ? " w - - 0 1" : " b - - 0 1";
    FenError error;
    if (ReadFEN(fen.c_str(), board, error)) return true;
  }
  return false;
}

struct FathomPosition {
  uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
  unsigned ep;
  bool whiteToMove;
};

FathomPosition ToFathom(const GameBoard& board) {
  const BoardSide& mover = board.side[0];
  const BoardSide& other = board.side[1];
  const bool whiteToMove = mover.colour == White;
  FathomPosition p;
  p.white = whiteToMove ? mover.pieces : other.pieces;
  p.black = whiteToMove ? other.pieces : mover.pieces;
  p.kings = (uint64_t{1} << mover.kingSquare) | (uint64_t{1} << other.kingSquare);
  p.queens = mover.queens | other.queens;
  p.rooks = mover.rooks | other.rooks;
  p.bishops = mover.bishops | other.bishops;
  p.knights = mover.knights | other.knights;
  p.pawns = mover.pawns | other.pawns;
  p.ep = board.epSquare < NoSquare ? board.epSquare : 0;
  p.whiteToMove = whiteToMove;
  return p;
}

bool Covered(const GameBoard& board) {
  return sLoaded && !HasCastlingRights(board) && PopCount(board.occupied) <= sMaxMen;
}

unsigned ProbeRootResults(const GameBoard& board, unsigned* results) {
  const FathomPosition p = ToFathom(board);
  return tb_probe_root(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns,
                       static_cast<unsigned>(board.halfMoveClock), 0, p.ep, p.whiteToMove, results);
}

uint8_t PromotionPiece(unsigned promotes) {
  switch (promotes) {
    case TB_PROMOTES_QUEEN: return Queen;
    case TB_PROMOTES_ROOK: return Rook;
    case TB_PROMOTES_BISHOP: return Bishop;
    case TB_PROMOTES_KNIGHT: return Knight;
    default: return 0;
  }
}

}  // namespace

void UnloadTablebases() {
  // Fathom's tb_free followed by a later tb_init crashes it, and tb_init frees
  // what was loaded before by itself: the tables stay mapped, unused, until then.
  sLoaded = false;
  sMaxMen = 0;
}

int TablebaseMaxMen() { return sMaxMen; }

TablebaseLoad LoadTablebases(const std::string& paths) {
  UnloadTablebases();
  TablebaseLoad load{0, 0, {}, {}};
  std::string usable;
  std::set<std::string> names;
  size_t start = 0;
  while (start <= paths.size()) {
    size_t end = paths.find(':', start);
    if (end == std::string::npos) end = paths.size();
    const std::string folder = paths.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;
    if (!IsFolder(folder)) {
      load.notes.push_back("no folder " + folder);
      continue;
    }
    const std::vector<std::string> found = TablesInFolder(folder);
    if (found.empty()) {
      load.notes.push_back("no tables in " + folder);
      continue;
    }
    names.insert(found.begin(), found.end());
    if (!usable.empty()) usable += ':';
    usable += folder;
  }
  if (usable.empty()) return load;

  OutputCapture capture;
  BeginCapture(capture);
  const bool started = tb_init(usable.c_str());
  sLoaded = started;
  sMaxMen = started ? static_cast<int>(TB_LARGEST) : 0;
  // One probe of every table from this thread, so that none is first mapped during a search.
  int maxMen = 0;
  std::vector<std::string> unusable;
  // Every part of a table is reached: both sides to move, and a pawn table's
  // leading pawn on each of the files a to d its parts are split by; the
  // distance table through the root probe. A table that fails is left out.
  for (const std::string& name : names) {
    std::string white, black;
    ParseTableName(name, white, black);
    bool usableTable = started;
    int probed = 0;
    for (int file = 0; file < 4 && usableTable; ++file) {
      for (const bool whiteToMove : {true, false}) {
        GameBoard board;
        if (!TablePosition(white, black, file, whiteToMove, board)) continue;
        if (ProbeTablebaseWdl(board) < 0) {
          usableTable = false;
          break;
        }
        unsigned results[TB_MAX_MOVES];
        ProbeRootResults(board, results);
        ++probed;
      }
    }
    if (!usableTable || probed == 0) {
      unusable.push_back(name);
      continue;
    }
    ++load.tables;
    maxMen = std::max(maxMen, static_cast<int>(white.size() + black.size()));
  }
  load.libraryOutput = EndCapture(capture);
  for (const std::string& name : unusable) load.notes.push_back(name + ".rtbw cannot be read; left out");
  if (load.tables == 0) {
    UnloadTablebases();
    return load;
  }
  sMaxMen = std::min(sMaxMen, maxMen);
  load.maxMen = sMaxMen;
  return load;
}

int ProbeTablebaseWdl(const GameBoard& board) {
  if (!Covered(board) || board.halfMoveClock != 0) return -1;
  if (PopCount(board.occupied) == 2) return kTableDraw;  // bare kings need no table
  const FathomPosition p = ToFathom(board);
  const unsigned result = tb_probe_wdl(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns,
                                       0, 0, p.ep, p.whiteToMove);
  return result == TB_RESULT_FAILED ? -1 : static_cast<int>(result);
}

bool ProbeTablebaseRoot(const GameBoard& board, TableRootMove* moves, int& count) {
  count = 0;
  if (!Covered(board)) return false;
  Move legal[kMaxMoves];
  const int legalCount = LegalMoves(board, legal);
  if (legalCount == 0 || legalCount >= TB_MAX_MOVES) return false;
  unsigned results[TB_MAX_MOVES];
  const unsigned result = ProbeRootResults(board, results);
  if (result == TB_RESULT_FAILED) return false;
  for (int i = 0; i < legalCount; ++i) {
    const Move move = legal[i];
    bool found = false;
    for (int k = 0; k < TB_MAX_MOVES && results[k] != TB_RESULT_FAILED; ++k) {
      const unsigned r = results[k];
      if (TB_GET_FROM(r) != move.from || TB_GET_TO(r) != move.to || PromotionPiece(TB_GET_PROMOTES(r)) != move.promotion)
        continue;
      moves[i] = TableRootMove{move, static_cast<int>(TB_GET_WDL(r)), static_cast<int>(TB_GET_DTZ(r))};
      found = true;
      break;
    }
    if (!found) return false;
  }
  count = legalCount;
  return true;
}

bool ProbeTablebasePosition(const GameBoard& board, int& wdl, int& dtz) {
  if (!Covered(board)) return false;
  Move legal[kMaxMoves];
  if (LegalMoves(board, legal) == 0) {
    // Fathom's answers for mate and stalemate are flags of its own: say them as the results they are.
    wdl = KingInCheck(board) ? kTableLoss : kTableDraw;
    dtz = 0;
    return true;
  }
  const unsigned result = ProbeRootResults(board, nullptr);
  if (result == TB_RESULT_FAILED) return false;
  wdl = static_cast<int>(TB_GET_WDL(result));
  dtz = static_cast<int>(TB_GET_DTZ(result));
  return true;
}

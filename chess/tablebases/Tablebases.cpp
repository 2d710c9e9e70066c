#include "Tablebases.h"

#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include <tbprobe.h>

#include "Castling.h"
#include "Fen.h"
#include "Legal.h"
#include "MakeMove.h"

namespace {

int sMaxMen = 0;
bool sLoaded = false;

// The non-empty lines a file holds, read from its start.
std::vector<std::string> FileLines(FILE* file) {
  std::vector<std::string> lines;
  std::rewind(file);
  std::string line;
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    if (c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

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
  lines = FileLines(capture.file);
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

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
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
    // A FIFO or a device under a table's name would block the library's open.
    if (!IsRegularFile(folder + "/" + file)) continue;
    if (ParseTableName(name, white, black)) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// What a table file must look like before the library may see it: the first
// bytes of its kind, a header that names the men of its file name, and a
// size that the format allows (64-byte blocks and a 16-byte check at the end).
// "" when it does; else why not.
constexpr unsigned char kWdlMagic[4] = {0x71, 0xE8, 0x23, 0x5D};
constexpr unsigned char kDtzMagic[4] = {0xD7, 0x66, 0x0C, 0xA5};

int PieceCode(char man, bool white) {
  const int type = std::string("PNBRQK").find(man) + 1;
  return white ? type : type + 8;
}

std::string TableFileFault(const std::string& path, const std::string& white, const std::string& black, bool wdl) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "cannot be opened";
  unsigned char header[16] = {};
  const size_t read = std::fread(header, 1, sizeof header, file);
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fclose(file);
  const int men = static_cast<int>(white.size() + black.size());
  if (read < sizeof header || std::memcmp(header, wdl ? kWdlMagic : kDtzMagic, 4) != 0)
    return wdl ? "is not a WDL table (its first bytes)" : "is not a DTZ table (its first bytes)";
  const bool pawns = white.find('P') != std::string::npos || black.find('P') != std::string::npos;
  const bool bothPawns = white.find('P') != std::string::npos && black.find('P') != std::string::npos;
  if ((header[4] >> 4) != men || ((header[4] & 2) != 0) != pawns) return "holds other men than its name says";
  // The men of the first part, one code a byte after the order byte(s).
  const size_t first = 6 + (pawns && bothPawns ? 1 : 0);
  std::multiset<int> named, held;
  for (size_t i = 0; i < white.size(); ++i) named.insert(PieceCode(white[i], true));
  for (size_t i = 0; i < black.size(); ++i) named.insert(PieceCode(black[i], false));
  for (int i = 0; i < men; ++i) held.insert(header[first + static_cast<size_t>(i)] & 0x0F);
  if (named != held) return "holds other men than its name says";
  if (size < 80 || size % 64 != 16) return "has the wrong size (cut short or padded)";
  return std::string();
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

namespace {

// One table found in the folders, with what the checks and the trials left of it.
struct TableFiles {
  std::string name, white, black;
  std::string wdlPath, dtzPath;  // dtzPath "" when its distances are not to be used
  bool usable;
};

// The folder of links the library loads from: only the files that passed.
std::string sLinkFolder;

void RemoveLinkFolder(const std::string& folder) {
  if (folder.empty()) return;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') unlink((folder + "/" + entry->d_name).c_str());
    }
    closedir(dir);
  }
  rmdir(folder.c_str());
}

void RemoveLinkFolderAtExit() { RemoveLinkFolder(sLinkFolder); }

// A fresh folder of links to the usable files (their distance files as given).
std::string MakeLinkFolder(const std::vector<TableFiles>& tables) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/quenlark-tables-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) return std::string();
  const std::string folder = buffer.data();
  for (const TableFiles& table : tables) {
    if (!table.usable) continue;
    if (symlink(table.wdlPath.c_str(), (folder + "/" + table.name + ".rtbw").c_str()) != 0) continue;
    if (!table.dtzPath.empty()) symlink(table.dtzPath.c_str(), (folder + "/" + table.name + ".rtbz").c_str());
  }
  return folder;
}

// A small generator of its own: the trial's positions are the same on every load.
uint64_t NextRandom(uint64_t& state) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return state >> 33;
}

// A legal position with the table's men on random squares (pawns off the first and last ranks).
bool RandomTablePosition(const std::string& white, const std::string& black, uint64_t& state, GameBoard& board) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    char squares[64] = {};
    bool placed = true;
    auto place = [&](char man) {
      for (int tries = 0; tries < 64; ++tries) {
        int square = static_cast<int>(NextRandom(state) % 64);
        if ((man == 'P' || man == 'p') && (square < 8 || square >= 56)) continue;
        if (squares[square] != 0) continue;
        squares[square] = man;
        return;
      }
      placed = false;
    };
    for (char man : white) place(man);
    for (char man : black) place(static_cast<char>(man - 'A' + 'a'));
    if (!placed) continue;
    std::string fen = FENPlacement(squares);
    fen += NextRandom(state) % 2 == 0 ? " w - - 0 1" : " b - - 0 1";
    FenError error;
    if (ReadFEN(fen.c_str(), board, error)) return true;
  }
  return false;
}

// The probes of a table: every part (both sides to move, each leading pawn
// file) by WDL, and through the root probe by DTZ when `distances`; false
// when one fails. The trial adds random positions to reach most of its blocks.
constexpr int kTrialWdlPositions = 256;
constexpr int kTrialDtzPositions = 32;

bool ProbeEveryPart(const std::string& white, const std::string& black, bool distances, bool trial) {
  int probed = 0;
  for (int file = 0; file < 4; ++file) {
    for (const bool whiteToMove : {true, false}) {
      GameBoard board;
      if (!TablePosition(white, black, file, whiteToMove, board)) continue;
      if (ProbeTablebaseWdl(board) < 0) return false;
      if (distances) {
        unsigned results[TB_MAX_MOVES];
        if (ProbeRootResults(board, results) == TB_RESULT_FAILED && trial) return false;
      }
      ++probed;
    }
  }
  if (probed == 0) return false;
  if (!trial) return true;
  uint64_t state = 0x9E3779B97F4A7C15ULL;
  for (int k = 0; k < kTrialWdlPositions; ++k) {
    GameBoard board;
    if (!RandomTablePosition(white, black, state, board)) continue;
    ProbeTablebaseWdl(board);  // a failure may be the position's (a capture into a missing table)
    if (distances && k < kTrialDtzPositions) {
      unsigned results[TB_MAX_MOVES];
      ProbeRootResults(board, results);
    }
  }
  return true;
}

void WriteStatus(int fd, char what, size_t index) {
  char line[32];
  const int n = std::snprintf(line, sizeof line, "%c %zu\n", what, index);
  if (n > 0) (void)!write(fd, line, static_cast<size_t>(n));
}

// One child process tries the tables from `from` on, in order, and says
// before each step which table and which file it is at: "w i" (its WDL
// probes), "W i" (they failed), "z i" (its DTZ probes), "Z i" (failed), "k i".
[[noreturn]] void TryTablesInChild(const std::vector<TableFiles>& tables, size_t from, const std::string& folder,
                                   int statusFd, int outputFd) {
  dup2(outputFd, STDOUT_FILENO);
  dup2(outputFd, STDERR_FILENO);
  const bool started = tb_init(folder.c_str());
  sLoaded = started;
  sMaxMen = started ? static_cast<int>(TB_LARGEST) : 0;
  // What freeing the tables of an earlier load said is no table's fault.
  std::fflush(stdout);
  std::fflush(stderr);
  if (ftruncate(outputFd, 0) == 0) lseek(outputFd, 0, SEEK_SET);
  for (size_t i = from; i < tables.size(); ++i) {
    const TableFiles& table = tables[i];
    if (!table.usable) continue;
    WriteStatus(statusFd, 'w', i);
    if (!started || !ProbeEveryPart(table.white, table.black, false, true)) {
      WriteStatus(statusFd, 'W', i);
      continue;
    }
    if (!table.dtzPath.empty()) {
      WriteStatus(statusFd, 'z', i);
      if (!ProbeEveryPart(table.white, table.black, true, true)) WriteStatus(statusFd, 'Z', i);
    }
    WriteStatus(statusFd, 'k', i);
  }
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(0);
}

// The last line a file holds (the library's last words), "" when none.
std::string LastLine(const std::vector<std::string>& lines) { return lines.empty() ? std::string() : lines.back(); }

// No step of a trial takes this long; a child that is silent for it is stuck.
constexpr int kTrialSilenceMs = 20000;

// Tries every usable table in child processes, so that a file that makes the
// library fail or crash costs a child, not the engine: such a table is left
// out (or its distances, when its DTZ file did it) with a note that says so
// and what the library said. Its own lines are kept in `output`.
void TryTablesApart(std::vector<TableFiles>& tables, std::vector<std::string>& notes,
                    std::vector<std::string>& output) {
  size_t from = 0;
  while (from < tables.size()) {
    const std::string folder = MakeLinkFolder(tables);
    int status[2];
    FILE* capture = std::tmpfile();
    if (folder.empty() || capture == nullptr || pipe(status) != 0) {
      if (capture != nullptr) std::fclose(capture);
      RemoveLinkFolder(folder);
      return;  // no trial possible: the tables are taken as the checks left them
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
      close(status[0]);
      TryTablesInChild(tables, from, folder, status[1], fileno(capture));
    }
    close(status[1]);
    size_t current = tables.size();
    char phase = 0;
    std::string pending;
    bool stuck = false;
    for (;;) {
      pollfd request{status[0], POLLIN, 0};
      const int ready = child > 0 ? poll(&request, 1, kTrialSilenceMs) : -1;
      if (ready == 0) {
        stuck = true;
        kill(child, SIGKILL);
        break;
      }
      if (ready < 0 && errno == EINTR) continue;
      char bytes[256];
      const ssize_t n = ready > 0 ? read(status[0], bytes, sizeof bytes) : 0;
      if (n <= 0) break;
      pending.append(bytes, static_cast<size_t>(n));
      size_t end;
      while ((end = pending.find('\n')) != std::string::npos) {
        const char what = pending[0];
        const size_t index = static_cast<size_t>(std::strtoull(pending.c_str() + 2, nullptr, 10));
        pending.erase(0, end + 1);
        if (index >= tables.size()) continue;
        TableFiles& table = tables[index];
        if (what == 'w' || what == 'z') {
          current = index;
          phase = what;
        } else if (what == 'W') {
          table.usable = false;
          notes.push_back(table.name + ".rtbw cannot be read; left out");
        } else if (what == 'Z') {
          table.dtzPath.clear();
          notes.push_back(table.name + ".rtbz cannot be read: " + table.name + " is used without its distances");
        } else if (what == 'k') {
          current = tables.size();
        }
      }
    }
    close(status[0]);
    int wait = 0;
    if (child > 0) waitpid(child, &wait, 0);
    std::fflush(capture);
    const std::vector<std::string> said = FileLines(capture);
    std::fclose(capture);
    output.insert(output.end(), said.begin(), said.end());
    RemoveLinkFolder(folder);
    const bool crashed = child < 0 || stuck || !WIFEXITED(wait) || WEXITSTATUS(wait) != 0;
    if (!crashed) return;
    if (current >= tables.size()) {
      // A failure before any table (the library's start) or after the last: every table is left as it stands.
      return;
    }
    std::string why = stuck ? std::string("made the library hang")
                            : WIFSIGNALED(wait) ? "made the library crash (" + std::string(strsignal(WTERMSIG(wait))) + ")"
                                                : std::string("made the library stop");
    const std::string last = LastLine(said);
    if (!last.empty()) why += ", saying \"" + last + "\"";
    TableFiles& table = tables[current];
    if (phase == 'z') {
      table.dtzPath.clear();
      notes.push_back(table.name + ".rtbz " + why + ": " + table.name + " is used without its distances");
    } else {
      table.usable = false;
      notes.push_back(table.name + ".rtbw " + why + "; left out");
    }
    from = phase == 'z' ? current + 1 : current + 1;
  }
}

}  // namespace

TablebaseLoad LoadTablebases(const std::string& paths) {
  UnloadTablebases();
  TablebaseLoad load{0, 0, {}, {}};
  std::map<std::string, TableFiles> found;  // the first folder that has a table gives it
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
    const std::vector<std::string> names = TablesInFolder(folder);
    if (names.empty()) {
      load.notes.push_back("no tables in " + folder);
      continue;
    }
    for (const std::string& name : names) {
      if (found.count(name) != 0) continue;
      TableFiles table{name, "", "", folder + "/" + name + ".rtbw", folder + "/" + name + ".rtbz", true};
      ParseTableName(name, table.white, table.black);
      found[name] = table;
    }
  }
  if (found.empty()) return load;
  const size_t folderNotes = load.notes.size();

  // The checks of every file before the library sees any, smaller tables first
  // (a table's probes reach those its captures lead to).
  std::vector<TableFiles> tables;
  for (auto& entry : found) tables.push_back(entry.second);
  std::stable_sort(tables.begin(), tables.end(), [](const TableFiles& a, const TableFiles& b) {
    return a.white.size() + a.black.size() < b.white.size() + b.black.size();
  });
  for (TableFiles& table : tables) {
    const std::string wdlFault = TableFileFault(table.wdlPath, table.white, table.black, true);
    if (!wdlFault.empty()) {
      table.usable = false;
      load.notes.push_back(table.name + ".rtbw " + wdlFault + "; left out");
      continue;
    }
    if (!IsRegularFile(table.dtzPath)) {
      table.dtzPath.clear();
      load.notes.push_back(table.name + ".rtbz missing: " + table.name + " is used without its distances");
      continue;
    }
    const std::string dtzFault = TableFileFault(table.dtzPath, table.white, table.black, false);
    if (!dtzFault.empty()) {
      table.dtzPath.clear();
      load.notes.push_back(table.name + ".rtbz " + dtzFault + ": " + table.name + " is used without its distances");
    }
  }
  TryTablesApart(tables, load.notes, load.libraryOutput);

  RemoveLinkFolder(sLinkFolder);
  sLinkFolder = MakeLinkFolder(tables);
  static bool removalArmed = false;
  if (!removalArmed) {
    std::atexit(RemoveLinkFolderAtExit);
    removalArmed = true;
  }
  OutputCapture capture;
  BeginCapture(capture);
  const bool started = !sLinkFolder.empty() && tb_init(sLinkFolder.c_str());
  sLoaded = started;
  sMaxMen = started ? static_cast<int>(TB_LARGEST) : 0;
  // One probe of every part of every table from this thread, so that none is
  // first mapped during a search (the trials made the same probes and more).
  int maxMen = 0;
  for (TableFiles& table : tables) {
    if (!table.usable) continue;
    if (!started || !ProbeEveryPart(table.white, table.black, !table.dtzPath.empty(), false)) {
      table.usable = false;
      load.notes.push_back(table.name + ".rtbw cannot be read; left out");
      continue;
    }
    ++load.tables;
    maxMen = std::max(maxMen, static_cast<int>(table.white.size() + table.black.size()));
  }
  const std::vector<std::string> said = EndCapture(capture);
  load.libraryOutput.insert(load.libraryOutput.end(), said.begin(), said.end());
  // The folders' notes first, then the tables' by name.
  std::sort(load.notes.begin() + static_cast<std::ptrdiff_t>(folderNotes), load.notes.end());
  if (load.tables == 0) {
    UnloadTablebases();
    return load;
  }
  sMaxMen = std::min(sMaxMen, maxMen);
  load.maxMen = sMaxMen;
  return load;
}

int ProbeTablebaseWdl(const GameBoard& board) {
  if (board.halfMoveClock != 0) return -1;
  return ProbeTablebaseWdlAnyClock(board);
}

int ProbeTablebaseWdlAnyClock(const GameBoard& board) {
  if (!Covered(board)) return -1;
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

// Turns opening lines written in ordinary SAN (one line per line of text,
// move numbers, check marks and annotations allowed) into the book's long
// algebraic notation, checking every move against the position's legal moves.
// It is how the internal book lines are composed and checked.
//
//   quenlark-booklines FILE...       prints the lines in LAN; faults go to stderr, status 1
//   quenlark-booklines --stats FILE  also prints counts by first move, lengths and duplicates
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Board.h"
#include "Fen.h"
#include "Legal.h"
#include "MakeMove.h"
#include "MoveGen.h"
#include "Startup.h"

namespace {


// Only capitals count as piece letters, so "Bb4" starts with a bishop while the 'b' of "b4" gives
// Empty and is read as a file. Pawns have no letter; the caller turns a leading Empty into Pawn.
int PieceOfLetter(char c) {
  switch (c) {
    case 'N': return Knight;
    case 'B': return Bishop;
    case 'R': return Rook;
    case 'Q': return Queen;
    case 'K': return King;
  }
  return Empty;
}

// The legal move `san` names in `board`, or kNoMove with `why` set.
Move ReadStandardSAN(std::string san, const GameBoard& board, std::string& why) {
  while (!san.empty() && std::strchr("+#!?", san.back())) san.pop_back();
  std::string plain;
  // Capture and promotion marks carry nothing the legal move list doesn't settle: "exd5" becomes
  // "ed5" and "e8=Q" becomes "e8Q".
  for (char c : san) if (c != '=' && c != 'x' && c != ':') plain.push_back(c);
  if (plain.size() > 4 && plain.compare(plain.size() - 4, 4, "e.p.") == 0) plain.resize(plain.size() - 4);
  Move legal[kMaxMoves];
  int count = LegalMoves(board, legal);
  int kingFrom = board.side[0].kingSquare;
  if (plain == "O-O" || plain == "0-0" || plain == "O-O-O" || plain == "0-0-0") {
    // The three-character form is castling short, two squares up from the king (e1 = 4 to g1 = 6);
    // the long form goes two squares down (to c1 = 2).
    int to = plain.size() == 3 ? kingFrom + 2 : kingFrom - 2;
    for (int i = 0; i < count; ++i)
      if (legal[i].from == kingFrom && legal[i].to == to && board.squares[kingFrom] == King) return legal[i];
    why = "castling not legal";
    return kNoMove;
  }
  // Text stripped down to nothing passes 0 here, gets Empty, and ends as "too short" below.
  int piece = PieceOfLetter(plain.empty() ? 0 : plain[0]);
  size_t at = piece == Empty ? 0 : 1;
  if (piece == Empty) piece = Pawn;
  int promotion = 0;
  // Only a pawn move can end in a piece letter. "e8Q" gives promotion Queen and leaves "e8", so
  // the last two characters are the target square in every case that follows.
  if (plain.size() >= 3 && PieceOfLetter(plain.back()) != Empty && piece == Pawn) {
    promotion = PieceOfLetter(plain.back());
    plain.pop_back();
  }
  if (plain.size() < at + 2) {
    why = "too short";
    return kNoMove;
  }
  std::string target = plain.substr(plain.size() - 2);
  // What stands between the piece letter and the target narrows the origin: "Nbd2" leaves "b",
  // "ed5" leaves "e", and "e4" leaves nothing.
  std::string hint = plain.substr(at, plain.size() - 2 - at);
  if (target[0] < 'a' || target[0] > 'h' || target[1] < '1' || target[1] > '8') {
    why = "no target square";
    return kNoMove;
  }
  // Squares count from a1 = 0 along the ranks, so e4 is 4 + 8 * 3 = 28.
  int to = (target[0] - 'a') + 8 * (target[1] - '1');
  Move found = kNoMove;
  int matches = 0;
  for (int i = 0; i < count; ++i) {
    const Move& m = legal[i];
    // The promotion must match too, so a pawn move to the last rank without a piece letter finds
    // no move.
    if (m.to != to || board.squares[m.from] != piece || m.promotion != promotion) continue;
    bool fits = true;
    // Each file letter and rank digit must agree with the origin. Other characters are passed
    // over, which lets "Ng1-f3" through with the hint "g1-".
    for (char h : hint) {
      if (h >= 'a' && h <= 'h' && FileOf(m.from) != h - 'a') fits = false;
      if (h >= '1' && h <= '8' && RankOf(m.from) != h - '1') fits = false;
    }
    if (!fits) continue;
    found = m;
    ++matches;
  }
  // Exactly one legal move may fit; a hint too weak to separate two knights is refused rather than
  // settled by list order.
  if (matches != 1) {
    why = matches == 0 ? "not legal" : "ambiguous";
    return kNoMove;
  }
  return found;
}

std::string LanOf(Move m) {
  std::string text;
  text += static_cast<char>('a' + FileOf(m.from));
  text += static_cast<char>('1' + RankOf(m.from));
  text += static_cast<char>('a' + FileOf(m.to));
  text += static_cast<char>('1' + RankOf(m.to));
  // The string is indexed one below the piece code, so code 2 gives 'n' and code 5 gives 'q'.
  if (m.promotion) text += " nbrq"[m.promotion - 1];
  return text;
}

// True for "12", "12." and "3...", which hold no move. "1.e4" is false because a letter follows
// the dot, and so is "0-0" because of its dash.
bool IsMoveNumber(const std::string& token) {
  size_t i = 0;
  while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i;
  return i > 0 && i < token.size() + 1 && token.find_first_not_of('.', i) == std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  bool stats = false;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stats") == 0) stats = true;
    else files.push_back(argv[i]);
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: quenlark-booklines [--stats] FILE...\n");
    return 2;
  }
  // Must come before the first FEN is read and the first moves are generated, since the engine's
  // tables serve both.
  InitEngineTables();
  int faults = 0;
  std::vector<std::string> lines;
  for (const char* name : files) {
    FILE* file = std::fopen(name, "r");
    if (!file) {
      std::fprintf(stderr, "%s: cannot open\n", name);
      return 2;
    }
    char text[4096];
    int lineNumber = 0;
    while (std::fgets(text, sizeof text, file)) {
      ++lineNumber;
      std::string raw(text);
      size_t hash = raw.find('#');
      // A '#' counts as a comment only at the start of the line or after a space, so the mate sign
      // in "Qxf7#" survives.
      if (hash != std::string::npos && (hash == 0 || raw[hash - 1] == ' ')) raw.resize(hash);  // comments
      // Two records take turns: each move is made from boards[cur] into the other one, then cur
      // flips. Every line of text starts afresh from the start position.
      GameBoard boards[2];
      FenError error;
      ReadFEN(kStandardStartFEN, boards[0], error);
      int cur = 0;
      std::string lan;
      int moves = 0;
      char* save = nullptr;
      // strtok_r writes terminators into its input, so it works on a separate, null-terminated
      // copy.
      std::vector<char> buffer(raw.begin(), raw.end());
      buffer.push_back('\0');
      bool bad = false;
      for (char* token = strtok_r(buffer.data(), " \t\r\n", &save); token; token = strtok_r(nullptr, " \t\r\n", &save)) {
        std::string t(token);
        if (IsMoveNumber(t)) continue;
        // Cuts a number glued to its move: "1...e5" and "1.e4" become "e5" and "e4". The three
        // dots are tried first, as cutting after one dot would leave "..e5".
        size_t dots = t.find("...");
        if (dots != std::string::npos) t = t.substr(dots + 3);
        else if (t.find('.') != std::string::npos && t.find("e.p.") == std::string::npos) t = t.substr(t.find('.') + 1);
        if (t.empty()) continue;
        std::string why;
        Move m = ReadStandardSAN(t, boards[cur], why);
        if (m.from == NoSquare) {
          // The move number counts half-moves, so White's second move is move 3. The token is
          // shown as it was written.
          std::fprintf(stderr, "%s:%d: move %d '%s' %s\n", name, lineNumber, moves + 1, token, why.c_str());
          bad = true;
          break;
        }
        MakeChild(boards[cur], m, boards[1 - cur]);
        // The next move overwrites the record this one was made from, so a parent link would lead
        // to the wrong position.
        boards[1 - cur].parent = nullptr;
        cur = 1 - cur;
        if (!lan.empty()) lan += ' ';
        lan += LanOf(m);
        ++moves;
      }
      // A line with a fault is dropped whole and counted once; reading goes on, so one run reports
      // the faulty lines of all files.
      if (bad) {
        ++faults;
        continue;
      }
      if (moves > 0) lines.push_back(lan);
    }
    std::fclose(file);
  }
  // Printed only after every file has been read, so a file that can't be opened leaves standard
  // output empty.
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  if (stats) {
    std::map<std::string, int> byFirst, movesByFirst;
    std::set<std::string> seen;
    int total = 0, shortest = 1000, longest = 0, duplicates = 0;
    for (const std::string& line : lines) {
      // Moves are joined by single spaces, so "e2e4 e7e5 g1f3" has two spaces and three moves.
      int n = 1 + static_cast<int>(std::count(line.begin(), line.end(), ' '));
      total += n;
      shortest = std::min(shortest, n);
      longest = std::max(longest, n);
      // A first move is never a promotion, so its text is exactly four characters.
      byFirst[line.substr(0, 4)]++;
      movesByFirst[line.substr(0, 4)] += n;
      // Lines are compared by their moves, not by the positions reached. Three equal lines count
      // as two duplicates.
      if (!seen.insert(line).second) ++duplicates;
    }
    // The statistics go to stderr, which keeps standard output to book lines alone.
    std::fprintf(stderr, "lines %zu moves %d shortest %d longest %d duplicates %d\n", lines.size(), total, shortest,
                 longest, duplicates);
    for (auto& [first, n] : byFirst) std::fprintf(stderr, "  %s: %d lines, %d moves\n", first.c_str(), n, movesByFirst[first]);
  }
  return faults ? 1 : 0;
}

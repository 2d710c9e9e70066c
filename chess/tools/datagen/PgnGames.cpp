/*
 * Turns PGN text into training records in two passes over each game. A reader first walks the
 * characters and gathers tags, moves and comments without any chess knowledge. The game is then
 * replayed from its start position, with each written move matched against the legal moves of the
 * board reached, and the quiet positions whose comment carries a score are kept. A fault in either
 * pass drops that whole game, puts its reason in the tally and lets reading go on with the text
 * after it.
 */
#include "PgnGames.h"

#include <cstdlib>

#include "Fen.h"
#include "Legal.h"
#include "MakeMove.h"
#include "Search.h"

namespace {

struct PgnMove {
  std::string san;
  std::string comment;  // the first comment after the move
  bool hasComment = false;
};

struct PgnGame {
  std::string fen;     // the FEN tag, empty for the start position
  std::string result;  // the result token, else the Result tag
  // Kept apart from the result token so that the two can be compared; a game where they disagree
  // is refused.
  std::string resultTag;
  std::vector<PgnMove> moves;
  std::string fault;  // set when the text of the game does not read
};

bool IsResultToken(std::string_view word) {
  return word == "1-0" || word == "0-1" || word == "1/2-1/2" || word == "*";
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsDelimiter(char c) { return IsSpace(c) || c == '{' || c == '}' || c == '(' || c == ')' || c == '[' || c == ']' || c == ';'; }

// The reader's place in the text: one game at a time.
struct Reader {
  // A view of the caller's text, which must outlive the reader; what a game keeps is copied into
  // its own strings.
  std::string_view text;
  size_t at = 0;
  bool AtEnd() const { return at >= text.size(); }
};

// `[Name "value"]` with `\"` and `\\` escapes in the value; false when it does not read.
bool ReadTag(Reader& in, std::string& name, std::string& value) {
  // Expects the reader on the '['. On success it stands just past the ']'; on failure it stays
  // where the reading broke off, and the caller has to skip on from there.
  ++in.at;  // '['
  while (!in.AtEnd() && IsSpace(in.text[in.at])) ++in.at;
  while (!in.AtEnd() && !IsSpace(in.text[in.at]) && in.text[in.at] != '"' && in.text[in.at] != ']') {
    name.push_back(in.text[in.at++]);
  }
  while (!in.AtEnd() && IsSpace(in.text[in.at])) ++in.at;
  if (in.AtEnd() || in.text[in.at] != '"' || name.empty()) return false;
  ++in.at;
  while (!in.AtEnd() && in.text[in.at] != '"') {
    // A value may not run over a line end, so a missing closing quote costs one line and does not
    // swallow the tags and moves below it.
    if (in.text[in.at] == '\n') return false;
    // Steps over the backslash so that the character after it is taken literally: \" adds a quote
    // and does not end the value. The bound check keeps a backslash at the very end of the text
    // from moving past it.
    if (in.text[in.at] == '\\' && in.at + 1 < in.text.size()) ++in.at;
    value.push_back(in.text[in.at++]);
  }
  if (in.AtEnd()) return false;
  ++in.at;
  while (!in.AtEnd() && IsSpace(in.text[in.at]) && in.text[in.at] != '\n') ++in.at;
  if (in.AtEnd() || in.text[in.at] != ']') return false;
  ++in.at;
  return true;
}

// Skips to the start of the next line, so that a game that does not read is
// left at a place the next one can start from.
void SkipToNextTagSection(Reader& in) {
  // Goes on line by line until one opens with '[', or to the end of the text. The rest of the
  // current line is passed over in either case, so the caller makes progress even when it stands
  // on a '['.
  while (!in.AtEnd()) {
    const size_t line = in.text.find('\n', in.at);
    if (line == std::string_view::npos) {
      in.at = in.text.size();
      return;
    }
    in.at = line + 1;
    if (!in.AtEnd() && in.text[in.at] == '[') return;
  }
}

// One game from the tag section to the result; false when the text has no more games.
bool ReadGame(Reader& in, PgnGame& game) {
  // `inMoves` tells a '[' of this game's tags from one that starts the next game. `any` tells a
  // game from mere blank space, escape lines and line comments, so that trailing newlines do not
  // count as one more game.
  bool inMoves = false;
  bool any = false;
  while (!in.AtEnd()) {
    const char c = in.text[in.at];
    if (IsSpace(c)) {
      ++in.at;
    } else if (c == '%' && (in.at == 0 || in.text[in.at - 1] == '\n')) {
      const size_t end = in.text.find('\n', in.at);  // an escape line
      in.at = end == std::string_view::npos ? in.text.size() : end + 1;
    } else if (c == '[') {
      // The reader stays on the '[', so the next call starts with this tag and only the unfinished
      // game is lost.
      if (inMoves) {
        game.fault = "a tag inside the moves (no result before the next game)";
        return true;
      }
      any = true;
      std::string name;
      std::string value;
      if (!ReadTag(in, name, value)) {
        game.fault = "a tag line that does not read";
        SkipToNextTagSection(in);
        return true;
      }
      if (name == "FEN") game.fen = value;
      if (name == "Result") game.resultTag = value;
    } else if (c == '{') {
      any = inMoves = true;
      const size_t end = in.text.find('}', in.at);
      if (end == std::string_view::npos) {
        game.fault = "a comment left open";
        in.at = in.text.size();
        return true;
      }
      // Only the first comment after a move is kept, since that is where the score is looked for.
      // One before the first move has no move to belong to and is dropped.
      if (!game.moves.empty() && !game.moves.back().hasComment) {
        game.moves.back().comment = std::string(in.text.substr(in.at + 1, end - in.at - 1));
        game.moves.back().hasComment = true;
      }
      in.at = end + 1;
    } else if (c == ';') {
      const size_t end = in.text.find('\n', in.at);
      in.at = end == std::string_view::npos ? in.text.size() : end + 1;
    } else if (c == '(') {
      any = inMoves = true;
      // A variation, with its own comments and variations, changes nothing here.
      int depth = 0;
      while (!in.AtEnd()) {
        const char v = in.text[in.at];
        // Looking one character back is within the text, because the opening '(' has been consumed
        // by the first turn of this loop.
        if (v == '[' && in.text[in.at - 1] == '\n') break;  // the next game: the variation never closed
        if (v == '{') {
          const size_t end = in.text.find('}', in.at);
          if (end == std::string_view::npos) break;
          // A comment is jumped as a whole, so a parenthesis inside it does not change the depth.
          // For "(d4 {:)} (c4) d5)" the depth goes 1, 2, 1, 0.
          in.at = end + 1;
          continue;
        }
        ++in.at;
        if (v == '(') ++depth;
        if (v == ')' && --depth == 0) break;
      }
      if (depth != 0) {
        game.fault = "a variation left open";
        return true;
      }
    } else if (c == ')' || c == ']' || c == '}') {
      game.fault = std::string("a stray '") + c + "'";
      SkipToNextTagSection(in);
      return true;
    } else {
      any = inMoves = true;
      const size_t start = in.at;
      while (!in.AtEnd() && !IsDelimiter(in.text[in.at])) ++in.at;
      // Never empty: every delimiter has a branch above, so the first character belongs to the
      // word and `word[0]` is there to read.
      std::string_view word = in.text.substr(start, in.at - start);
      if (IsResultToken(word)) {
        game.result = std::string(word);
        return true;
      }
      if (word[0] == '$') continue;  // an annotation glyph
      // A move number ("12." or "12...") and a move glued to it ("12.e4").
      size_t digits = 0;
      while (digits < word.size() && word[digits] >= '0' && word[digits] <= '9') ++digits;
      // The dot is what makes the digits a move number: "12.e4" leaves "e4" and "12..." leaves
      // nothing, while a castling written "0-0" has no dot after its digit and stays whole.
      if (digits > 0 && digits < word.size() && word[digits] == '.') {
        while (digits < word.size() && word[digits] == '.') ++digits;
        word.remove_prefix(digits);
        if (word.empty()) continue;
      }
      PgnMove move;
      move.san = std::string(word);
      game.moves.push_back(move);
    }
  }
  if (!any) return false;
  // The text ran out before a result token. The game is still returned, so that it is counted and
  // reported as skipped.
  if (game.fault.empty()) game.fault = "no result at the end";
  return true;
}

// The legal move of `board` that a standard SAN text names, or kNoMove when
// none or more than one does (the program's own SAN, read elsewhere, has house rules).
Move ReadStandardSan(const GameBoard& board, std::string text) {
  while (!text.empty() && (text.back() == '+' || text.back() == '#' || text.back() == '!' || text.back() == '?')) {
    text.pop_back();
  }
  // Matching against legal moves settles the disambiguation: a second knight that is pinned is not
  // in the list, so it does not make "Nd2" ambiguous.
  Move legal[kMaxMoves];
  const int count = LegalMoves(board, legal);
  const BoardSide& me = board.side[0];
  Move found = kNoMove;
  int matches = 0;
  if (text == "O-O" || text == "0-0" || text == "O-O-O" || text == "0-0-0") {
    const bool kingSide = text.size() == 3;
    for (int i = 0; i < count; ++i) {
      const Move m = legal[i];
      if (m.from != me.kingSquare) continue;
      // Castling counts in either form, the king moving onto its own rook (e1 to h1) or two
      // squares along (e1 to g1). In both, the side follows from whether the destination file is
      // above or below the king's.
      const bool castles = (me.pieces & gBitOn[m.to]) != 0 || m.to - m.from == 2 || m.from - m.to == 2;
      if (castles && ((m.to & 7) > (m.from & 7)) == kingSide) {
        found = m;
        ++matches;
      }
    }
    return matches == 1 ? found : kNoMove;
  }
  int piece = Pawn;
  size_t i = 0;
  const std::string letters = "NBRQK";
  // The index in "NBRQK" is added to Knight, so the piece constants must run in that order without
  // gaps. Only capitals match, which keeps the file "b" apart from the bishop.
  if (!text.empty() && letters.find(text[0]) != std::string::npos) piece = Knight + static_cast<int>(letters.find(text[0])), i = 1;
  int promotion = 0;
  size_t equals = text.find('=');
  if (equals != std::string::npos) {
    // Exactly one character must follow the '='; the size is tested first, so "e8=" is refused
    // before the letter is read.
    if (equals + 2 != text.size() || letters.find(text[equals + 1]) == std::string::npos) return kNoMove;
    promotion = Knight + static_cast<int>(letters.find(text[equals + 1]));
    text.resize(equals);
  } else if (piece == Pawn && !text.empty() && letters.find(text.back()) != std::string::npos) {
    promotion = Knight + static_cast<int>(letters.find(text.back()));
    text.pop_back();
  }
  if (promotion == King) return kNoMove;
  if (text.size() < i + 2) return kNoMove;
  const char toFile = text[text.size() - 2];
  const char toRank = text[text.size() - 1];
  if (toFile < 'a' || toFile > 'h' || toRank < '1' || toRank > '8') return kNoMove;
  // Squares count from a1 = 0 along the ranks: "e4" gives 3 * 8 + 4 = 28.
  const int to = (toRank - '1') * 8 + (toFile - 'a');
  int fromFile = -1;
  int fromRank = -1;
  // What stands between the piece letter and the destination narrows the origin. In "Nbxd2" the
  // 'b' sets file 1, the 'x' is passed over, and the loop stops before "d2".
  for (size_t k = i; k + 2 < text.size(); ++k) {
    const char h = text[k];
    if (h >= 'a' && h <= 'h') {
      fromFile = h - 'a';
    } else if (h >= '1' && h <= '8') {
      fromRank = h - '1';
    } else if (h != 'x' && h != ':' && h != '-') {
      return kNoMove;
    }
  }
  for (int k = 0; k < count; ++k) {
    const Move m = legal[k];
    if (m.to != to || board.squares[m.from] != piece || m.promotion != promotion) continue;
    if (piece == King && (me.pieces & gBitOn[m.to]) != 0) continue;  // castling is written O-O
    if ((fromFile >= 0 && (m.from & 7) != fromFile) || (fromRank >= 0 && (m.from >> 3) != fromRank)) continue;
    found = m;
    ++matches;
  }
  return matches == 1 ? Move{found.from, found.to, found.promotion, 0} : kNoMove;
}

bool IsCaptureOrPromotion(const GameBoard& board, Move move) {
  if (move.promotion != 0) return true;
  // Only the opponent's pieces are looked up, so castling written as king onto own rook is not
  // taken for a capture.
  if ((board.side[1].pieces & gBitOn[move.to]) != 0) return true;
  return board.squares[move.from] == Pawn && (move.from & 7) != (move.to & 7);  // en passant
}

// The game's records, or false with `fault` set.
bool GameRecords(const PgnGame& game, uint32_t number, std::vector<TrainingRecord>& out, std::string& fault) {
  std::string result = game.result;
  if (result.empty() || result == "*") {
    fault = "no result (\"*\")";
    return false;
  }
  if (!game.resultTag.empty() && game.resultTag != "*" && game.resultTag != result) {
    fault = "the Result tag " + game.resultTag + " differs from the result " + result;
    return false;
  }
  const int whiteResult = result == "1-0" ? ResultWin : result == "0-1" ? ResultLoss : ResultDraw;
  GameBoard board;
  FenError error;
  // The castling layout is a global, saved here and put back when the FEN is refused, so that a
  // bad tag does not change it for later games.
  const CastlingLayout layout = gCastling;
  if (!ReadFEN(game.fen.empty() ? kStandardStartFEN : game.fen.c_str(), board, error)) {
    gCastling = layout;
    fault = "the FEN tag does not read (" + error.message + ")";
    return false;
  }
  board.parent = nullptr;
  // Gathered here first and handed over only after the last move, so a game that fails at move 60
  // leaves none of its earlier positions in `out`.
  std::vector<TrainingRecord> records;
  for (size_t i = 0; i < game.moves.size(); ++i) {
    const Move move = ReadStandardSan(board, game.moves[i].san);
    if (move.from == NoSquare) {
      fault = "move " + std::to_string(i + 1) + " \"" + game.moves[i].san + "\" is not a legal move";
      return false;
    }
    int score = 0;
    if (game.moves[i].hasComment && PgnCommentScore(game.moves[i].comment, score) && !KingInCheck(board) &&
        !IsCaptureOrPromotion(board, move)) {
      const int mover = board.side[0].colour;
      // Turns White's result into the mover's, which needs win and loss to add up to 2 and a draw
      // to be 1. The score goes in with its sign unchanged, so it is taken as the mover's own
      // view.
      const int moverResult = mover == White ? whiteResult : 2 - whiteResult;
      records.push_back(PackTrainingRecord(board, score, static_cast<TrainingResult>(moverResult), number));
    }
    GameBoard next;
    MakeChild(board, move, next);
    board = next;
    // `next` has just been copied over `board`, so a link from it back to `board` would now point
    // at itself.
    board.parent = nullptr;
  }
  out.insert(out.end(), records.begin(), records.end());
  return true;
}

}  // namespace

bool PgnCommentScore(std::string_view comment, int& centipawns) {
  size_t i = 0;
  while (i < comment.size() && IsSpace(comment[i])) ++i;
  int sign = 1;
  if (i < comment.size() && (comment[i] == '+' || comment[i] == '-')) sign = comment[i++] == '-' ? -1 : 1;
  // Whole pawns, then up to two decimals of them (a third rounds).
  long pawns = 0;
  // At most six digits are taken, which keeps the sum small; a seventh is then neither '.' nor
  // '/', and the comment is refused.
  size_t digits = 0;
  while (i < comment.size() && comment[i] >= '0' && comment[i] <= '9' && digits < 6) pawns = pawns * 10 + (comment[i++] - '0'), ++digits;
  if (digits == 0) return false;  // "M5", "book", words
  long hundredths = 0;
  if (i < comment.size() && comment[i] == '.') {
    ++i;
    int places = 0;
    long fraction = 0;
    while (i < comment.size() && comment[i] >= '0' && comment[i] <= '9') {
      if (places < 3) fraction = fraction * 10 + (comment[i] - '0'), ++places;
      ++i;
    }
    while (places < 3) fraction *= 10, ++places;
    // The fraction is in thousandths by now: ".5" is 500 and gives 50, ".356" gives 361 / 10 = 36.
    // ".999" gives 100, which carries into the pawns when the two are added.
    hundredths = (fraction + 5) / 10;
  }
  // The depth after the score tells a runner's comment from any other text.
  if (i >= comment.size() || comment[i] != '/' || i + 1 >= comment.size() || comment[i + 1] < '0' || comment[i + 1] > '9') {
    return false;
  }
  const long value = pawns * 100 + hundredths;
  // Tested before the sign is applied, so it bounds both sides alike. `centipawns` is written only
  // on success.
  if (value > kMateBound) return false;  // as far from equal as a mate: not a score to learn
  centipawns = static_cast<int>(sign * value);
  return true;
}

void PgnGamesToRecords(std::string_view text, std::vector<TrainingRecord>& records, PgnTally& tally) {
  Reader in{text, 0};
  for (;;) {
    PgnGame game;
    if (!ReadGame(in, game)) break;
    ++tally.games;
    // The tally runs on across calls, so games of several files get distinct numbers. Skipped
    // games use one up too, and the fault text counts from 1 where the record counts from 0.
    const uint32_t number = static_cast<uint32_t>(tally.games - 1);
    const size_t before = records.size();
    std::string fault = game.fault;
    if (fault.empty() && GameRecords(game, number, records, fault)) {
      tally.positions += records.size() - before;
      continue;
    }
    ++tally.skipped;
    tally.faults.push_back("game " + std::to_string(tally.games) + ": " + fault);
  }
}

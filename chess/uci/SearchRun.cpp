#include "SearchRun.h"

#include <algorithm>
#include <string>

#include "Book.h"
#include "ClockCharge.h"
#include "CommandInput.h"
#include "DeadDraws.h"
#include "EngineOptions.h"
#include "EngineTablebases.h"
#include "Evaluate.h"
#include "GamePosition.h"
#include "HelperThreads.h"
#include "Legal.h"
#include "LimitedStrength.h"
#include "MakeMove.h"
#include "MoveGen.h"
#include "NetworkEvaluate.h"
#include "NextMoves.h"
#include "ProtocolOutput.h"
#include "RootSearch.h"
#include "Search.h"
#include "SearchThread.h"
#include "TimePlan.h"
#include "TranspositionTable.h"

bool gUciDebug = false;

namespace {

// One "go" from its line to its bestmove.
struct SearchRunState {
  const GameBoard* root;
  SearchPlan plan;
  IterationTrend trend;
  MonotonicTime clockStart;  // the plan's limits run from here: the go line (of a go ponder too)
  MonotonicTime deadline;    // the hard limit; none while pondering
  uint64_t startVisits;      // AllSearchVisits() when the search began
  uint64_t startTbHits;      // AllTablebaseHits() when the search began
  bool hasTableScore;        // the root is in the tables: lines show tableScore unless they prove a mate
  int tableScore;
  bool pondering;            // a ponder search that has had no ponderhit yet
  bool limited;              // UCI_LimitStrength: a visit budget and a choice among lines
  bool tempted;              // a limited move that searches several lines to choose among
  StrengthLevel level;
  struct {
    int depth;  // 0: no iteration has given a line yet
    int score;
    PrincipalVariation pv;
  } last;                   // the last iteration's line, sent again at a stop
  uint64_t lastSentVisits;  // the nodes of the last line sent
  int lastSelDepth;         // the deepest selective depth sent
  int maxDepthSent;         // the deepest depth of any line sent
  bool lineSent;            // a line with a score and a pv went out
};

SearchRunState sRun{};

SearchThread& sMain = gMainSearchThread;

bool SearchShouldEnd() {
  if (StopRequested() || QuitRequested()) return true;
  if (sRun.plan.maxNodes != 0 && SearchVisits() >= sRun.plan.maxNodes) return true;
  return !sRun.pondering && MonotonicNow() > sRun.deadline;
}

int64_t MillisecondsSince(MonotonicTime start) {
  MonotonicTime now = MonotonicNow();
  return now > start ? static_cast<int64_t>((now - start) / 1000000) : 0;
}

// Root lines searched: a tempted limited move keeps a few to choose among,
// and shows them all when MultiPV asks for several, only the best otherwise.
int SearchedLines() { return sRun.tempted ? std::max(gUciMultiPV, kLimitedLines) : gUciMultiPV; }
int ShownLines() { return sRun.limited && gUciMultiPV == 1 ? 1 : SearchedLines(); }

// The soft limit as the search stands: a move time is used to the full.
int32_t SoftLimitNow() { return sRun.plan.fixedTime ? sRun.plan.softMs : CurrentSoftLimit(sRun.trend); }

// From a ponderhit on the search is an ordinary one whose limits ran from
// the "go ponder": the time spent pondering counts, so a search already past
// its soft limit ends at once, and one past its hard limit as well.
void TakePonderhit() {
  if (!sRun.pondering || !PonderhitArrived()) return;
  sRun.pondering = false;
  sRun.deadline = MonotonicAddMilliseconds(sRun.clockStart, sRun.plan.hardMs);
  // The search's own clock check, every 128 nodes, sees the new deadline at once.
  if (sRun.deadline < sPollNextTime) sPollNextTime = sRun.deadline;
  if (sRun.plan.timed && MillisecondsSince(sRun.clockStart) > SoftLimitNow()) AbortSearch();
  if (gUciDebug) UciSendInfoString("ponderhit: the plan's limits run from the go ponder");
}

int SearchPollHook() {
  ServeInputDuringSearch(false);
  TakePonderhit();
  ScheduleKeyPoll(kPollIntervalNodes);
  return SearchShouldEnd() ? kEscapeKey : -1;
}

// The chances behind a shown score: a proven draw (the tables' draw, a dead
// draw at the root) is a certain one; any other score goes through the model.
WinDrawLoss ShownWdl(int shown) {
  if (shown == 0 && (sRun.hasTableScore || IsDeadDraw(*sRun.root))) return WinDrawLoss{0, 1000, 0};
  return WdlFromScore(gEvaluationMode == EvaluationNetwork ? gNetworkWdl : gClassicWdl, shown,
                      sRun.root->fullMoveNumber);
}

// A line of the running search; `again` for one sent before, whose selective depth has passed.
void SendSearchLine(int depth, int score, ScoreBound bound, const PrincipalVariation& pv, int multiPV,
                    bool again = false) {
  if (sRun.root == nullptr) return;
  std::string text = PVText(*sRun.root, pv);
  if (text.empty()) return;
  // The depth a GUI sees never goes down: a line a stop left at the depth
  // before goes out at the depth reached, its score an upper bound there.
  if (depth < sRun.maxDepthSent) {
    depth = sRun.maxDepthSent;
    bound = ScoreBound::Upper;
  }
  sRun.maxDepthSent = depth;
  const int shown = ReportedScore(score, sRun.hasTableScore, sRun.tableScore);
  SearchInfo info{depth,
                  again ? sRun.lastSelDepth : sMain.progress.selDepth,
                  multiPV,
                  shown,
                  bound,
                  SearchVisits(),
                  ElapsedMilliseconds(),
                  HashfullPermille(),
                  text,
                  gUciShowWdl,
                  ShownWdl(shown)};
  if (TablebasesInUse()) info.tbHits = static_cast<int64_t>(AllTablebaseHits() - sRun.startTbHits);
  UciSendLine(SearchInfoLine(info));
  sRun.lineSent = true;
  sRun.lastSentVisits = info.nodes;
  if (info.selDepth > sRun.lastSelDepth) sRun.lastSelDepth = info.selDepth;
}

// The lines of an iteration: line 0 from the iteration itself, the others
// from the search's record when it searched several. An iteration a stop cut
// short sends every line all the same, the unfinished ones as the depth
// before left them, after the finished ones: the GUI keeps a full set.
void SendIterationLines(int depth, int score, const PrincipalVariation& pv) {
  const SearchProgress& progress = sMain.progress;
  if (progress.lineCount <= 1 || ShownLines() <= 1) {
    SendSearchLine(depth, score, ScoreBound::Exact, pv, 0);
    return;
  }
  const bool cutShort = SearchAborted();
  for (int k = 0; k < progress.lineCount; ++k) {
    const RootLine& line = progress.lines[k];
    if (line.depth == depth || cutShort) SendSearchLine(line.depth, line.score, ScoreBound::Exact, line.pv, k + 1);
  }
}

bool MateFound(int score) {
  int moves = MovesToMate(score);
  return sRun.plan.mateMoves > 0 && moves > 0 && moves <= sRun.plan.mateMoves;
}

// A search cut short after its last line was sent: the last depth's lines
// once more, with the nodes and the time of the whole search.
void SendLastLinesAgain() {
  const SearchProgress& progress = sMain.progress;
  if (progress.lineCount > 1 && ShownLines() > 1) {
    for (int k = 0; k < progress.lineCount; ++k) {
      const RootLine& line = progress.lines[k];
      SendSearchLine(line.depth, line.score, ScoreBound::Exact, line.pv, k + 1, true);
    }
  } else if (sRun.last.depth > 0) {
    SendSearchLine(sRun.last.depth, sRun.last.score, ScoreBound::Exact, sRun.last.pv, 0, true);
  }
}

void OnIteration(int depth, int score, const PrincipalVariation& pv) {
  if (score != -kInfinityScore) {
    SendIterationLines(depth, score, pv);
    NoteIteration(sRun.trend, depth, score, pv.moves[0]);
    sRun.last.depth = depth;
    sRun.last.score = score;
    sRun.last.pv = pv;
  }
  sMain.progress.selDepth = 0;  // the next iteration's own
  // A spent budget, a proved mate or the soft limit: no further iteration.
  if (SearchShouldEnd() || (score != -kInfinityScore && MateFound(score))) {
    AbortSearch();
  } else if (sRun.plan.timed && !sRun.pondering &&
             MillisecondsSince(sRun.clockStart) > SoftLimitNow()) {
    AbortSearch();
  }
}

void OnRootMove(int depth, Move move, int number) {
  if (ElapsedMilliseconds() < kCurrentMoveAfterMs) return;
  UciSendLine(CurrentMoveLine(depth, move, number));
  if (depth > sRun.maxDepthSent) sRun.maxDepthSent = depth;
}

void OnRootBound(int depth, int score, bool lower, const PrincipalVariation& line) {
  // The tables already give the exact value: a window's bound says nothing new.
  if (ReportedScore(score, sRun.hasTableScore, sRun.tableScore) != score) return;
  SendSearchLine(depth, score, lower ? ScoreBound::Lower : ScoreBound::Upper, line,
                 sMain.progress.lineCount > 1 && ShownLines() > 1 ? sMain.progress.currentLine + 1 : 0);
}

// The preliminary ordering, reported as depth 1: the first moves and their
// depth-1 scores. A move whose search was cut short scored nothing.
void SendPreliminaryLines(int count, const Move* moves, const int64_t* scores) {
  const int lines = ShownLines() < count ? ShownLines() : count;
  for (int k = 0; k < lines; ++k) {
    if (scores[k] == -kInfinityScore) break;
    PrincipalVariation pv;
    pv.count = 1;
    pv.moves[0] = moves[k];
    SendSearchLine(1, static_cast<int>(scores[k]), ScoreBound::Exact, pv, lines > 1 ? k + 1 : 0);
    if (k == 0) sRun.last = {1, static_cast<int>(scores[0]), pv};
  }
}

// Keeps the root moves named in `only` (all when it is empty), in their order.
int KeepRootMoves(Move* moves, int64_t* scores, int count, const std::vector<Move>& only) {
  if (only.empty()) return count;
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    bool named = false;
    for (Move move : only) named = named || SameMove(move, moves[i]);
    if (!named) continue;
    moves[kept] = moves[i];
    scores[kept] = scores[i];
    ++kept;
  }
  return kept;
}

// A limited search plays the line its level chooses among the deepening's
// lines, or among the preliminary ordering's when the budget ended before
// the deepening began; a line other than the best is named and sent.
void ChooseLimitedMove(const GameBoard& board, bool deepened, const Move* moves, const int64_t* scores, int count,
                       PrincipalVariation& pv) {
  RootLine preliminary[kMaxRootLines];
  const RootLine* lines = sMain.progress.lines;
  int lineCount = deepened ? sMain.progress.lineCount : 0;
  if (lineCount < 2) {
    lines = preliminary;
    lineCount = 0;
    for (int k = 0; k < count && k < SearchedLines() && k < kMaxRootLines; ++k) {
      if (scores[k] == -kInfinityScore) break;  // cut short: scored nothing
      preliminary[lineCount].score = static_cast<int>(scores[k]);
      preliminary[lineCount].depth = 1;
      preliminary[lineCount].pv.count = 1;
      preliminary[lineCount].pv.moves[0] = moves[k];
      ++lineCount;
    }
  }
  // The quiescence checks run on past the spent budget.
  SetVisitBudget(sMain, 0);
  const int chosen = ChooseLimitedLine(sMain, board, lines, lineCount, sRun.level);
  if (chosen == 0) return;
  pv = lines[chosen].pv;
  UciSendInfoString("UCI_LimitStrength: plays line " + std::to_string(chosen + 1) + " of " +
                    std::to_string(lineCount) + ", " + MoveToLAN(pv.moves[0]));
  if (ShownLines() <= 1) SendSearchLine(lines[chosen].depth, lines[chosen].score, ScoreBound::Exact, pv, 0, true);
}

// A search stopped before any line (go nodes 1, a stop right behind the go)
// still tells the GUI a score and the move: the static evaluation of the root.
void SendLineBeforeAnyOther(const GameBoard& board, const PrincipalVariation& pv) {
  if (sRun.lineSent || pv.count == 0) return;
  GameBoard root = board;
  root.parent = nullptr;  // a fresh accumulator, not one of the search's
  const int score = gEvaluationMode == EvaluationNetwork
                        ? NetworkEvaluate(*sMain.accumulators, root, 0)
                        : Evaluate(root, *sMain.pawns, -kInfinityScore, kInfinityScore);
  PrincipalVariation line;
  line.count = 1;
  line.moves[0] = pv.moves[0];
  sMain.progress.selDepth = 1;
  SendSearchLine(1, score, ScoreBound::Exact, line, 0);
}

// The search proper: the preliminary ordering, then the deepening, with the
// helpers (if any) deepening the same root moves beside the main thread
// until its own deepening ends; a limited search stays on the main thread.
void SearchRootMoves(const GameBoard& board, int legalCount, const std::vector<Move>& only,
                     PrincipalVariation& pv) {
  Move moves[kMaxMoves];
  int64_t scores[kMaxMoves];
  // Every search ages the kept table one step; the sweep must go with it.
  AgeTableBeforeSearch();
  int count = PrepareRootMoves(sMain, board, moves, scores);
  count = KeepRootMoves(moves, scores, count, only);
  // The tables' ranking, here on the main thread before any helper starts.
  count = RankRootMovesByTables(board, moves, scores, count, sRun.hasTableScore, sRun.tableScore);
  pv.count = 1;
  pv.moves[0] = moves[0];
  // A limited search's budget starts after the ordering, so that every level
  // at least sees what each move leaves en prise; a go nodes may ask for less.
  if (sRun.limited) {
    const uint64_t budget = SearchVisits() + sRun.level.visits;
    if (sRun.plan.maxNodes == 0 || sRun.plan.maxNodes > budget) {
      sRun.plan.maxNodes = budget;
      SetVisitBudget(sMain, sRun.startVisits + budget);
    }
  }
  SendPreliminaryLines(count, moves, scores);
  sMain.progress.selDepth = 0;
  int maxDepth = sRun.plan.maxDepth;
  const bool deepen =
      !(maxDepth <= 1 || SearchAborted() || SearchShouldEnd() || MateFound(static_cast<int>(scores[0])));
  if (deepen) {
    // A forced move needs no deep search (but one move asked for with searchmoves does).
    if (legalCount == 1 && maxDepth > 5) maxDepth = 5;
    const int hardMs = sRun.pondering ? kUnlimitedMs : sRun.plan.hardMs;
    const uint64_t visitLimit = sRun.plan.maxNodes != 0 ? sRun.startVisits + sRun.plan.maxNodes : 0;
    if (!sRun.limited) StartHelperSearches(board, moves, scores, count, visitLimit);
    DeepenRootMoves(sMain, board, count, moves, scores, maxDepth, SearchedLines(), kUnlimitedMs, hardMs, hardMs,
                    pv);
    const bool cutShort = SearchAborted();
    if (!sRun.limited) StopHelperSearches();
    if (cutShort && SearchVisits() != sRun.lastSentVisits) SendLastLinesAgain();
  }
  if (sRun.tempted) ChooseLimitedMove(board, deepen, moves, scores, count, pv);
  SendLineBeforeAnyOther(board, pv);
}

// "go infinite" and its kind answer only after "stop", even when the search
// ended by itself, and a ponder search only after its ponderhit or a stop.
// A quit, or the end of the input, ends the wait as well.
void WaitForTheGUI() {
  for (;;) {
    TakePonderhit();
    if (StopRequested() || QuitRequested()) return;
    if (!sRun.pondering && !sRun.plan.waitForStop) return;
    ServeInputDuringSearch(true);
  }
}

Move BestLegalMove(const GameBoard& board, const PrincipalVariation& pv) {
  if (pv.count > 0 && IsValidLegalMove(board, pv.moves[0])) return pv.moves[0];
  Move moves[kMaxMoves];
  int count = LegalMoves(board, moves);
  return count > 0 ? moves[0] : kNoMove;
}

// The reply to ponder on: the pv's second move, or else the table's move for the position after the best.
Move PonderMove(const GameBoard& board, Move best, const PrincipalVariation& pv) {
  if (best.from >= NoSquare) return kNoMove;
  GameBoard after;
  if (!MakeChild(board, best, after)) return kNoMove;
  if (pv.count >= 2 && SameMove(pv.moves[0], best) && IsValidLegalMove(after, pv.moves[1]))
    return pv.moves[1];
  TTProbe probe;
  if (LookupInHashTable(after.hashKey, 0, -kInfinityScore, kInfinityScore, 0, probe) &&
      probe.move.from < NoSquare && IsValidLegalMove(after, probe.move)) {
    return probe.move;
  }
  return kNoMove;
}

// The searchmoves that are legal here; the others are reported and left out.
std::vector<Move> ResolveSearchMoves(const GameBoard& board, const std::vector<std::string>& words) {
  std::vector<Move> moves;
  for (const std::string& word : words) {
    Move move;
    if (FindLegalMove(board, word, move)) {
      moves.push_back(move);
    } else {
      UciSendInfoString("searchmoves: " + word + " is not legal here; left out");
    }
  }
  if (!words.empty() && moves.empty())
    UciSendInfoString("searchmoves: no legal move named; searching every move");
  return moves;
}

void SendPlan(const SearchPlan& plan) {
  UciSendInfoString("plan soft " + std::to_string(plan.softMs) + " hard " + std::to_string(plan.hardMs) +
                    " depth " + std::to_string(plan.maxDepth) + " nodes " + std::to_string(plan.maxNodes) +
                    (plan.mateMoves > 0 ? " mate " + std::to_string(plan.mateMoves) : std::string()) +
                    (plan.ponder ? " ponder" : "") + (plan.waitForStop ? " wait for stop" : "") +
                    (plan.useBook ? " book" : ""));
}

void SetReportHooks(bool on) {
  SetIterationHook(on ? OnIteration : nullptr);
  SetRootMoveHook(on ? OnRootMove : nullptr);
  SetRootBoundHook(on ? OnRootBound : nullptr);
}

// The book's most played reply in `after` (the position after a book move), when it is in the book.
Move BookReply(const GameBoard& after) {
  const BookPosition* entry = FindBookPosition(after.hashKey);
  if (entry == nullptr) return kNoMove;
  Move legal[kMaxMoves];
  const int count = LegalMoves(after, legal);
  Move reply = kNoMove;
  int most = 0;
  for (int k = 0; k < entry->numMoves; ++k) {
    for (int i = 0; i < count; ++i) {
      if (legal[i].from == entry->fromSquares[k] && legal[i].to == entry->toSquares[k] &&
          (legal[i].promotion == 0 || legal[i].promotion == Queen) && entry->counts[k] > most) {
        most = entry->counts[k];
        reply = Move{legal[i].from, legal[i].to, legal[i].promotion, 0};
      }
    }
  }
  return reply;
}

// The reply to ponder on after a book move: the book's, or else the best of a
// short search, which reports nothing and ends with the go's own limits.
Move ReplyAfterBookMove(const GameBoard& board, Move bookMove) {
  GameBoard after;
  if (!MakeChild(board, bookMove, after)) return kNoMove;
  const Move fromBook = BookReply(after);
  if (fromBook.from < NoSquare) return fromBook;
  PrincipalVariation pv;
  pv.count = 0;
  SetReportHooks(false);
  AgeTableBeforeSearch();
  IterativeDeepening(sMain, after, kBookReplyDepth, kUnlimitedMs, sRun.plan.hardMs, sRun.plan.hardMs, pv);
  SetReportHooks(true);
  return pv.count > 0 && IsValidLegalMove(after, pv.moves[0]) ? pv.moves[0] : kNoMove;
}

}  // namespace

uint64_t SearchVisits() { return AllSearchVisits() - sRun.startVisits; }

void InstallSearchInputHook() { SetSearchKeyPollHook(SearchPollHook); }

void RunGoCommand(const std::vector<std::string_view>& words, MonotonicTime arrived, double arrivedMicros) {
  // The GUI's clock has run since the line arrived, whatever kept the engine busy since.
  sProgStartTime = arrivedMicros;
  GoRequest go;
  std::vector<std::string> faults;
  ParseGo(words, go, faults);
  for (const std::string& fault : faults) UciSendInfoString(fault + "; left out");
  const GameBoard& board = UciCurrentPosition();
  const std::vector<Move> only = ResolveSearchMoves(board, go.searchMoves);
  const int colour = board.side[0].colour;
  const bool clock = go.time[colour] >= 0;
  NoteClockGo(colour, go.time[colour], go.increment[colour], go.movesToGo, go.ponder);
  const int overheadMs =
      !clock && go.moveTime >= 0 ? MoveTimeOverheadMs(gUciMoveOverheadMs) : PlanningOverheadMs(gUciMoveOverheadMs);
  const SearchPlan plan = PlanSearch(go, colour, gUciOwnBook, overheadMs);
  sRun.limited = gUciLimitStrength;
  if (sRun.limited) sRun.level = LevelForElo(gUciElo);
  sRun.tempted = sRun.limited && TemptedThisMove(sRun.level);
  if (plan.fallback) UciSendInfoString("no limit this side can use; searching 1 s");
  if (gUciDebug) SendPlan(plan);

  sRun.root = &board;
  sRun.plan = plan;
  sRun.clockStart = arrived;
  sRun.pondering = plan.ponder;
  sRun.deadline = MonotonicAddMilliseconds(arrived, plan.hardMs);
  sRun.startVisits = AllSearchVisits();
  sRun.startTbHits = AllTablebaseHits();
  sRun.hasTableScore = false;
  sRun.last.depth = 0;
  sRun.lastSelDepth = 0;
  sRun.maxDepthSent = 0;
  sRun.lineSent = false;
  // Every thread looks at a node budget as it counts its visits.
  SetVisitBudget(sMain, plan.maxNodes != 0 ? sRun.startVisits + plan.maxNodes : 0);
  StartIterationTrend(sRun.trend, plan.softMs, plan.hardMs);
  BeginServingSearchInput(plan.ponder);
  TakePonderhit();  // one already queued behind the go
  SetSearchKeyPollHook(SearchPollHook);
  ScheduleKeyPoll(SearchShouldEnd() ? 1 : kPollIntervalNodes);
  SetReportHooks(true);

  PrincipalVariation pv;
  pv.count = 0;
  Move legal[kMaxMoves];
  const int legalCount = LegalMoves(board, legal);
  Move bookMove;
  if (legalCount == 0) {
    // Mate or stalemate: nothing to search, nothing to play.
    const bool mated = KingInCheck(board);
    std::string line = mated ? "info depth 0 score mate 0" : "info depth 0 score cp 0";
    if (gUciShowWdl) line += mated ? " wdl 0 0 1000" : " wdl 0 1000 0";
    UciSendLine(line);
  } else if (plan.useBook && GetMoveFromOpeningBook(board, bookMove)) {
    pv.count = 1;
    pv.moves[0] = bookMove;
    UciSendInfoString("book move " + MoveToLAN(bookMove));
    const Move reply = ReplyAfterBookMove(board, bookMove);
    if (reply.from < NoSquare) pv.moves[pv.count++] = reply;
    UciSendLine("info depth 0 nodes 0 time " + std::to_string(ElapsedMilliseconds()) + " pv " + PVText(board, pv));
  } else {
    SearchRootMoves(board, legalCount, only, pv);
  }
  WaitForTheGUI();
  SetVisitBudget(sMain, 0);
  SetReportHooks(false);
  sRun.root = nullptr;
  const Move best = legalCount == 0 ? kNoMove : BestLegalMove(board, pv);
  const Move ponder = PonderMove(board, best, pv);
  // The GUI's clock stops at the bestmove line: the engine's own time runs to here.
  NoteClockAnswer(MillisecondsSince(arrived));
  UciSendLine(BestMoveLine(best, ponder));
}

#include "SelfPlay.h"

#include "ChessBench.h"
#include "DeadDraws.h"
#include "EngineSearch.h"
#include "Fen.h"
#include "GameLoop.h"
#include "Legal.h"
#include "MakeMove.h"
#include "Random.h"
#include "RootSearch.h"
#include "Search.h"
#include "SearchThread.h"
#include "Startup.h"
#include "TranspositionTable.h"

namespace {

uint64_t sBudgetEnd = 0;  // the main thread's visits at which the current search stops

// Asks again after a sixteenth of what is left: interior nodes are a small part of all visits.
int BudgetPollHook() {
  uint64_t visits = VisitsOf(gMainSearchThread);
  if (visits >= sBudgetEnd) return kEscapeKey;
  // With 4800 visits left this asks for a poll after 300, so polls come closer together as the
  // budget runs out. The floor of 1 keeps polling alive, and the cap bounds the wait under very
  // large budgets.
  uint64_t next = (sBudgetEnd - visits) / 16;
  ScheduleKeyPoll(next < 1 ? 1 : next > 65536 ? 65536 : static_cast<int>(next));
  return -1;
}

bool IsCaptureOrPromotion(const GameBoard& board, Move move) {
  if (move.promotion != 0 || board.squares[move.to] != Empty) return true;
  // En passant lands on an empty square, so the test above misses it. A plain push cannot reach
  // epSquare, because the pawn that just advanced two stands where the push would start.
  return board.squares[move.from] == Pawn && move.to == board.epSquare;
}

// The caller passes only a real end. None is listed to make the switch complete and would fall
// through to Stopped.
SelfPlayEnd EndByRule(GameEnd end) {
  switch (end) {
    case GameEnd::Checkmate: return SelfPlayEnd::Checkmate;
    case GameEnd::Stalemate: return SelfPlayEnd::Stalemate;
    case GameEnd::Repetition: return SelfPlayEnd::Repetition;
    case GameEnd::FiftyMoves: return SelfPlayEnd::FiftyMoves;
    case GameEnd::LackOfForce: return SelfPlayEnd::LackOfForce;
    case GameEnd::None: break;
  }
  return SelfPlayEnd::Stopped;
}

// Plays `plies` uniformly random legal moves from the start position into
// gameBoard; returns the index of the last position, or -1 when the game
// ended inside the opening.
int PlayRandomOpening(uint64_t& rng, int plies) {
  FenError error;
  int cur = SetupHistoryFromFEN(kStandardStartFEN, gameBoard, kGameHistorySize, error);
  for (int i = 0; i < plies; ++i) {
    Move moves[kMaxMoves];
    int count = LegalMoves(gameBoard[cur], moves);
    if (count == 0) return -1;
    Move move = moves[SplitMix64(rng) % static_cast<uint64_t>(count)];
    MakeChild(gameBoard[cur], move, gameBoard[cur + 1]);
    ++cur;
    if (EndOfGameRule(gameBoard[cur]) != GameEnd::None) return -1;
  }
  return cur;
}

}  // namespace

Adjudication AdjudicateMove(AdjudicationRuns& runs, const SelfPlaySettings& settings, int mover, int score,
                            int fullMoveNumber) {
  const int whiteScore = mover == White ? score : -score;
  const int leader = whiteScore >= settings.winScore ? White : whiteScore <= -settings.winScore ? Black : -1;
  if (leader >= 0 && leader == runs.winSide) {
    ++runs.winRun;
  } else {
    runs.winSide = leader;
    runs.winRun = leader >= 0 ? 1 : 0;
  }
  runs.drawRun = (fullMoveNumber >= settings.drawFromMove && score >= -settings.drawScore &&
                  score <= settings.drawScore)
                     ? runs.drawRun + 1
                     : 0;
  if (runs.winRun >= settings.winPlies) return runs.winSide == White ? Adjudication::WhiteWins : Adjudication::BlackWins;
  if (runs.drawRun >= settings.drawPlies) return Adjudication::Draw;
  return Adjudication::None;
}

GameEnd SelfPlayRuleEnd(const GameBoard& position) {
  const GameEnd end = EndOfGameRule(position);
  // Same-coloured bishops are the dead draws beyond the game's own cases.
  if (end == GameEnd::None && IsDeadDraw(position)) return GameEnd::LackOfForce;
  return end;
}

uint64_t GameSeed(uint64_t runSeed, uint64_t game) {
  uint64_t state = runSeed ^ (game * 0xD1B54A32D192ED03ull);
  return SplitMix64(state);
}

void InitSelfPlay(int tableMebibytes) {
  InitEngineTables();
  AllocateTranspositionTable(tableMebibytes);
  SetSearchConsoleOutput(false);
}

int SearchWithVisitBudget(const GameBoard& board, int visits, Move& best, uint64_t& used) {
  uint64_t before = VisitsOf(gMainSearchThread);
  // The visit counter is not reset between searches, so the budget is stored as an absolute end:
  // 20000 visits so far and a budget of 5000 give 25000.
  sBudgetEnd = before + static_cast<uint64_t>(visits);
  SetSearchKeyPollHook(BudgetPollHook);
  ScheduleKeyPoll(visits / 16 > 0 ? visits / 16 : 1);
  sProgStartTime = 0;
  PrincipalVariation pv;
  pv.count = 0;
  // Depth and time limits are set as wide as they go, which leaves the visit budget to end the
  // search.
  int score = IterativeDeepening(gMainSearchThread, board, kMaxPVMoves, kChessBenchUnlimitedMs,
                                 kChessBenchUnlimitedMs, kChessBenchUnlimitedMs, pv);
  // Without this a later search outside this function would be stopped against the old sBudgetEnd.
  SetSearchKeyPollHook(nullptr);
  used = VisitsOf(gMainSearchThread) - before;
  // An empty variation yields kNoMove. PlaySelfPlayGame tests best.from before it plays the move.
  best = pv.count > 0 ? pv.moves[0] : kNoMove;
  return score;
}

namespace {

void ClearSelfPlayGame(SelfPlayGame& out) {
  out.records.clear();
  out.keptBoards.clear();
  out.keptMoves.clear();
  out.visits = 0;
  out.searches = 0;
  out.plies = 0;
  out.whiteResult = ResultDraw;
}

// One search of the game's position `cur`, counted in `out`.
int SearchGamePosition(int cur, const SelfPlaySettings& settings, Move& best, SelfPlayGame& out) {
  uint64_t used = 0;
  const int score = SearchWithVisitBudget(gameBoard[cur], settings.visitsPerMove, best, used);
  out.visits += used;
  ++out.searches;
  return score;
}

bool StopAsked(const volatile int* stop) { return stop != nullptr && *stop != 0; }

// An opening that ends the game or already leans too far is drawn again.
// Returns the index of its last position, searched into `score` and `best`,
// or -1 when a stop came first.
int PlayBalancedOpening(uint64_t& rng, const SelfPlaySettings& settings, const volatile int* stop, int& score,
                        Move& best, SelfPlayGame& out) {
  for (;;) {
    if (StopAsked(stop)) return -1;
    const int cur = PlayRandomOpening(rng, settings.openingPlies);
    if (cur < 0) continue;
    score = SearchGamePosition(cur, settings, best, out);
    if (score >= -settings.openingScoreLimit && score <= settings.openingScoreLimit) return cur;
  }
}

// A quiet position with its score becomes a record (its result filled in once the game is over).
void KeepQuietPosition(const GameBoard& board, int score, Move best, uint32_t game, const SelfPlaySettings& settings,
                       SelfPlayGame& out, std::vector<uint8_t>& recordColour) {
  const bool mate = score > kMateBound || score < -kMateBound;
  if (mate || KingInCheck(board) || best.from == NoSquare || IsCaptureOrPromotion(board, best)) return;
  out.records.push_back(PackTrainingRecord(board, score, ResultDraw, game));
  recordColour.push_back(static_cast<uint8_t>(board.side[0].colour));
  if (settings.keepBoards) {
    out.keptBoards.push_back(board);
    out.keptBoards.back().parent = nullptr;
    out.keptMoves.push_back(best);
  }
}

// Whether the game ends before `best` is played at `cur`: no move, adjudicated, or no room for the next position.
bool EndsBeforeTheMove(Move best, Adjudication verdict, int cur, SelfPlayGame& out) {
  if (best.from == NoSquare) {  // cannot happen after the rules' own test: end as a draw rather than loop
    out.end = SelfPlayEnd::Stalemate;
    out.whiteResult = ResultDraw;
    return true;
  }
  if (verdict == Adjudication::WhiteWins || verdict == Adjudication::BlackWins) {
    out.end = SelfPlayEnd::AdjudicatedWin;
    out.whiteResult = verdict == Adjudication::WhiteWins ? ResultWin : ResultLoss;
    return true;
  }
  if (verdict == Adjudication::Draw) {
    out.end = SelfPlayEnd::AdjudicatedDraw;
    out.whiteResult = ResultDraw;
    return true;
  }
  if (cur + 1 >= kGameHistorySize) {
    out.end = SelfPlayEnd::HistoryFull;
    out.whiteResult = ResultDraw;
    return true;
  }
  return false;
}

// Whether the rules end the game at `cur`, just after a move.
bool EndsByTheRules(int cur, SelfPlayGame& out) {
  const GameEnd end = SelfPlayRuleEnd(gameBoard[cur]);
  if (end == GameEnd::None) return false;
  out.end = EndByRule(end);
  // Mate: the side that just moved (not the one to move now) wins.
  out.whiteResult = end == GameEnd::Checkmate ? (gameBoard[cur].side[0].colour == White ? ResultLoss : ResultWin)
                                              : ResultDraw;
  return true;
}

}  // namespace

void PlaySelfPlayGame(uint64_t seed, uint32_t game, const SelfPlaySettings& settings, const volatile int* stop,
                      SelfPlayGame& out) {
  ClearSelfPlayGame(out);
  uint64_t rng = seed;
  ClearTranspositionTable();
  if (settings.engineSearch) {
    UseEngineSearch();
  } else {
    SetNodeSearch(Search);
  }

  int score = 0;
  Move best = kNoMove;
  int cur = PlayBalancedOpening(rng, settings, stop, score, best, out);
  if (cur < 0) {
    out.end = SelfPlayEnd::Stopped;
    return;
  }

  // Each record's result is filled in from its side to move once the game is over.
  std::vector<uint8_t> recordColour;
  AdjudicationRuns runs;
  for (;;) {
    const GameBoard& board = gameBoard[cur];
    KeepQuietPosition(board, score, best, game, settings, out, recordColour);
    // Adjudication on the scores so far: this move's score counts for the mover.
    const Adjudication verdict = AdjudicateMove(runs, settings, board.side[0].colour, score, board.fullMoveNumber);
    if (EndsBeforeTheMove(best, verdict, cur, out)) break;

    MakeChild(board, best, gameBoard[cur + 1]);
    ++cur;
    ++out.plies;
    if (EndsByTheRules(cur, out)) break;
    if (StopAsked(stop)) {
      out.end = SelfPlayEnd::Stopped;
      out.records.clear();
      out.keptBoards.clear();
      out.keptMoves.clear();
      return;
    }
    score = SearchGamePosition(cur, settings, best, out);
  }
  out.plies += settings.openingPlies;
  for (size_t i = 0; i < out.records.size(); ++i) {
    int result = recordColour[i] == White ? out.whiteResult : 2 - out.whiteResult;
    out.records[i].result = static_cast<uint8_t>(result);
  }
}

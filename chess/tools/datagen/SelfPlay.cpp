#include "SelfPlay.h"

#include "ChessBench.h"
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
  uint64_t next = (sBudgetEnd - visits) / 16;
  ScheduleKeyPoll(next < 1 ? 1 : next > 65536 ? 65536 : static_cast<int>(next));
  return -1;
}

bool IsCaptureOrPromotion(const GameBoard& board, Move move) {
  if (move.promotion != 0 || board.squares[move.to] != Empty) return true;
  return board.squares[move.from] == Pawn && move.to == board.epSquare;
}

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
  sBudgetEnd = before + static_cast<uint64_t>(visits);
  SetSearchKeyPollHook(BudgetPollHook);
  ScheduleKeyPoll(visits / 16 > 0 ? visits / 16 : 1);
  sProgStartTime = 0;
  PrincipalVariation pv;
  pv.count = 0;
  int score = IterativeDeepening(gMainSearchThread, board, kMaxPVMoves, kChessBenchUnlimitedMs,
                                 kChessBenchUnlimitedMs, kChessBenchUnlimitedMs, pv);
  SetSearchKeyPollHook(nullptr);
  used = VisitsOf(gMainSearchThread) - before;
  best = pv.count > 0 ? pv.moves[0] : kNoMove;
  return score;
}

void PlaySelfPlayGame(uint64_t seed, uint32_t game, const SelfPlaySettings& settings, const volatile int* stop,
                      SelfPlayGame& out) {
  out.records.clear();
  out.keptBoards.clear();
  out.keptMoves.clear();
  out.visits = 0;
  out.searches = 0;
  out.plies = 0;
  out.whiteResult = ResultDraw;
  uint64_t rng = seed;
  ClearTranspositionTable();

  // An opening that ends the game or already leans too far is drawn again.
  int cur = -1;
  int score = 0;
  Move best = kNoMove;
  for (;;) {
    if (stop != nullptr && *stop != 0) {
      out.end = SelfPlayEnd::Stopped;
      return;
    }
    cur = PlayRandomOpening(rng, settings.openingPlies);
    if (cur < 0) continue;
    uint64_t used = 0;
    score = SearchWithVisitBudget(gameBoard[cur], settings.visitsPerMove, best, used);
    out.visits += used;
    ++out.searches;
    if (score >= -settings.openingScoreLimit && score <= settings.openingScoreLimit) break;
  }

  // Each record's result is filled in from its side to move once the game is over.
  std::vector<uint8_t> recordColour;
  AdjudicationRuns runs;
  for (;;) {
    const GameBoard& board = gameBoard[cur];
    const int mover = board.side[0].colour;
    bool mate = score > kMateBound || score < -kMateBound;
    if (!mate && !KingInCheck(board) && best.from != NoSquare && !IsCaptureOrPromotion(board, best)) {
      out.records.push_back(PackTrainingRecord(board, score, ResultDraw, game));
      recordColour.push_back(static_cast<uint8_t>(mover));
      if (settings.keepBoards) {
        out.keptBoards.push_back(board);
        out.keptBoards.back().parent = nullptr;
        out.keptMoves.push_back(best);
      }
    }

    // Adjudication on the scores so far: this move's score counts for the mover.
    const Adjudication verdict = AdjudicateMove(runs, settings, mover, score, board.fullMoveNumber);

    if (best.from == NoSquare) {  // cannot happen after the rules' own test: end as a draw rather than loop
      out.end = SelfPlayEnd::Stalemate;
      out.whiteResult = ResultDraw;
      break;
    }
    if (verdict == Adjudication::WhiteWins || verdict == Adjudication::BlackWins) {
      out.end = SelfPlayEnd::AdjudicatedWin;
      out.whiteResult = verdict == Adjudication::WhiteWins ? ResultWin : ResultLoss;
      break;
    }
    if (verdict == Adjudication::Draw) {
      out.end = SelfPlayEnd::AdjudicatedDraw;
      out.whiteResult = ResultDraw;
      break;
    }
    if (cur + 1 >= kGameHistorySize) {
      out.end = SelfPlayEnd::HistoryFull;
      out.whiteResult = ResultDraw;
      break;
    }

    MakeChild(board, best, gameBoard[cur + 1]);
    ++cur;
    ++out.plies;
    GameEnd end = EndOfGameRule(gameBoard[cur]);
    if (end != GameEnd::None) {
      out.end = EndByRule(end);
      // Mate: the side that just moved (not the one to move now) wins.
      out.whiteResult = end == GameEnd::Checkmate ? (gameBoard[cur].side[0].colour == White ? ResultLoss : ResultWin)
                                                  : ResultDraw;
      break;
    }
    if (stop != nullptr && *stop != 0) {
      out.end = SelfPlayEnd::Stopped;
      out.records.clear();
      out.keptBoards.clear();
      out.keptMoves.clear();
      return;
    }
    uint64_t used = 0;
    score = SearchWithVisitBudget(gameBoard[cur], settings.visitsPerMove, best, used);
    out.visits += used;
    ++out.searches;
  }
  out.plies += settings.openingPlies;
  for (size_t i = 0; i < out.records.size(); ++i) {
    int result = recordColour[i] == White ? out.whiteResult : 2 - out.whiteResult;
    out.records[i].result = static_cast<uint8_t>(result);
  }
}

#include "UciGo.h"

#include "Book.h"
#include "Legal.h"
#include "MakeMove.h"
#include "MoveGen.h"
#include "NextMoves.h"
#include "RootSearch.h"
#include "Search.h"
#include "TranspositionTable.h"
#include "UciHashTable.h"
#include "UciInput.h"
#include "UciOptions.h"
#include "UciOutput.h"
#include "UciPosition.h"
#include "UciSearchInput.h"
#include "UciText.h"
#include "UciTime.h"

bool gUciDebug = false;

namespace {

// Left on the clock, a clear of up to this much (a few milliseconds) is finished before a search.
constexpr uint64_t kClearOnTheClockBytes = 32 << 20;
const GameBoard* sRoot = nullptr;

// The pv as LAN, replayed from the root and cut at the first move that is not legal there.
std::string PVText(const GameBoard& root, const PrincipalVariation& pv) {
  std::string text;
  GameBoard boards[2];
  const GameBoard* at = &root;
  int count = pv.count < kMaxPVMoves ? pv.count : kMaxPVMoves;
  for (int i = 0; i < count; ++i) {
    if (!IsValidLegalMove(*at, pv.moves[i])) break;
    GameBoard& next = boards[i & 1];
    MakeChild(*at, pv.moves[i], next);
    at = &next;
    if (!text.empty()) text += ' ';
    text += MoveToLAN(pv.moves[i]);
  }
  return text;
}

void SendIterationInfo(int depth, int score, const PrincipalVariation& pv) {
  if (score == -kInfinityScore || sRoot == nullptr) return;  // the iteration gave nothing
  std::string line = PVText(*sRoot, pv);
  if (line.empty()) return;
  UciSendLine(IterationInfoLine(depth, score, SearchVisits(), ElapsedMilliseconds(), line));
}

void ReportIteration(int depth, int score, const PrincipalVariation& pv) {
  SendIterationInfo(depth, score, pv);
  // A node budget spent stops the deepening before another iteration starts.
  if (SearchShouldEnd()) sAbortSearch = 1;
}

// The preliminary ordering alone, set up as the iterative deepening sets it up.
int PreliminaryOrdering(const GameBoard& board, PrincipalVariation& pv) {
  Move moves[kMaxMoves];
  int64_t scores[kMaxMoves];
  PrepareRootMoves(board, moves, scores);
  pv.count = 1;
  pv.moves[0] = moves[0];
  int score = static_cast<int>(scores[0]);
  // A move cut short scores -32000: then no move was scored and nothing is reported.
  ReportIteration(1, sAbortSearch && score == -kInfinityScore ? -kInfinityScore : score, pv);
  return score;
}

bool CommandWaiting() {
  UciInputPoll();
  return !UciInputQueue().empty() || UciInputEnded();
}

Move BestLegalMove(const GameBoard& board, const PrincipalVariation& pv) {
  if (pv.count > 0 && IsValidLegalMove(board, pv.moves[0])) return pv.moves[0];
  Move moves[kMaxMoves];
  int count = LegalMoves(board, moves);
  return count > 0 ? moves[0] : kNoMove;
}

void SendBestMove(Move move) { UciSendLine("bestmove " + MoveToLAN(move)); }

// "go infinite" and its kind answer only after "stop", even when the search ended by itself.
// An input that ended can bring no stop: then the lines queued before its end are served after the bestmove.
void WaitForStop() {
  while (!StopRequested() && !QuitRequested() && !UciInputEnded()) ServeInputDuringSearch(true);
}

}  // namespace

std::string IterationInfoLine(int depth, int score, uint64_t nodes, int64_t milliseconds, const std::string& pv) {
  uint64_t nps = milliseconds > 0 ? nodes * 1000 / static_cast<uint64_t>(milliseconds) : nodes * 1000;
  return "info depth " + std::to_string(depth) + " score " + ScoreText(score) + " nodes " + std::to_string(nodes) +
         " nps " + std::to_string(nps) + " time " + std::to_string(milliseconds) + " pv " + pv;
}

void ClearTableWhileWaiting() { ContinueClearingTranspositionTable(CommandWaiting); }

void RunGoCommand(const std::vector<std::string_view>& words, MonotonicTime arrived, double arrivedMicros) {
  // The GUI's clock has run since the line arrived, whatever kept the engine busy since.
  sProgStartTime = arrivedMicros;
  const MonotonicTime start = arrived;
  GoRequest go;
  std::string fault;
  if (!ParseGo(words, go, fault)) {
    UciSendInfoString(fault + "; nothing searched");
    return;
  }
  const GameBoard& board = UciCurrentPosition();
  const SearchPlan plan = PlanSearch(go, board.side[0].colour, gUciOwnBook);
  if (go.ignoredWords) UciSendInfoString("searchmoves and mate are not supported; searching every move");
  if (go.ponder) UciSendInfoString("ponder is not supported; searching until stop or ponderhit");
  if (plan.fallback) UciSendInfoString("no time given for the side to move; searching 1 s");
  if (gUciDebug) {
    UciSendInfoString("plan soft " + std::to_string(plan.softMs) + " hard " + std::to_string(plan.hardMs) +
                      " depth " + std::to_string(plan.maxDepth) + " nodes " + std::to_string(plan.maxNodes) +
                      (plan.waitForStop ? " wait for stop" : "") + (plan.useBook ? " book" : ""));
  }

  SearchWatch watch{MonotonicAddMilliseconds(start, plan.hardMs), gNodeVisits, plan.maxNodes, go.ponder};
  BeginSearchWatch(watch);
  sRoot = &board;
  SetIterationHook(ReportIteration);

  PrincipalVariation pv;
  pv.count = 0;
  Move legal[kMaxMoves];
  const int legalCount = LegalMoves(board, legal);
  Move bookMove;
  if (legalCount == 0) {
    // Mate or stalemate: nothing to search, nothing to play.
    UciSendLine(KingInCheck(board) ? "info depth 0 score mate 0" : "info depth 0 score cp 0");
  } else if (plan.useBook && GetMoveFromOpeningBook(board, bookMove)) {
    pv.count = 1;
    pv.moves[0] = bookMove;
    UciSendInfoString("book move " + MoveToLAN(bookMove));
  } else {
    if (TranspositionTableBytesLeftToClear() <= kClearOnTheClockBytes) ContinueClearingTranspositionTable(nullptr);
    NoteTranspositionTableUsed();
    if (plan.maxDepth == 1) {
      PreliminaryOrdering(board, pv);
    } else {
      IterativeDeepening(board, plan.maxDepth, plan.softMs, plan.hardMs, plan.hardMs, pv);
    }
  }
  if (plan.waitForStop) WaitForStop();
  SetIterationHook(nullptr);
  sRoot = nullptr;
  SendBestMove(legalCount == 0 ? kNoMove : BestLegalMove(board, pv));
  // While the GUI thinks: the next search starts with an empty table, off our clock.
  if (!QuitRequested()) ClearTableWhileWaiting();
}

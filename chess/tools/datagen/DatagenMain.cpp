// quenlark-datagen: self-play games of the engine against itself, their kept
// positions appended to training files (TrainingRecord.h for the format).
//
//   quenlark-datagen --out DIR [--workers N] [--visits V] [--opening-plies P]
//                    [--positions TOTAL] [--seed S] [--hash MB]
//                    [--evaluation classic|network] [--search engine|console]
//
// The games are searched with the classic evaluation, or with the network
// built into the program (the next generation's data comes from the last
// generation's network), by quenlark-uci's own search or the console's.
//
// The search keeps its state in process globals, so each worker is a process
// of its own with a file of its own: DIR/worker-K.qdat, where worker K plays
// games K, K + N, K + 2N ... of the run, each from its own seed
// (GameSeed(S, game)). DIR/worker-K.next holds the worker's next game, so a
// run started again with the same arguments appends where it stopped; the
// folder keeps what made it (DatagenFolder.h) and refuses a run that would
// not follow on. A game's records go out in one write when the game is over;
// Ctrl-C or a kill ends the games in progress without writing them, and a
// game cut in its write (a kill -9, a full disk) is played again on resume.
// Workers end with the main process. The status is 1 when any worker failed
// or died, or a write failed: the folder is then left to resume.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "BuiltinNetwork.h"
#include "DatagenFolder.h"
#include "NetworkEvaluate.h"
#include "SelfPlay.h"
#include "TrainingRecord.h"

namespace {

struct DatagenOptions {
  std::string out;
  int workers = 1;
  uint64_t positions = 50000000;
  uint64_t seed = 1;
  int hashMebibytes = 8;
  bool network = false;
  SelfPlaySettings play;
};

// Counters every worker adds to, in memory shared by the processes.
struct SharedCounters {
  std::atomic<uint64_t> games;
  std::atomic<uint64_t> positions;  // in the files, those found at start included
  std::atomic<uint64_t> newPositions;
  std::atomic<uint64_t> results[3];  // games by White's result
  std::atomic<uint64_t> visits;
  std::atomic<uint64_t> plies;
  std::atomic<uint64_t> searches;
};

volatile sig_atomic_t sStopSignal = 0;
volatile int sStop = 0;

void OnStopSignal(int) {
  sStopSignal = 1;
  sStop = 1;
}

[[noreturn]] void Usage(const std::string& refused) {
  std::fprintf(stderr, "quenlark-datagen: %s\n", refused.c_str());
  std::fprintf(stderr,
               "usage: quenlark-datagen --out DIR [--workers N] [--visits V] [--opening-plies P]\n"
               "                        [--positions TOTAL] [--seed S] [--hash MB]\n"
               "                        [--evaluation classic|network] [--search engine|console]\n");
  std::exit(2);
}

// The whole number `text` from `low` to `high`; refused by name otherwise.
uint64_t Number(const std::string& name, const char* text, uint64_t low, uint64_t high) {
  char* end = nullptr;
  errno = 0;
  unsigned long long n = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || text[0] == '-' || n < low || n > high) {
    Usage("refused " + name + " " + text + " (a whole number from " + std::to_string(low) + " to " +
          std::to_string(high) + ")");
  }
  return n;
}

DatagenOptions ParseOptions(int argc, char** argv) {
  DatagenOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    if (i + 1 >= argc) Usage(name + " wants a value");
    const char* text = argv[++i];
    if (name == "--out") {
      options.out = text;
    } else if (name == "--workers") {
      options.workers = static_cast<int>(Number(name, text, 1, 256));
    } else if (name == "--visits") {
      options.play.visitsPerMove = static_cast<int>(Number(name, text, 100, 100000000));
    } else if (name == "--opening-plies") {
      options.play.openingPlies = static_cast<int>(Number(name, text, 0, 40));
    } else if (name == "--positions") {
      options.positions = Number(name, text, 1, uint64_t{1} << 40);
    } else if (name == "--seed") {
      options.seed = Number(name, text, 0, UINT64_MAX);
    } else if (name == "--hash") {
      options.hashMebibytes = static_cast<int>(Number(name, text, 1, 4096));
    } else if (name == "--evaluation") {
      if (std::strcmp(text, "classic") != 0 && std::strcmp(text, "network") != 0) {
        Usage("refused --evaluation " + std::string(text) + " (classic or network)");
      }
      options.network = std::strcmp(text, "network") == 0;
    } else if (name == "--search") {
      if (std::strcmp(text, "engine") != 0 && std::strcmp(text, "console") != 0) {
        Usage("refused --search " + std::string(text) + " (engine or console)");
      }
      options.play.engineSearch = std::strcmp(text, "engine") == 0;
    } else {
      Usage("unknown option " + name);
    }
  }
  if (options.out.empty()) Usage("--out is needed");
  return options;
}

// One worker's games, appended to `fd` (locked, cut back to its whole games),
// from game `game` on; ends with status 1 on a failed write.
[[noreturn]] void RunWorker(const DatagenOptions& options, int worker, int fd, uint64_t game, pid_t parent,
                            SharedCounters& counters) {
#if defined(__linux__)
  prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
  if (getppid() != parent) std::_Exit(1);  // the parent died before the signal was asked for
  InitSelfPlay(options.hashMebibytes);
  const std::string path = WorkerPath(options.out, worker, ".qdat");
  uint64_t size = 0;
  {
    struct stat info;
    if (fstat(fd, &info) == 0) size = static_cast<uint64_t>(info.st_size);
  }
  SelfPlayGame played;
  while (sStop == 0 && getppid() == parent && counters.positions.load() < options.positions) {
    PlaySelfPlayGame(GameSeed(options.seed, game), static_cast<uint32_t>(game), options.play, &sStop, played);
    if (played.end == SelfPlayEnd::Stopped) break;
    // Signals wait while a game goes out, so that the file and the .next agree.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGHUP);
    sigprocmask(SIG_BLOCK, &block, &old);
    const size_t bytes = played.records.size() * kTrainingRecordBytes;
    if (!WriteAll(fd, played.records.data(), bytes) || fdatasync(fd) != 0) {
      std::fprintf(stderr, "quenlark-datagen: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
      // What went out of the game is cut away here, or else on resume: the .next does not count it.
      if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        std::fprintf(stderr, "quenlark-datagen: %s keeps a cut game until the run resumes\n", path.c_str());
      }
      std::_Exit(1);
    }
    size += bytes;
    std::string error;
    if (!SaveNextGame(options.out, worker, game + static_cast<uint64_t>(options.workers), error)) {
      std::fprintf(stderr, "quenlark-datagen: %s\n", error.c_str());
      std::_Exit(1);
    }
    game += static_cast<uint64_t>(options.workers);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    counters.games.fetch_add(1);
    counters.positions.fetch_add(played.records.size());
    counters.newPositions.fetch_add(played.records.size());
    counters.results[played.whiteResult].fetch_add(1);
    counters.visits.fetch_add(played.visits);
    counters.plies.fetch_add(static_cast<uint64_t>(played.plies));
    counters.searches.fetch_add(static_cast<uint64_t>(played.searches));
  }
  close(fd);
  std::_Exit(0);
}

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "quenlark-datagen: %s\n", message.c_str());
  std::exit(1);
}

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

std::string Duration(double seconds) {
  if (seconds < 0 || seconds > 1e7) return "-";
  long s = static_cast<long>(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

void PrintProgress(const DatagenOptions& options, const SharedCounters& counters, double elapsed, bool tty,
                   bool last) {
  uint64_t total = counters.positions.load();
  double rate = elapsed > 0 ? static_cast<double>(counters.newPositions.load()) / elapsed : 0;
  double left = total >= options.positions ? 0 : rate > 0 ? static_cast<double>(options.positions - total) / rate : -1;
  std::fprintf(stderr, "%sgames %llu positions %llu positions/s %.0f time left %s (white %llu draw %llu black %llu)%s",
               tty ? "\r" : "", static_cast<unsigned long long>(counters.games.load()),
               static_cast<unsigned long long>(total), rate, Duration(left).c_str(),
               static_cast<unsigned long long>(counters.results[ResultWin].load()),
               static_cast<unsigned long long>(counters.results[ResultDraw].load()),
               static_cast<unsigned long long>(counters.results[ResultLoss].load()), tty && !last ? "" : "\n");
  std::fflush(stderr);
}

// The worker files opened, locked and cut back to their whole games, in
// `files` and `nextGames`; the records already there counted. Worker 0's lock
// comes first: every run on the folder takes it, so only one run reads or
// writes run.txt.
void OpenWorkerFiles(const DatagenOptions& options, int* files, uint64_t* nextGames, SharedCounters& counters) {
  std::string error;
  const RunIdentity identity{options.workers, options.seed, options.play.visitsPerMove, options.play.openingPlies,
                             options.hashMebibytes, options.network, options.play.engineSearch};
  for (int k = 0; k < options.workers; ++k) {
    files[k] = OpenWorkerFile(options.out, k, error);
    if (files[k] < 0) Fail(error);
    if (k == 0 && !MatchRunFile(options.out, identity, error)) Fail(error);
  }
  for (int k = 0; k < options.workers; ++k) {
    uint64_t records = 0;
    if (!ResumeWorker(options.out, k, options.workers, files[k], nextGames[k], records, error)) Fail(error);
    counters.positions += records;
  }
}

void CatchStopSignals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnStopSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

// Forks one worker per file; returns how many started (fewer after a failed fork, with `failed` set).
int StartWorkers(const DatagenOptions& options, const int* files, const uint64_t* nextGames, SharedCounters& counters,
                 pid_t* children, bool& failed) {
  const pid_t parent = getpid();
  int started = 0;
  for (int k = 0; k < options.workers; ++k) {
    pid_t pid = fork();
    if (pid < 0) {
      std::fprintf(stderr, "quenlark-datagen: cannot start worker %d: %s\n", k, std::strerror(errno));
      failed = true;
      break;
    }
    if (pid == 0) {
      for (int j = 0; j < options.workers; ++j) {
        if (j != k) close(files[j]);
      }
      RunWorker(options, k, files[k], nextGames[k], parent, counters);
    }
    children[k] = pid;
    ++started;
  }
  return started;
}

// Waits for every started worker, forwarding a stop and reporting progress;
// sets `failed` when a worker failed or died.
void SuperviseWorkers(const DatagenOptions& options, const SharedCounters& counters, const pid_t* children,
                      int started, bool& failed) {
  const bool tty = isatty(2) != 0;
  const double start = Now();
  double lastPrint = start;
  int running = started;
  bool forwarded = false;
  while (running > 0) {
    usleep(200000);
    if ((sStopSignal || failed) && !forwarded) {
      for (int k = 0; k < started; ++k) kill(children[k], SIGTERM);
      forwarded = true;
    }
    int status;
    pid_t done;
    while ((done = waitpid(-1, &status, WNOHANG)) > 0) {
      --running;
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;
      int k = 0;
      while (k < started && children[k] != done) ++k;
      if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "quenlark-datagen: worker %d died (signal %d)\n", k, WTERMSIG(status));
      } else {
        std::fprintf(stderr, "quenlark-datagen: worker %d failed (status %d)\n", k, WEXITSTATUS(status));
      }
      failed = true;
    }
    double now = Now();
    if (now - lastPrint >= (tty ? 1.0 : 30.0)) {
      PrintProgress(options, counters, now - start, tty, false);
      lastPrint = now;
    }
  }
  PrintProgress(options, counters, Now() - start, tty, true);
}

}  // namespace

int main(int argc, char** argv) {
  DatagenOptions options = ParseOptions(argc, argv);
  if (options.network) {
    // Loaded before the workers fork, so each has it from the start.
    if (UseBuiltinNetwork() != NetworkFileOk) {
      std::fprintf(stderr, "quenlark-datagen: the built-in network is refused\n");
      return 1;
    }
    gEvaluationMode = EvaluationNetwork;
  }
  if (mkdir(options.out.c_str(), 0755) != 0 && errno != EEXIST) {
    Fail("cannot create " + options.out + ": " + std::strerror(errno));
  }
  // A full disk shows as failed writes, not as a signal.
  signal(SIGXFSZ, SIG_IGN);
  void* shared = mmap(nullptr, sizeof(SharedCounters), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) Fail(std::string("cannot share the counters: ") + std::strerror(errno));
  SharedCounters& counters = *new (shared) SharedCounters();

  int files[256];
  uint64_t nextGames[256];
  OpenWorkerFiles(options, files, nextGames, counters);
  CatchStopSignals();
  pid_t children[256];
  bool failed = false;
  const int started = StartWorkers(options, files, nextGames, counters, children, failed);
  // Each lock now lives as long as its worker.
  for (int k = 0; k < options.workers; ++k) close(files[k]);
  SuperviseWorkers(options, counters, children, started, failed);

  uint64_t games = counters.games.load();
  if (games > 0) {
    std::fprintf(stderr, "plies per game %.1f, visits per move %.0f\n",
                 static_cast<double>(counters.plies.load()) / static_cast<double>(games),
                 static_cast<double>(counters.visits.load()) / static_cast<double>(counters.searches.load()));
  }
  if (failed) {
    std::fprintf(stderr, "quenlark-datagen: stopped on a failure; %s is left to resume with the same command\n",
                 options.out.c_str());
    return 1;
  }
  return 0;
}

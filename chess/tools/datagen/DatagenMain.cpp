// quenlark-datagen: self-play games of the engine against itself, their kept
// positions appended to training files (TrainingRecord.h for the format).
//
//   quenlark-datagen --out DIR [--workers N] [--visits V] [--opening-plies P]
//                    [--positions TOTAL] [--seed S] [--hash MB]
//                    [--evaluation classic|network]
//
// The games are searched with the classic evaluation, or with the network
// built into the program (the next generation's data comes from the last
// generation's network).
//
// The search keeps its state in process globals, so each worker is a process
// of its own with a file of its own: DIR/worker-K.qdat, where worker K plays
// games K, K + N, K + 2N ... of the run, each from its own seed
// (GameSeed(S, game)). DIR/worker-K.next holds the worker's next game, so a
// run started again with the same arguments appends where it stopped. A
// game's records go out in one write when the game is over; Ctrl-C or a kill
// ends the games in progress without writing them, and a file cut inside a
// record (a kill -9 in mid-write) is cut back to whole records on resume.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "BuiltinNetwork.h"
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

void Usage() {
  std::fprintf(stderr,
               "usage: quenlark-datagen --out DIR [--workers N] [--visits V] [--opening-plies P]\n"
               "                        [--positions TOTAL] [--seed S] [--hash MB]\n"
               "                        [--evaluation classic|network]\n");
  std::exit(2);
}

bool ParseNumber(const char* text, uint64_t low, uint64_t high, uint64_t& value) {
  char* end = nullptr;
  errno = 0;
  unsigned long long n = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || n < low || n > high) return false;
  value = n;
  return true;
}

DatagenOptions ParseOptions(int argc, char** argv) {
  DatagenOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    if (i + 1 >= argc) Usage();
    const char* text = argv[++i];
    uint64_t v = 0;
    if (name == "--out") {
      options.out = text;
    } else if (name == "--workers" && ParseNumber(text, 1, 256, v)) {
      options.workers = static_cast<int>(v);
    } else if (name == "--visits" && ParseNumber(text, 100, 100000000, v)) {
      options.play.visitsPerMove = static_cast<int>(v);
    } else if (name == "--opening-plies" && ParseNumber(text, 0, 40, v)) {
      options.play.openingPlies = static_cast<int>(v);
    } else if (name == "--positions" && ParseNumber(text, 1, uint64_t{1} << 40, v)) {
      options.positions = v;
    } else if (name == "--seed" && ParseNumber(text, 0, UINT64_MAX, v)) {
      options.seed = v;
    } else if (name == "--hash" && ParseNumber(text, 1, 4096, v)) {
      options.hashMebibytes = static_cast<int>(v);
    } else if (name == "--evaluation" && (std::strcmp(text, "classic") == 0 || std::strcmp(text, "network") == 0)) {
      options.network = std::strcmp(text, "network") == 0;
    } else {
      Usage();
    }
  }
  if (options.out.empty()) Usage();
  return options;
}

std::string WorkerPath(const DatagenOptions& options, int worker, const char* suffix) {
  return options.out + "/worker-" + std::to_string(worker) + suffix;
}

// Whole records in the worker's file, after cutting off a partial one.
uint64_t TrimToWholeRecords(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return 0;
  uint64_t whole = WholeRecords(static_cast<uint64_t>(info.st_size));
  if (whole * kTrainingRecordBytes != static_cast<uint64_t>(info.st_size)) {
    if (truncate(path.c_str(), static_cast<off_t>(whole * kTrainingRecordBytes)) != 0) {
      std::fprintf(stderr, "quenlark-datagen: cannot cut %s back to whole records\n", path.c_str());
      std::exit(1);
    }
  }
  return whole;
}

// The worker's next game: its .next file, moved on by one turn when the
// file's last record shows that game already written.
uint64_t NextGame(const DatagenOptions& options, int worker) {
  uint64_t next = static_cast<uint64_t>(worker);
  FILE* file = std::fopen(WorkerPath(options, worker, ".next").c_str(), "r");
  if (file != nullptr) {
    unsigned long long n = 0;
    if (std::fscanf(file, "%llu", &n) == 1) next = n;
    std::fclose(file);
  }
  std::string data = WorkerPath(options, worker, ".qdat");
  uint64_t records = TrimToWholeRecords(data);
  if (records > 0) {
    FILE* f = std::fopen(data.c_str(), "rb");
    TrainingRecord last;
    if (f != nullptr && std::fseek(f, static_cast<long>((records - 1) * kTrainingRecordBytes), SEEK_SET) == 0 &&
        std::fread(&last, kTrainingRecordBytes, 1, f) == 1 && last.game == static_cast<uint16_t>(next)) {
      next += static_cast<uint64_t>(options.workers);
    }
    if (f != nullptr) std::fclose(f);
  }
  return next;
}

void SaveNextGame(const DatagenOptions& options, int worker, uint64_t next) {
  std::string path = WorkerPath(options, worker, ".next");
  std::string temp = path + ".tmp";
  FILE* file = std::fopen(temp.c_str(), "w");
  if (file == nullptr) return;
  std::fprintf(file, "%llu\n", static_cast<unsigned long long>(next));
  std::fclose(file);
  std::rename(temp.c_str(), path.c_str());
}

[[noreturn]] void RunWorker(const DatagenOptions& options, int worker, SharedCounters& counters) {
  InitSelfPlay(options.hashMebibytes);
  uint64_t game = NextGame(options, worker);
  std::string path = WorkerPath(options, worker, ".qdat");
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "quenlark-datagen: cannot open %s\n", path.c_str());
    std::_Exit(1);
  }
  SelfPlayGame played;
  while (sStop == 0 && counters.positions.load() < options.positions) {
    PlaySelfPlayGame(GameSeed(options.seed, game), static_cast<uint32_t>(game), options.play, &sStop, played);
    if (played.end == SelfPlayEnd::Stopped) break;
    // Signals wait while a game goes out, so that the file and the .next agree.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGHUP);
    sigprocmask(SIG_BLOCK, &block, &old);
    if (!WriteTrainingRecords(fd, played.records.data(), played.records.size())) {
      std::fprintf(stderr, "quenlark-datagen: cannot write %s\n", path.c_str());
      std::_Exit(1);
    }
    game += static_cast<uint64_t>(options.workers);
    SaveNextGame(options, worker, game);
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
    std::fprintf(stderr, "quenlark-datagen: cannot create %s\n", options.out.c_str());
    return 1;
  }
  void* shared = mmap(nullptr, sizeof(SharedCounters), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return 1;
  SharedCounters& counters = *new (shared) SharedCounters();
  for (int k = 0; k < options.workers; ++k) {
    counters.positions += TrimToWholeRecords(WorkerPath(options, k, ".qdat"));
  }

  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnStopSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);

  pid_t children[256];
  for (int k = 0; k < options.workers; ++k) {
    pid_t pid = fork();
    if (pid < 0) {
      std::fprintf(stderr, "quenlark-datagen: cannot start worker %d\n", k);
      sStop = 1;
      break;
    }
    if (pid == 0) RunWorker(options, k, counters);
    children[k] = pid;
  }

  const bool tty = isatty(2) != 0;
  const double start = Now();
  double lastPrint = start;
  int running = options.workers;
  bool forwarded = false;
  while (running > 0) {
    usleep(200000);
    if (sStopSignal && !forwarded) {
      for (int k = 0; k < options.workers; ++k) kill(children[k], SIGTERM);
      forwarded = true;
    }
    int status;
    pid_t done;
    while ((done = waitpid(-1, &status, WNOHANG)) > 0) --running;
    double now = Now();
    if (now - lastPrint >= (tty ? 1.0 : 30.0)) {
      PrintProgress(options, counters, now - start, tty, false);
      lastPrint = now;
    }
  }
  PrintProgress(options, counters, Now() - start, tty, true);
  uint64_t games = counters.games.load();
  if (games > 0) {
    std::fprintf(stderr, "plies per game %.1f, visits per move %.0f\n",
                 static_cast<double>(counters.plies.load()) / static_cast<double>(games),
                 static_cast<double>(counters.visits.load()) / static_cast<double>(counters.searches.load()));
  }
  return 0;
}

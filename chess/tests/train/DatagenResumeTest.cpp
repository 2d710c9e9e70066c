// quenlark-datagen when things go wrong: a second run on a live folder, a
// killed main process or worker, a full disk, a game cut in its write, a
// damaged .next file, a folder made with other settings, refused arguments.
// After each, the resumed folder must hold every game exactly once, in order,
// byte for byte as an uninterrupted run of the seed plays it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "RootSearch.h"
#include "Search.h"
#include "SelfPlay.h"
#include "TrainingRecord.h"
#include "TranspositionTable.h"

// Each test drives the datagen program as a separate process on a fresh folder under /tmp, damages
// or interrupts its output, then runs the same command again. The check replays the seed's games
// inside the test process and compares them with the worker files byte for byte, so the settings
// used on both sides have to agree. Short runs go through the shell and are waited for; runs that
// are to be killed are spawned directly, so that their pid is the program's own. Progress is read
// from outside: file sizes, the locks on the worker files and the parent pids in /proc.
extern char** environ;

namespace {

// Reference seeds its games from this, so it must equal the --seed in kGames, as must the visits
// and opening plies that Reference sets.
constexpr uint64_t kSeed = 7;
// Starts with a space because it is appended straight after a worker count or another argument.
const std::string kGames = " --visits 300 --opening-plies 6 --seed 7 --hash 4";

std::string TempDir() {
  // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a pointer
  // to a literal.
  char pattern[] = "/tmp/quenlark-datagen-test-XXXXXX";
  const char* dir = mkdtemp(pattern);
  return dir == nullptr ? std::string() : std::string(dir);
}

// Handles a flat folder only: it doesn't descend, and if anything is left inside, rmdir fails
// silently. A folder that doesn't exist is no error.
void RemoveDir(const std::string& dir) {
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* entry = readdir(d)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") std::remove((dir + "/" + name).c_str());
    }
    closedir(d);
  }
  rmdir(dir.c_str());
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* entry = readdir(d)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text, bool append = false) {
  std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Runs quenlark-datagen with `arguments` (and `environment` before it); its status, its error output in `errors`.
int RunDatagen(const std::string& dir, const std::string& arguments, std::string& errors,
               const std::string& environment = "") {
  // The log lies beside the folder, not in it, so it never shows up among the files the tests
  // list.
  std::string log = dir + ".log";
  // The words reach the shell unquoted, so a path or value with a space would be split. An
  // assignment such as NAME=5 in front of the program applies to that one run.
  int status = std::system((environment + " " + QUENLARK_DATAGEN + " " + arguments + " 2>" + log + " >/dev/null").c_str());
  errors = FileText(log);
  std::remove(log.c_str());
  // -1 stands for a shell that did not exit normally, which matches none of the statuses the tests
  // expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts quenlark-datagen in the background, its error output into `log`.
pid_t StartDatagen(const std::string& arguments, const std::string& log) {
  std::vector<std::string> words{QUENLARK_DATAGEN};
  // Splits at spaces and skips empty words, so a doubled space yields no empty argument. There is
  // no quoting here either.
  for (size_t at = 0; at < arguments.size();) {
    size_t end = arguments.find(' ', at);
    if (end == std::string::npos) end = arguments.size();
    if (end > at) words.push_back(arguments.substr(at, end - at));
    at = end + 1;
  }
  std::vector<char*> argv;
  // argv points into the strings of `words`, which must therefore neither change nor go away
  // before the spawn.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // posix_spawn returns an error number and may leave pid unset, hence the explicit -1. The path
  // is taken as given, without a search of PATH, and the child gets this process's environment.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// A file that can't be examined counts as 0 bytes, so a wait can poll for a file before it has
// been created.
uint64_t FileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// Waits (a minute at most, for a loaded machine) until `ready` holds.
template <typename Ready>
bool WaitFor(Ready ready) {
  // 6000 rounds of 10 ms make the 60 seconds; time spent in `ready` itself comes on top.
  for (int i = 0; i < 6000; ++i) {
    if (ready()) return true;
    usleep(10000);
  }
  return false;
}

// Tests whether anyone holds the lock by trying to take it without blocking. flock belongs to the
// open file, so this separate open conflicts with a worker's lock, and closing the descriptor
// gives up a lock just gained. A missing file counts as not lockable.
bool Lockable(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return free;
}

// The processes whose parent is `parent`.
// A process's stat line, or "" when it ends while being read (the read then
// fails with ESRCH, which a stream would turn into an exception).
std::string StatLine(const std::string& pid) {
  std::string text;
  int fd = open(("/proc/" + pid + "/stat").c_str(), O_RDONLY);
  if (fd < 0) return text;
  char buffer[512];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  close(fd);
  // A failed read discards what came before it too, so the caller sees a whole line or nothing.
  return got < 0 ? std::string() : text;
}

std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  for (const std::string& name : Names("/proc")) {
    // Only the all-digit names in /proc are processes; this also keeps std::stoi below from
    // meeting other text.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = StatLine(name);
    // The command name stands in parentheses and may itself hold spaces or a ')', so the fields
    // are counted from the last one. From "12 (a) b) S 7 ..." the scan reads state S and parent 7.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    int ppid = 0;
    char state = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) {
      children.push_back(static_cast<pid_t>(std::stoi(name)));
    }
  }
  return children;
}

// Counts whole 32-byte records over the worker files; a part record is dropped by the division, so
// 77 bytes count as 2. Files not yet there add nothing.
uint64_t Records(const std::string& dir, int workers) {
  uint64_t records = 0;
  for (int k = 0; k < workers; ++k) records += FileSize(dir + "/worker-" + std::to_string(k) + ".qdat") / 32;
  return records;
}

// Gives each test its own folder and holds the comparison with the seed's games that the tests end
// in.
class DatagenResume : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Reference plays in this process and needs a table of its own; the 4 is the same as --hash 4
    // in kGames.
    AllocateTranspositionTable(4);
    SetSearchConsoleOutput(false);
  }

  void SetUp() override {
    dir = TempDir();
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { RemoveDir(dir); }

  // Game `game` of the seed as an uninterrupted run plays it.
  static const std::vector<TrainingRecord>& Reference(uint64_t game) {
    // Games are kept across the tests, as playing them is the slow part. A std::map doesn't move
    // its elements on insertion, so a reference handed out stays valid while later games are
    // added.
    static std::map<uint64_t, std::vector<TrainingRecord>> sPlayed;
    auto found = sPlayed.find(game);
    if (found != sPlayed.end()) return found->second;
    SelfPlaySettings settings;
    settings.visitsPerMove = 300;
    settings.openingPlies = 6;
    SelfPlayGame played;
    // The seed of a game comes from the run's seed and the game's number alone, so a game can be
    // played here without those before it.
    PlaySelfPlayGame(GameSeed(kSeed, game), static_cast<uint32_t>(game), settings, nullptr, played);
    return sPlayed[game] = played.records;
  }

  // --positions is the total for the folder, not an addition, so a resuming caller has to add to
  // what is already there.
  std::string Command(int workers, uint64_t positions) const {
    return "--out " + dir + " --workers " + std::to_string(workers) + kGames + " --positions " +
           std::to_string(positions);
  }

  // Every worker file is its games K, K + N, K + 2N ... each whole and byte for byte the seed's, its
  // .next the game after the last; no temporary file is left.
  void ExpectEveryGameOnceInOrder(int workers) const {
    // Worker k of N owns games k, k + N, k + 2N and so on: of two workers, worker 1 has 1, 3, 5. A
    // lost, doubled or swapped game makes the records differ from the one expected at that place.
    for (int k = 0; k < workers; ++k) {
      SCOPED_TRACE("worker " + std::to_string(k));
      std::vector<TrainingRecord> records;
      ASSERT_TRUE(ReadTrainingFile(dir + "/worker-" + std::to_string(k) + ".qdat", records));
      // Rules out a part record at the end of the file.
      ASSERT_EQ(FileSize(dir + "/worker-" + std::to_string(k) + ".qdat"), records.size() * kTrainingRecordBytes);
      size_t at = 0;
      uint64_t game = static_cast<uint64_t>(k);
      // `at` counts records, not bytes, and `empty` counts over the whole file without being
      // reset.
      for (int empty = 0; at < records.size(); game += static_cast<uint64_t>(workers)) {
        const std::vector<TrainingRecord>& expected = Reference(game);
        // A game without records leaves no trace in the file, so it is stepped over. The limit
        // ends the search at the twentieth such game.
        if (expected.empty()) {
          ASSERT_LT(++empty, 20) << "no game matches the records at " << at;
          continue;
        }
        // Must come before the memcmp, which would otherwise read past the end of `records` for a
        // cut last game.
        ASSERT_LE(at + expected.size(), records.size()) << "game " << game << " is cut";
        ASSERT_EQ(std::memcmp(records.data() + at, expected.data(), expected.size() * kTrainingRecordBytes), 0)
            << "the records at " << at << " are not game " << game;
        at += expected.size();
      }
      if (!records.empty()) {
        // The loop has already stepped on from the last matched game: if worker 0 of 2 ended with
        // game 4, `game` is 6 and the file must read "6" and a newline.
        EXPECT_EQ(FileText(dir + "/worker-" + std::to_string(k) + ".next"), std::to_string(game) + "\n");
      }
    }
    for (const std::string& name : Names(dir)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  }

  // The same command run on to `more` records beyond those there: status 0, every game once.
  void ResumeAndCheck(int workers, uint64_t more = 250) {
    // An ASSERT here leaves only this helper, not the calling test; the failure is still recorded.
    std::string errors;
    ASSERT_EQ(RunDatagen(dir, Command(workers, Records(dir, workers) + more), errors), 0) << errors;
    ExpectEveryGameOnceInOrder(workers);
  }

  std::string dir;
};

TEST_F(DatagenResume, AnUninterruptedRunIsTheSeedsGames) {
  std::string errors;
  ASSERT_EQ(RunDatagen(dir, Command(2, 300), errors), 0) << errors;
  EXPECT_GE(Records(dir, 2), 300u);
  ExpectEveryGameOnceInOrder(2);
  // Pins the exact text, since later runs compare their settings with it and the disk test counts
  // its bytes.
  EXPECT_EQ(FileText(dir + "/run.txt"),
            "workers 2\nseed 7\nvisits 300\nopening-plies 6\nhash 4\nevaluation classic\nsearch engine\n");
}

// A kill -9 of the main process alone: the workers end with it, and while
// they live a second run on the folder is refused.
TEST_F(DatagenResume, WorkersEndWithTheirParentAndASecondRunIsRefusedWhileTheyLive) {
  // A name different from the one RunDatagen uses, which it would overwrite and delete while the
  // first run still writes.
  const std::string log = dir + ".first.log";
  // Far more positions than the test waits for, so the run is still going when the second one
  // starts and when it is killed.
  pid_t first = StartDatagen(Command(2, 30000), log);
  ASSERT_GT(first, 0);
  ASSERT_TRUE(WaitFor([&] { return FileSize(dir + "/worker-0.next") > 0 && FileSize(dir + "/worker-1.next") > 0; }));

  std::string errors;
  EXPECT_EQ(RunDatagen(dir, Command(2, Records(dir, 2) + 50), errors), 1);
  EXPECT_EQ(errors, "quenlark-datagen: " + dir +
                        "/worker-0.qdat is being written by another run (its workers are still alive)\n");

  // Has to be read before the kill: once their parent is gone the workers get another parent and
  // can no longer be found by it.
  const std::vector<pid_t> workers = ChildrenOf(first);
  ASSERT_EQ(kill(first, SIGKILL), 0);
  int status = 0;
  // Reaps the main process only. The workers are not children of this process and can't be waited
  // for, which is why their end is read from the locks.
  ASSERT_EQ(waitpid(first, &status, 0), first);
  std::remove(log.c_str());
  // Each lock lives as long as its worker: free locks are workers gone.
  bool gone = WaitFor([&] { return Lockable(dir + "/worker-0.qdat") && Lockable(dir + "/worker-1.qdat"); });
  // Stops workers that stayed alive before the assertion fails, so none writes on while TearDown
  // removes the folder.
  if (!gone) {
    for (pid_t worker : workers) kill(worker, SIGKILL);
  }
  ASSERT_TRUE(gone) << "the workers outlived their parent";
  ResumeAndCheck(2);
}

TEST_F(DatagenResume, AKilledWorkerFailsTheRunWhichResumesWithoutALostOrDoubledGame) {
  const std::string log = dir + ".first.log";
  pid_t first = StartDatagen(Command(2, 3000), log);
  ASSERT_GT(first, 0);
  std::vector<pid_t> workers;
  ASSERT_TRUE(WaitFor([&] {
    // Refreshed on each poll, so the list that ends the wait is the one in which both workers were
    // seen.
    workers = ChildrenOf(first);
    return FileSize(dir + "/worker-1.next") > 0 && workers.size() == 2;
  }));
  // The order is that of the /proc listing, not of worker numbers, so the message may name either
  // worker.
  ASSERT_EQ(kill(workers[1], SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, 0), first);
  std::string errors = FileText(log);
  std::remove(log.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << errors;
  const size_t died = errors.find(" died (signal 9)\n");
  ASSERT_GE(died, 26u) << errors;
  // 26 is the length of "quenlark-datagen: worker 0", so this compares the text directly before "
  // died".
  EXPECT_TRUE(errors.compare(died - 26, 26, "quenlark-datagen: worker 0") == 0 ||
              errors.compare(died - 26, 26, "quenlark-datagen: worker 1") == 0)
      << errors;
  EXPECT_NE(errors.find("quenlark-datagen: stopped on a failure; " + dir +
                        " is left to resume with the same command\n"),
            std::string::npos)
      << errors;
  ResumeAndCheck(2);
}

// A disk that fills after so many bytes of each process: on writing run.txt,
// inside a game's records, inside a .next file, inside a later game.
TEST_F(DatagenResume, AFullDiskStopsTheRunWithStatusOneAndLeavesItResumable) {
  // The length of the seven lines of run.txt, 10 + 7 + 11 + 16 + 7 + 19 + 14 = 84 bytes. A changed
  // setting line changes this number and shifts every budget below.
  const uint64_t runFile = 84;  // run.txt, written by the main process before the workers start
  const uint64_t game0 = Reference(0).size() * kTrainingRecordBytes;
  struct Case {
    uint64_t budget;
    std::string failure;  // the first line worker 0 (or the main process) writes
  };
  const std::string full = ": No space left on device\n";
  // Counted for worker 0: after run.txt, 100 bytes end inside game 0's fourth record (3 x 32 =
  // 96). With game 0 written whole, 1 byte more is half of the "2" and newline of its .next. With
  // those 2 bytes as well, 100 more end inside game 2.
  const Case cases[] = {
      {0, "cannot write " + dir + "/run.txt" + full},
      {runFile + 100, "cannot write " + dir + "/worker-0.qdat" + full},
      {runFile + game0 + 1, "cannot write " + dir + "/worker-0.next" + full},
      {runFile + game0 + 2 + 100, "cannot write " + dir + "/worker-0.qdat" + full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("disk bytes " + std::to_string(c.budget));
    // Each case needs an empty folder, since its budget is reckoned from a first run that begins
    // with writing run.txt.
    RemoveDir(dir);
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    std::string errors;
    EXPECT_EQ(RunDatagen(dir, Command(2, 2000), errors, "QUENLARK_DATAGEN_DISK_BYTES=" + std::to_string(c.budget)),
              1);
    // Without room for run.txt no worker starts, so that one line is the whole error output.
    if (c.budget == 0) {
      EXPECT_EQ(errors, "quenlark-datagen: " + c.failure);
    } else {
      // Worker 1 runs into its own limit and may report first, so worker 0's line is searched for
      // and not expected at the start.
      size_t line = errors.find("quenlark-datagen: cannot write " + dir + "/worker-0.");
      ASSERT_NE(line, std::string::npos) << errors;
      // 18 is the length of "quenlark-datagen: ", which c.failure leaves out.
      EXPECT_EQ(errors.compare(line + 18, c.failure.size(), c.failure), 0) << errors;
      EXPECT_NE(errors.find("is left to resume with the same command\n"), std::string::npos) << errors;
    }
    for (const std::string& name : Names(dir)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    ResumeAndCheck(2);
  }
}

// A kill -9 inside a game's write, or between the write and the .next: the
// game is not done, and is played again.
TEST_F(DatagenResume, AGameCutInItsWriteIsPlayedAgain) {
  struct Cut {
    const char* what;
    double part;      // of the game's records
    size_t stray;     // bytes of a record beyond them
  };
  const Cut cuts[] = {{"every record written, the .next not", 1.0, 0},
                      {"half its records", 0.5, 0},
                      {"half its records and part of one", 0.5, 13},
                      {"one record", 0.0, 32}};
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.what);
    RemoveDir(dir);
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    std::string errors;
    ASSERT_EQ(RunDatagen(dir, Command(2, 600), errors), 0) << errors;
    // The first game worker 0 has not done, hence the one a killed run would have been writing.
    uint64_t next = std::stoull(FileText(dir + "/worker-0.next"));
    const std::vector<TrainingRecord>& game = Reference(next);
    // With two records or more, half a game is at least one record and never the whole game.
    ASSERT_GE(game.size(), 2u);
    std::string bytes(reinterpret_cast<const char*>(game.data()), game.size() * kTrainingRecordBytes);
    // The cast rounds down to whole records before the stray bytes are added: 61 records at 0.5
    // with 13 stray bytes keep 30 x 32 + 13 = 973 bytes.
    size_t keep = static_cast<size_t>(static_cast<double>(game.size()) * cut.part) * kTrainingRecordBytes + cut.stray;
    // Appends to the records only. The .next still names this game, which is what marks it as not
    // done.
    WriteText(dir + "/worker-0.qdat", bytes.substr(0, keep), true);
    ResumeAndCheck(2);
  }
}

TEST_F(DatagenResume, AnUnreadableNextFileIsAnErrorNotGameZero) {
  std::string errors;
  ASSERT_EQ(RunDatagen(dir, Command(2, 600), errors), 0) << errors;
  const std::string records = FileText(dir + "/worker-0.qdat");
  const std::string next = dir + "/worker-0.next";
  const std::string saved = FileText(next);
  struct Case {
    const char* text;
    std::string message;
  };
  // With two workers, worker 0 has the even games, so 12 would be its own and is refused only for
  // the missing newline, as a number cut short looks the same. 3 is well formed but belongs to
  // worker 1.
  const Case cases[] = {
      {"", next + " is empty: it cannot say where to go on"},
      {"garbage\n", next + " holds no game number: it cannot say where to go on"},
      {"12", next + " holds no game number: it cannot say where to go on"},
      {"-2\n", next + " holds no game number: it cannot say where to go on"},
      {"3\n", next + " names game 3, not one of worker 0's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteText(next, c.text);
    EXPECT_EQ(RunDatagen(dir, Command(2, Records(dir, 2) + 50), errors), 1);
    EXPECT_EQ(errors, "quenlark-datagen: " + c.message + "\n");
    // A refused run must leave the records untouched; otherwise restoring the .next below could
    // not make the folder whole again.
    EXPECT_EQ(FileText(dir + "/worker-0.qdat"), records);
  }
  WriteText(next, saved);
  ResumeAndCheck(2);
}

TEST_F(DatagenResume, AFolderMadeWithOtherSettingsIsRefusedByName) {
  std::string errors;
  ASSERT_EQ(RunDatagen(dir, Command(2, 600), errors), 0) << errors;
  const std::string records = FileText(dir + "/worker-0.qdat");
  struct Case {
    std::string arguments;
    std::string was;  // the setting run.txt names
    std::string now;  // what this run asked instead
  };
  // Asks for more than the folder holds, so there would be games to play if the settings were
  // accepted.
  const std::string out = "--out " + dir + " --positions " + std::to_string(Records(dir, 2) + 50);
  // Each case changes one setting. Where kGames already gives --hash 4, a second --hash 8 follows,
  // and the message expected shows that the later one counts.
  const Case cases[] = {
      {out + " --workers 3" + kGames, "--workers 2", "3"},
      {out + " --workers 1" + kGames, "--workers 2", "1"},
      {out + " --workers 2 --visits 300 --opening-plies 6 --seed 8 --hash 4", "--seed 7", "8"},
      {out + " --workers 2 --visits 400 --opening-plies 6 --seed 7 --hash 4", "--visits 300", "400"},
      {out + " --workers 2 --visits 300 --opening-plies 5 --seed 7 --hash 4", "--opening-plies 6", "5"},
      {out + " --workers 2" + kGames + " --hash 8", "--hash 4", "8"},
      {out + " --workers 2" + kGames + " --evaluation network", "--evaluation classic", "network"},
      {out + " --workers 2" + kGames + " --search console", "--search engine", "console"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(RunDatagen(dir, c.arguments, errors), 1);
    EXPECT_EQ(errors, "quenlark-datagen: " + dir + " was made with " + c.was + " (" + dir + "/run.txt), not " + c.now +
                          ": its games would not follow on\n");
    EXPECT_EQ(FileText(dir + "/worker-0.qdat"), records);
    // The run asking for three workers must not have written records for a third one before it was
    // refused.
    EXPECT_EQ(FileSize(dir + "/worker-2.qdat"), 0u);
  }
  // A folder of an older build has no search line: the console's search made it.
  WriteText(dir + "/run.txt", "workers 2\nseed 7\nvisits 300\nopening-plies 6\nhash 4\nevaluation classic\n");
  EXPECT_EQ(RunDatagen(dir, Command(2, Records(dir, 2) + 50), errors), 1);
  EXPECT_EQ(errors, "quenlark-datagen: " + dir + " was made with --search console (" + dir +
                        "/run.txt), not engine: its games would not follow on\n");
  // The value is repeated in the message as it stands in the file, so a word that is no number is
  // reported as a different setting.
  WriteText(dir + "/run.txt", "workers two\n");
  EXPECT_EQ(RunDatagen(dir, Command(2, Records(dir, 2) + 50), errors), 1);
  EXPECT_EQ(errors, "quenlark-datagen: " + dir + " was made with --workers two (" + dir +
                        "/run.txt), not 2: its games would not follow on\n");
  // An empty run.txt must not pass for a new folder, as the records beside it were made with
  // settings no longer known.
  WriteText(dir + "/run.txt", "");
  EXPECT_EQ(RunDatagen(dir, Command(2, Records(dir, 2) + 50), errors), 1);
  EXPECT_EQ(errors, "quenlark-datagen: " + dir + "/run.txt is damaged\n");
}

TEST(Datagen, RefusedArgumentsAreNamedAndNoFolderIsAFailure) {
  // Follows the message wherever the arguments themselves are refused, with status 2. Status 1 is
  // for a run that was understood but failed, and comes without it.
  const std::string usage =
      "usage: quenlark-datagen --out DIR [--workers N] [--visits V] [--opening-plies P]\n"
      "                        [--positions TOTAL] [--seed S] [--hash MB]\n"
      "                        [--evaluation classic|network] [--search engine|console]\n";
  struct Case {
    std::string arguments;
    int status;
    std::string errors;
  };
  // The last case has valid arguments, but /dev/null is no folder, so opening a file below it
  // fails with "Not a directory".
  const Case cases[] = {
      {"--out /tmp --workers 0", 2, "quenlark-datagen: refused --workers 0 (a whole number from 1 to 256)\n" + usage},
      {"--out /tmp --visits 5x", 2,
       "quenlark-datagen: refused --visits 5x (a whole number from 100 to 100000000)\n" + usage},
      {"--out /tmp --seed -1", 2,
       "quenlark-datagen: refused --seed -1 (a whole number from 0 to 18446744073709551615)\n" + usage},
      {"--out /tmp --evaluation nnue", 2, "quenlark-datagen: refused --evaluation nnue (classic or network)\n" + usage},
      {"--out /tmp --search uci", 2, "quenlark-datagen: refused --search uci (engine or console)\n" + usage},
      {"--out /tmp --worker 2", 2, "quenlark-datagen: unknown option --worker\n" + usage},
      {"--out /tmp --seed", 2, "quenlark-datagen: --seed wants a value\n" + usage},
      {"--workers 2", 2, "quenlark-datagen: --out is needed\n" + usage},
      {"--out /dev/null --positions 10", 1,
       "quenlark-datagen: cannot open /dev/null/worker-0.qdat: Not a directory\n"},
  };
  // Serves only as a unique name: RunDatagen puts its log beside it and nothing goes into the
  // folder, so a plain rmdir is enough.
  const std::string log = TempDir();
  ASSERT_FALSE(log.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    std::string errors;
    EXPECT_EQ(RunDatagen(log, c.arguments, errors), c.status);
    EXPECT_EQ(errors, c.errors);
  }
  rmdir(log.c_str());
}

}  // namespace

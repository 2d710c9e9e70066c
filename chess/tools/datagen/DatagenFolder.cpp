/*
 * Keeps the state of a data folder on disk so that a stopped run can go on where it ended. run.txt
 * holds the settings, and each worker has a locked .qdat file of records and a .next file naming
 * the game it has yet to finish. On resuming, records of that game are cut from the end of the
 * .qdat file, so a game's records must be written before .next moves past it. The small files are
 * replaced whole, through WriteAll, which draws on one byte allowance for the process.
 */
#include "DatagenFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TrainingRecord.h"

namespace {

// Bytes this process may still write before the disk counts as full; -1: no limit.
int64_t sDiskLeft = -2;  // -2: not read from the environment yet

// Reads the environment on the first call only and returns a reference, so that WriteAll can count
// the allowance down. A negative or non-numeric value becomes 0, a disk that is full from the
// start.
int64_t& DiskBytesLeft() {
  if (sDiskLeft == -2) {
    const char* text = std::getenv("QUENLARK_DATAGEN_DISK_BYTES");
    sDiskLeft = text == nullptr ? -1 : std::max<int64_t>(0, std::strtoll(text, nullptr, 10));
  }
  return sDiskLeft;
}

// A file that is not there is no failure: `ok` is true and `exists` false. Any other error leaves
// `ok` false.
std::string ReadSmallFile(const std::string& path, bool& exists, bool& ok) {
  exists = false;
  ok = false;
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    ok = errno == ENOENT;
    return std::string();
  }
  exists = true;
  std::string text;
  char chunk[256];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) != 0) {
    if (got < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return std::string();
    }
    text.append(chunk, static_cast<size_t>(got));
    // Bounds the memory a wrong file can take: reading ends at 4352 bytes at most.
    if (text.size() > 4096) break;
  }
  close(fd);
  ok = true;
  return text;
}

// Writes `text` to `path` through a temporary file that is synced before the rename.
bool ReplaceFile(const std::string& path, const std::string& text, std::string& error) {
  // The temporary file lies in the same folder because rename cannot cross file systems. Until the
  // rename, the old file stays whole under its name.
  std::string temp = path + ".tmp";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    error = "cannot write " + temp + ": " + std::strerror(errno);
    return false;
  }
  bool ok = WriteAll(fd, text.data(), text.size()) && fsync(fd) == 0;
  // close and unlink may overwrite errno, so the cause is kept for the message.
  int saved = errno;
  ok = close(fd) == 0 && ok;
  if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
  if (ok) saved = errno;
  error = "cannot write " + path + ": " + std::strerror(saved);
  unlink(temp.c_str());
  return false;
}

// MatchRunFile compares this text byte for byte, so a change of order or spelling makes existing
// folders fail to match. The search line is written only for the engine's search; its absence
// stands for "console".
std::string RunText(const RunIdentity& identity) {
  return "workers " + std::to_string(identity.workers) + "\nseed " + std::to_string(identity.seed) + "\nvisits " +
         std::to_string(identity.visits) + "\nopening-plies " + std::to_string(identity.openingPlies) + "\nhash " +
         std::to_string(identity.hashMebibytes) + "\nevaluation " + (identity.network ? "network" : "classic") + "\n" +
         (identity.engineSearch ? "search engine\n" : "");
}

// The value of `name` in run.txt's text, or empty.
std::string RunValue(const std::string& text, const std::string& name) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // Comparing the name with its space keeps a longer key with the same beginning from matching:
    // "hash 64" gives "64" for "hash".
    if (line.compare(0, name.size() + 1, name + " ") == 0) return line.substr(name.size() + 1);
    at = end + 1;
  }
  return std::string();
}

// The newline is required because it is written last, so a text cut short is refused. Nineteen
// digits at most keep the number below 2^64: "12\n" gives 12, while "12" fails.
bool ParseGame(const std::string& text, uint64_t& game) {
  if (text.empty() || text.back() != '\n') return false;
  std::string digits = text.substr(0, text.size() - 1);
  if (digits.empty() || digits.size() > 19 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  game = std::strtoull(digits.c_str(), nullptr, 10);
  return true;
}

}  // namespace

std::string WorkerPath(const std::string& dir, int worker, const char* suffix) {
  return dir + "/worker-" + std::to_string(worker) + suffix;
}

int OpenWorkerFile(const std::string& dir, int worker, std::string& error) {
  std::string path = WorkerPath(dir, worker, ".qdat");
  // Reading is needed for ResumeWorker's look at the last records, and appending puts new records
  // at the new end after a cut.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_APPEND, 0644);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return -1;
  }
  // The lock belongs to the open file and lasts until its last descriptor is closed, copies in
  // forked processes included. The caller must therefore keep the returned descriptor open while
  // it writes.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? path + " is being written by another run (its workers are still alive)"
                                 : "cannot lock " + path + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

bool MatchRunFile(const std::string& dir, const RunIdentity& identity, std::string& error) {
  const std::string path = dir + "/run.txt";
  const std::string wanted = RunText(identity);
  bool exists = false, ok = false;
  std::string text = ReadSmallFile(path, exists, ok);
  if (!ok) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  if (!exists) return ReplaceFile(path, wanted, error);
  if (text == wanted) return true;
  // These must be the keys that RunText writes; the first one that differs is named in the error.
  static const char* const kNames[] = {"workers", "seed", "visits", "opening-plies", "hash", "evaluation", "search"};
  for (const char* name : kNames) {
    const bool search = std::strcmp(name, "search") == 0;
    std::string was = RunValue(text, name);
    // A missing key means damage, except for "search", which may rightly be absent.
    if (was.empty() && !search) break;
    std::string now = RunValue(wanted, name);
    if (search && was.empty()) was = "console";
    if (search && now.empty()) now = "console";
    if (was != now) {
      error = dir + " was made with --" + name + " " + was + " (" + path + "), not " + now +
              ": its games would not follow on";
      return false;
    }
  }
  error = path + " is damaged";
  return false;
}

bool ResumeWorker(const std::string& dir, int worker, int workers, int fd, uint64_t& nextGame, uint64_t& records,
                  std::string& error) {
  const std::string nextPath = WorkerPath(dir, worker, ".next");
  bool exists = false, ok = false;
  std::string text = ReadSmallFile(nextPath, exists, ok);
  if (!ok) {
    error = "cannot read " + nextPath + ": " + std::strerror(errno);
    return false;
  }
  // Without a .next file the worker starts at the game of its own number.
  nextGame = static_cast<uint64_t>(worker);
  if (exists && !ParseGame(text, nextGame)) {
    error = nextPath + (text.empty() ? " is empty" : " holds no game number") + ": it cannot say where to go on";
    return false;
  }
  // A worker's games are its number plus multiples of the worker count: worker 1 of 4 has 1, 5, 9,
  // and game 6 is refused.
  if (nextGame % static_cast<uint64_t>(workers) != static_cast<uint64_t>(worker)) {
    error = nextPath + " names game " + std::to_string(nextGame) + ", not one of worker " + std::to_string(worker) +
            "'s";
    return false;
  }

  // The records of the next game (whole or cut) are of a game not done yet.
  const std::string path = WorkerPath(dir, worker, ".qdat");
  struct stat info;
  if (fstat(fd, &info) != 0) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  uint64_t whole = WholeRecords(static_cast<uint64_t>(info.st_size));
  // Records are matched by the low 16 bits of the game number: game 65541 is looked for as 5.
  const uint16_t open = static_cast<uint16_t>(nextGame);
  // Walks back from the end and stops at the first record of another game. If 3 of 10 whole
  // records are of the open game, 7 stay.
  while (whole > 0) {
    TrainingRecord last;
    if (pread(fd, &last, kTrainingRecordBytes, static_cast<off_t>((whole - 1) * kTrainingRecordBytes)) !=
        static_cast<ssize_t>(kTrainingRecordBytes)) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      return false;
    }
    if (last.game != open) break;
    --whole;
  }
  // The length also differs when only a partial record trails, so that is cut off too.
  if (whole * kTrainingRecordBytes != static_cast<uint64_t>(info.st_size) &&
      ftruncate(fd, static_cast<off_t>(whole * kTrainingRecordBytes)) != 0) {
    error = "cannot cut " + path + " back to its whole games: " + std::strerror(errno);
    return false;
  }
  records = whole;
  return true;
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped. On false,
// errno tells why, and part of the bytes may already be in the file.
bool WriteAll(int fd, const void* bytes, size_t size) {
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    size_t chunk = size;
    int64_t& left = DiskBytesLeft();
    if (left == 0) {
      errno = ENOSPC;
      return false;
    }
    // Writes what still fits, as a filling disk would: with 10 bytes left and 25 to write, 10 go
    // out and the next round fails with ENOSPC.
    if (left > 0 && static_cast<int64_t>(chunk) > left) chunk = static_cast<size_t>(left);
    ssize_t written = write(fd, at, chunk);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // The -1 of no limit must not be counted down.
    if (left > 0) left -= written;
    at += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Call it once the records of the games before `next` are written. If the run stops in between,
// .next still names the finished game, and ResumeWorker drops its records so that it is played
// again rather than stored twice.
bool SaveNextGame(const std::string& dir, int worker, uint64_t next, std::string& error) {
  return ReplaceFile(WorkerPath(dir, worker, ".next"), std::to_string(next) + "\n", error);
}

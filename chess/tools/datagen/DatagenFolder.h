// The folder of a quenlark-datagen run and the checked writes that keep it
// resumable:
//  - DIR/run.txt: what made the folder (the settings that decide its games);
//    a run with other settings is refused, since its games would not follow
//    on from the ones there;
//  - DIR/worker-K.qdat: worker K's records, under an exclusive lock while a
//    run writes it, so that a second run on the folder is refused;
//  - DIR/worker-K.next: worker K's next game, written after the game's
//    records are synced: a game whose number it has not passed is not done,
//    and its records (whole or cut) are cut away on resume and the game
//    played again.
//
// QUENLARK_DATAGEN_DISK_BYTES=N in the environment lets each process write N
// bytes before every further write fails as on a full disk (for tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct RunIdentity {
  int workers;
  uint64_t seed;
  int visits;
  int openingPlies;
  int hashMebibytes;
  bool network;
  bool engineSearch;  // run.txt says "search engine"; no search line is the console's (older folders)
};

std::string WorkerPath(const std::string& dir, int worker, const char* suffix);

// Opens worker `worker`'s record file for appending (created when missing)
// and takes its exclusive lock; -1 with `error` when it cannot, or when
// another run holds it.
int OpenWorkerFile(const std::string& dir, int worker, std::string& error);

// Checks DIR/run.txt against `identity`, or writes it when there is none.
// False with `error` naming the setting that differs.
bool MatchRunFile(const std::string& dir, const RunIdentity& identity, std::string& error);

// The worker's next game from its .next file (its first game when there is
// none), after cutting the open record file `fd` back to the games done.
// `records` is the whole records left. False with `error` when the .next
// file is unreadable, empty or names no game of this worker, or a cut fails.
bool ResumeWorker(const std::string& dir, int worker, int workers, int fd, uint64_t& nextGame, uint64_t& records,
                  std::string& error);

// Writes every byte to `fd`; false with errno set on a failure (the disk
// hook's included).
bool WriteAll(int fd, const void* bytes, size_t size);

// Writes `next` as the worker's .next file: a temporary file, synced, then
// renamed over it. False with `error`.
bool SaveNextGame(const std::string& dir, int worker, uint64_t next, std::string& error);

// quenlark-pgndata --out FILE GAMES.pgn...: the games of PGN files (as match
// runners write them, a score comment after each move) as training records,
// written to FILE (a .qdat file the trainer reads). Prints the games read,
// the games skipped with the reason of the first few, and the positions kept.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PgnGames.h"
#include "Startup.h"

namespace {

constexpr size_t kFaultsShown = 10;

int Usage() {
  std::fprintf(stderr, "usage: quenlark-pgndata --out FILE GAMES.pgn...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else if (argv[i][0] == '-') {
      return Usage();
    } else {
      inputs.push_back(argv[i]);
    }
  }
  if (out.empty() || inputs.empty()) return Usage();
  InitEngineTables();
  std::vector<TrainingRecord> records;
  PgnTally tally;
  for (const std::string& path : inputs) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "quenlark-pgndata: cannot read %s\n", path.c_str());
      return 1;
    }
    std::ostringstream text;
    text << file.rdbuf();
    PgnGamesToRecords(text.str(), records, tally);
  }
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || !WriteTrainingRecords(fd, records.data(), records.size()) || close(fd) != 0) {
    std::fprintf(stderr, "quenlark-pgndata: cannot write %s\n", out.c_str());
    return 1;
  }
  for (size_t i = 0; i < tally.faults.size() && i < kFaultsShown; ++i) {
    std::fprintf(stderr, "skipped %s\n", tally.faults[i].c_str());
  }
  std::printf("games %llu skipped %llu positions %llu\n", static_cast<unsigned long long>(tally.games),
              static_cast<unsigned long long>(tally.skipped), static_cast<unsigned long long>(tally.positions));
  return 0;
}

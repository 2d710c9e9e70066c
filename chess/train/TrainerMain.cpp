// quenlark-train: trains the evaluation network on quenlark-datagen's records
// and writes the network file; also the fixture and the checks around it.
//
//   quenlark-train train --data PATH [--data PATH ...] --out DIR [--epochs N] [--batch N] [--lr X]
//                        [--lr-decay X] [--lambda X] [--k K] [--threads N] [--seed S]
//                        [--validation-permille N] [--max-positions N] [--checkpoint-batches N]
//                        [--resume CHECKPOINT] [--path portable] [--max-batches N]
//   quenlark-train quantize --checkpoint FILE --out NETWORK
//   quenlark-train fixture --checkpoint FILE --fens FILE --qnn NETWORK --txt FILE
//   quenlark-train eval --network NETWORK [--checkpoint FILE]      FENs on standard input
//   quenlark-train sample --data PATH --count N                    FENs spread over the data
//   quenlark-train dump --data FILE [--count N]                    records as text
//   quenlark-train fitk --data PATH
//
// A PATH is a record file or a folder of them (its *.qdat files).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Board.h"
#include "Fen.h"
#include "Network.h"
#include "Startup.h"
#include "Trainer.h"
#include "TrainingRecord.h"

namespace {

using Arguments = std::multimap<std::string, std::string>;

// Ends the process with status 2, so callers need no error path of their own: ParseArguments and
// Number carry on as if the input were sound. Failures during a run return 1 instead.
[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: quenlark-train train|quantize|fixture|eval|sample|dump|fitk [--name value ...]\n"
               "       (the header of TrainerMain.cpp and the README list the options)\n");
  std::exit(2);
}

// Starts at argv[2], since argv[1] is the command, and takes strict name and value pairs. The
// value is stored unseen, so "--lr --out" makes "--out" the value of "lr". Names that no command
// asks for are kept and not reported.
Arguments ParseArguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 2; i < argc; i += 2) {
    std::string name = argv[i];
    // The size test refuses a bare "--", and the last test refuses a name at the end of the line
    // that has no value.
    if (name.size() < 3 || name.compare(0, 2, "--") != 0 || i + 1 >= argc) Usage();
    arguments.emplace(name.substr(2), argv[i + 1]);
  }
  return arguments;
}

// find on a multimap may return any of several equal keys, so an option meant to be repeated has
// to be read with All.
std::string Text(const Arguments& arguments, const std::string& name, const std::string& otherwise = "") {
  auto it = arguments.find(name);
  return it == arguments.end() ? otherwise : it->second;
}

// Every number passes through a double, so "1e6" is accepted for whole-number options too, and
// whole numbers are exact up to 2^53. The callers cast the result and do their own range checks.
double Number(const Arguments& arguments, const std::string& name, double otherwise) {
  auto it = arguments.find(name);
  if (it == arguments.end()) return otherwise;
  char* end = nullptr;
  double value = std::strtod(it->second.c_str(), &end);
  // The first test catches text with no number at all, the second catches leftovers: "10k" stops
  // at the k and ends in the usage message.
  if (end == it->second.c_str() || *end != '\0') Usage();
  return value;
}

// Equal keys in a multimap keep the order of insertion, so the paths come back in command-line
// order. The result is empty when the option was not given; Train checks for that itself.
std::vector<std::string> All(const Arguments& arguments, const std::string& name) {
  std::vector<std::string> values;
  auto range = arguments.equal_range(name);
  for (auto it = range.first; it != range.second; ++it) values.push_back(it->second);
  return values;
}

// An option given with empty text counts as missing, because Text returns the same empty string
// for both.
std::string Required(const Arguments& arguments, const std::string& name) {
  std::string value = Text(arguments, name);
  if (value.empty()) {
    std::fprintf(stderr, "quenlark-train: --%s is needed\n", name.c_str());
    std::exit(2);
  }
  return value;
}

// The inputs of a FEN position; false when it does not read.
bool FeaturesFromFEN(const std::string& fen, NetFeatures& features) {
  GameBoard board;
  FenError error;
  // On a bad FEN the caller's features stay untouched.
  if (!ReadFEN(fen.c_str(), board, error)) return false;
  features = FeaturesFromBoard(board);
  return true;
}

std::string Trim(const std::string& line) {
  size_t begin = line.find_first_not_of(" \t\r\n");
  size_t end = line.find_last_not_of(" \t\r\n");
  // A blank line gives npos for both positions, so it has to be caught before the length is
  // computed.
  return begin == std::string::npos ? std::string() : line.substr(begin, end - begin + 1);
}

// "<FEN> ; <integer cp> ; <float cp>" for every FEN line of `in`.
int WriteEvaluations(std::istream& in, FILE* out, const QuantizedNetwork& net, const FloatNetwork* floats) {
  std::string line;
  while (std::getline(in, line)) {
    // Cutting at the first semicolon lets this function's own output be read back in: only the FEN
    // part is kept. Without a semicolon, find gives npos and substr takes the whole line.
    std::string fen = Trim(line.substr(0, line.find(';')));
    if (fen.empty() || fen[0] == '#') continue;
    NetFeatures features;
    if (!FeaturesFromFEN(fen, features)) {
      std::fprintf(stderr, "quenlark-train: bad FEN: %s\n", fen.c_str());
      // The first bad FEN ends the run with status 1; the lines written before it stay in the
      // output.
      return 1;
    }
    std::fprintf(out, "%s ; %d", fen.c_str(), IntegerEvaluate(net, features));
    // The scale puts the float result in the unit of the integer column, so the two can be
    // compared: with an outputScale of 400, a float output of 0.25 prints as 100.000.
    if (floats != nullptr) std::fprintf(out, " ; %.3f", FloatForward(*floats, features) * net.outputScale);
    std::fprintf(out, "\n");
  }
  return 0;
}

bool LoadFloats(const std::string& path, TrainerState& state) {
  if (LoadCheckpoint(path, state)) return true;
  std::fprintf(stderr, "quenlark-train: cannot read checkpoint %s\n", path.c_str());
  return false;
}

// Settings not named on the command line mostly keep the defaults of TrainerSettings, which are
// passed to Number as the fallback.
int Train(const Arguments& arguments) {
  TrainerSettings settings;
  settings.outDir = Required(arguments, "out");
  settings.epochs = static_cast<int>(Number(arguments, "epochs", settings.epochs));
  settings.batch = static_cast<int>(Number(arguments, "batch", settings.batch));
  settings.learningRate = Number(arguments, "lr", settings.learningRate);
  settings.learningRateDecay = Number(arguments, "lr-decay", settings.learningRateDecay);
  settings.lambda = Number(arguments, "lambda", settings.lambda);
  settings.scaleK = Number(arguments, "k", 0);
  settings.threads = static_cast<int>(Number(arguments, "threads", settings.threads));
  settings.seed = static_cast<uint64_t>(Number(arguments, "seed", 1));
  settings.checkpointBatches = static_cast<int>(Number(arguments, "checkpoint-batches", settings.checkpointBatches));
  settings.resume = Text(arguments, "resume");
  settings.portable = Text(arguments, "path") == "portable";
  settings.maxBatches = static_cast<int>(Number(arguments, "max-batches", 0));
  // Tested before the folder is made and the data is loaded, so values out of range cost nothing.
  if (settings.batch < 1 || settings.epochs < 1 || settings.threads < 1 || settings.threads > 64) Usage();
  std::vector<std::string> data = All(arguments, "data");
  if (data.empty()) Usage();
  // The result is ignored, so a folder that already exists is fine. Only the last part of the path
  // is created; its parents must exist.
  mkdir(settings.outDir.c_str(), 0755);
  TrainingSet set;
  std::string report;
  // The default of 20 per thousand is 2 percent.
  int permille = static_cast<int>(Number(arguments, "validation-permille", 20));
  // Kept as a double because 4e9 does not fit a 32-bit int; it is cast to 64 bits for the call.
  double most = Number(arguments, "max-positions", 4e9);
  // The report serves both ways: it holds the reason when loading fails and the summary printed
  // below when it succeeds.
  if (!LoadTrainingSet(data, permille, static_cast<uint64_t>(most), set, report)) {
    std::fprintf(stderr, "quenlark-train: %s\n", report.c_str());
    return 1;
  }
  std::printf("data: %s\n", report.c_str());
  return RunTraining(set, settings);
}

int Sample(const Arguments& arguments) {
  TrainingSet set;
  std::string report;
  if (!LoadTrainingSet(All(arguments, "data"), 0, static_cast<uint64_t>(4e9), set, report)) return 1;
  size_t count = static_cast<size_t>(Number(arguments, "count", 200));
  // Both values are divisors in the loop below, so neither may be zero.
  if (set.records.empty() || count == 0) return 1;
  for (size_t k = 0; k < count; ++k) {
    const TrainingRecord& record = set.records[(k * set.records.size()) / count + (k * 7919) % 97 % set.records.size()];
    std::printf("%s\n", RecordToFEN(record).c_str());
  }
  return 0;
}

// Reads a single record file, unlike the commands that go through LoadTrainingSet and take several
// paths.
int Dump(const Arguments& arguments) {
  std::vector<TrainingRecord> records;
  if (!ReadTrainingFile(Required(arguments, "data"), records)) return 1;
  // The default stands for no limit; it fits a 64-bit size_t, and the loop also stops at the last
  // record.
  size_t count = static_cast<size_t>(Number(arguments, "count", 1e18));
  for (size_t i = 0; i < records.size() && i < count; ++i) {
    std::printf("%s ; score %d ; result %d ; game %u\n", RecordToFEN(records[i]).c_str(), records[i].score,
                records[i].result, records[i].game);
  }
  return 0;
}

int FitK(const Arguments& arguments) {
  TrainingSet set;
  std::string report;
  if (!LoadTrainingSet(All(arguments, "data"), 0, static_cast<uint64_t>(4e9), set, report)) return 1;
  std::printf("data: %s\nK %.1f\n", report.c_str(), FitSigmoidScale(set.records, set.train));
  return 0;
}

}  // namespace

// The options are parsed before the command is looked at, so a malformed option ends in the usage
// message whatever the command is. An unknown command falls through to Usage at the end, which
// does not return.
int main(int argc, char** argv) {
  if (argc < 2) Usage();
  InitEngineTables();  // the FEN reader's tables
  std::string command = argv[1];
  Arguments arguments = ParseArguments(argc, argv);
  if (command == "train") return Train(arguments);
  if (command == "sample") return Sample(arguments);
  if (command == "dump") return Dump(arguments);
  if (command == "fitk") return FitK(arguments);
  if (command == "quantize") {
    TrainerState state;
    if (!LoadFloats(Required(arguments, "checkpoint"), state)) return 1;
    // The checkpoint's K is rounded to the nearest whole number for the quantizer: 361.6 becomes
    // 362.
    return WriteNetworkFile(Required(arguments, "out"),
                            QuantizeNetwork(state.net, static_cast<int>(std::lround(state.scaleK))))
               ? 0
               : 1;
  }
  if (command == "fixture") {
    TrainerState state;
    if (!LoadFloats(Required(arguments, "checkpoint"), state)) return 1;
    // Clips in place before both uses, so the integer and the float column of the fixture start
    // from the same weights.
    ClipFloatNetwork(state.net);
    QuantizedNetwork net = QuantizeNetwork(state.net, static_cast<int>(std::lround(state.scaleK)));
    // The network is written before the FEN file is opened, so it remains on disk even if a later
    // step fails.
    if (!WriteNetworkFile(Required(arguments, "qnn"), net)) return 1;
    std::ifstream in(Required(arguments, "fens"));
    FILE* out = std::fopen(Required(arguments, "txt").c_str(), "w");
    if (!in || out == nullptr) return 1;
    int status = WriteEvaluations(in, out, net, &state.net);
    std::fclose(out);
    return status;
  }
  if (command == "eval") {
    QuantizedNetwork net;
    std::string error;
    if (!ReadNetworkFile(Required(arguments, "network"), net, error)) {
      std::fprintf(stderr, "quenlark-train: network refused: %s\n", error.c_str());
      return 1;
    }
    TrainerState state;
    std::string checkpoint = Text(arguments, "checkpoint");
    if (!checkpoint.empty() && !LoadFloats(checkpoint, state)) return 1;
    // Clipped as in the fixture command, so that the float column is computed the same way there
    // and here.
    if (!checkpoint.empty()) ClipFloatNetwork(state.net);
    // Without a checkpoint the null pointer leaves out the float column.
    return WriteEvaluations(std::cin, stdout, net, checkpoint.empty() ? nullptr : &state.net);
  }
  Usage();
}

// quenlark-train: trains the evaluation network on quenlark-datagen's records
// and writes the network file; also the fixture and the checks around it.
//
//   quenlark-train train --data PATH [--data PATH ...] --out DIR [--epochs N] [--batch N] [--lr X]
//                        [--lr-decay X] [--lambda X] [--k K] [--threads N] [--seed S]
//                        [--validation-permille N] [--max-positions N] [--checkpoint-batches N]
//                        [--resume CHECKPOINT] [--path portable] [--max-batches N]
//                        [--hidden 256] [--king-buckets 1|4|8] [--output-buckets 1|8]
//   quenlark-train quantize --checkpoint FILE --out NETWORK
//   quenlark-train fixture --checkpoint FILE --fens FILE --qnn NETWORK --txt FILE
//   quenlark-train eval --network NETWORK [--checkpoint FILE]      FENs on standard input
//   quenlark-train sample --data PATH --count N                    FENs spread over the data
//   quenlark-train dump --data FILE [--count N]                    records as text
//   quenlark-train fitk --data PATH
//
// A PATH is a record file or a folder of them (its *.qdat files). An unknown
// option, or a number that is not finite or out of its range, is refused by
// name with the usage; that and every failure end with status 1.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// The options of each command; `data` may come more than once where it is listed.
struct CommandOptions {
  const char* command;
  // Names stand here without their leading dashes, as ParseArguments compares them after cutting
  // the dashes off.
  std::vector<std::string> names;
};
// ParseArguments checks against this table before any command runs, so a new option needs both an
// entry here and a read in its command. Read but not listed, it is refused when given and its
// reader sees just the default; listed but not read, it is accepted and has no effect.
const CommandOptions kCommands[] = {
    {"train", {"data", "out", "epochs", "batch", "lr", "lr-decay", "lambda", "k", "threads", "seed",
               "validation-permille", "max-positions", "checkpoint-batches", "resume", "path", "max-batches",
               "hidden", "king-buckets", "output-buckets"}},
    {"quantize", {"checkpoint", "out"}},
    {"fixture", {"checkpoint", "fens", "qnn", "txt"}},
    {"eval", {"network", "checkpoint"}},
    {"sample", {"data", "count"}},
    {"dump", {"data", "count"}},
    {"fitk", {"data"}},
};

// Ends the process itself, so the option readers can call it in the middle of an expression's work
// and need no error return. The text goes to stderr because sample, dump and eval put their
// results on stdout.
[[noreturn]] void Usage(const std::string& refused) {
  std::fprintf(stderr,
               "quenlark-train: %s\n"
               "usage: quenlark-train train|quantize|fixture|eval|sample|dump|fitk [--name value ...]\n"
               "       (the header of TrainerMain.cpp and the README list the options)\n",
               refused.c_str());
  std::exit(1);
}

// Reads argv[1] without checking that it is there; main makes sure of that first. The multimap it
// returns holds the values as raw text, and their ranges are checked later, when a command asks
// for them through Number or Integer.
Arguments ParseArguments(int argc, char** argv) {
  const CommandOptions* command = nullptr;
  for (const CommandOptions& c : kCommands) {
    // The std::string on the right makes this compare characters; two plain char pointers would
    // compare addresses.
    if (c.command == std::string(argv[1])) command = &c;
  }
  if (command == nullptr) Usage("unknown command " + std::string(argv[1]));
  Arguments arguments;
  // Options come strictly in pairs, name then value, so there are no bare flags. The value is
  // taken as it stands, even when it begins with a dash, which lets a negative number reach the
  // range check and be refused there with its range.
  for (int i = 2; i < argc; i += 2) {
    std::string option = argv[i];
    // Fewer than three characters cannot hold a name: a bare "--" would otherwise pass the prefix
    // test and give an empty one.
    if (option.size() < 3 || option.compare(0, 2, "--") != 0) Usage("refused " + option + ": not an --option");
    std::string name = option.substr(2);
    if (std::find(command->names.begin(), command->names.end(), name) == command->names.end()) {
      Usage("unknown option " + option + " for " + command->command);
    }
    if (i + 1 >= argc) Usage(option + " wants a value");
    // Every name but data is kept to one entry, so Text, Number and Integer can take what find
    // returns without asking which of several values was meant.
    if (name != "data" && arguments.count(name) > 0) Usage("refused " + option + ": given twice");
    arguments.emplace(name, argv[i + 1]);
  }
  return arguments;
}

// An option given with an empty value returns that empty text, not `otherwise`; Required and the
// checkpoint test in main treat empty the same as absent.
std::string Text(const Arguments& arguments, const std::string& name, const std::string& otherwise = "") {
  auto it = arguments.find(name);
  return it == arguments.end() ? otherwise : it->second;
}

// A finite number from `low` to `high`; anything else is refused.
double Number(const Arguments& arguments, const std::string& name, double otherwise, double low, double high) {
  auto it = arguments.find(name);
  // The default is returned without a range check, so a caller may pass one that lies outside low
  // and high.
  if (it == arguments.end()) return otherwise;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so a value left by an
  // earlier call would refuse a good number.
  errno = 0;
  double value = std::strtod(it->second.c_str(), &end);
  // No digits at all leaves end at the start, and trailing text leaves it on a character: "0.5x"
  // stops at the x. The isfinite test is needed for "nan", which strtod reads without complaint
  // and which is neither below low nor above high.
  if (end == it->second.c_str() || *end != '\0' || errno != 0 || !std::isfinite(value) || value < low ||
      value > high) {
    char range[96];
    std::snprintf(range, sizeof range, "a number from %g to %g", low, high);
    Usage("refused --" + name + " " + it->second + " (" + range + ")");
  }
  return value;
}

// A whole number from `low` to `high`; anything else is refused.
int64_t Integer(const Arguments& arguments, const std::string& name, int64_t otherwise, int64_t low, int64_t high) {
  auto it = arguments.find(name);
  if (it == arguments.end()) return otherwise;
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(it->second.c_str(), &end, 10);
  // Base 10 with nothing left over means "1e3" is refused, since reading stops at the e with the
  // value 1. A number past the long long range comes back clamped, and errno is what tells it from
  // a real limit value.
  if (end == it->second.c_str() || *end != '\0' || errno != 0 || value < low || value > high) {
    Usage("refused --" + name + " " + it->second + " (a whole number from " + std::to_string(low) + " to " +
          std::to_string(high) + ")");
  }
  return value;
}

// Entries with the same key keep the order they were inserted in, so the paths come back in
// command-line order.
std::vector<std::string> All(const Arguments& arguments, const std::string& name) {
  std::vector<std::string> values;
  auto range = arguments.equal_range(name);
  for (auto it = range.first; it != range.second; ++it) values.push_back(it->second);
  if (values.empty()) Usage("--" + name + " is needed");
  return values;
}

std::string Required(const Arguments& arguments, const std::string& name) {
  std::string value = Text(arguments, name);
  if (value.empty()) Usage("--" + name + " is needed");
  return value;
}

// The inputs of a FEN position for a network of `shape`; false when it does not read.
bool FeaturesFromFEN(const std::string& fen, const NetworkShape& shape, NetFeatures& features) {
  GameBoard board;
  FenError error;
  // The features are assigned after the FEN has been read, so on failure the caller's object is
  // left as it was.
  if (!ReadFEN(fen.c_str(), board, error)) return false;
  features = FeaturesFromBoard(board, shape);
  return true;
}

std::string Trim(const std::string& line) {
  size_t begin = line.find_first_not_of(" \t\r\n");
  size_t end = line.find_last_not_of(" \t\r\n");
  // A line with no other character than blanks gives npos for both ends and must not reach substr.
  // Otherwise both ends are inclusive: in "  ab \r" they are 2 and 3, so the length is 3 - 2 + 1 =
  // 2.
  return begin == std::string::npos ? std::string() : line.substr(begin, end - begin + 1);
}

// "<FEN> ; <integer cp> ; <float cp>" for every FEN line of `in`.
int WriteEvaluations(std::istream& in, FILE* out, const NetworkData& net, const FloatNetwork* floats) {
  std::string line;
  while (std::getline(in, line)) {
    // Without a semicolon find gives npos and the whole line is kept. Cutting at the first one
    // means the output of this function, or of dump, can be fed in again as input.
    std::string fen = Trim(line.substr(0, line.find(';')));
    if (fen.empty() || fen[0] == '#') continue;
    NetFeatures features;
    // The features are built once, for the integer network's shape, and serve both networks, so
    // `floats` must have the same shape. The first bad FEN ends the run; lines written before it
    // stay in the output.
    if (!FeaturesFromFEN(fen, net.shape, features)) {
      std::fprintf(stderr, "quenlark-train: bad FEN: %s\n", fen.c_str());
      return 1;
    }
    std::fprintf(out, "%s ; %d", fen.c_str(), IntegerEvaluate(net, features));
    // The float output is in units of K, so the scale brings it to centipawns like the integer
    // column: an output of 0.5 with a scale of 400 prints 200.000.
    if (floats != nullptr) std::fprintf(out, " ; %.3f", FloatForward(*floats, features) * net.outputScale);
    std::fprintf(out, "\n");
  }
  return 0;
}

bool LoadFloats(const std::string& path, TrainerState& state) {
  std::string error;
  if (LoadCheckpoint(path, state, error)) return true;
  std::fprintf(stderr, "quenlark-train: %s\n", error.c_str());
  return false;
}

// Returns an exit status, 0 for success, the opposite sense of LoadFloats and LoadAll, so main can
// return it directly.
int WriteNetwork(const std::string& path, const NetworkData& net) {
  if (WriteNetworkFile(path, net)) return 0;
  std::fprintf(stderr, "quenlark-train: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
  return 1;
}

// The records of `paths`, all in the training part; false (said why) when they cannot be read or hold none.
bool LoadAll(const std::vector<std::string>& paths, TrainingSet& set, std::string& report) {
  // Zero permille holds no game out. The limit of 4,000,000,000 positions stays below 2^32 =
  // 4,294,967,296, so each record's index fits the uint32_t entries of set.train.
  if (!LoadTrainingSet(paths, 0, static_cast<uint64_t>(4e9), set, report)) {
    std::fprintf(stderr, "quenlark-train: %s\n", report.c_str());
    return false;
  }
  if (set.train.empty()) {
    std::fprintf(stderr, "quenlark-train: no positions in the data (%s)\n", report.c_str());
    return false;
  }
  return true;
}

int Train(const Arguments& arguments) {
  TrainerSettings settings;
  settings.outDir = Required(arguments, "out");
  settings.epochs = static_cast<int>(Integer(arguments, "epochs", settings.epochs, 1, 100000));
  settings.batch = static_cast<int>(Integer(arguments, "batch", settings.batch, 1, 1 << 24));
  settings.learningRate = Number(arguments, "lr", settings.learningRate, 1e-9, 100);
  settings.learningRateDecay = Number(arguments, "lr-decay", settings.learningRateDecay, 1e-9, 10);
  settings.lambda = Number(arguments, "lambda", settings.lambda, 0, 1);
  // The lower bound lets 0 through because it asks for a fit from the data instead of naming a
  // scale.
  settings.scaleK = Number(arguments, "k", 0, 0, 100000);
  settings.threads = static_cast<int>(Integer(arguments, "threads", settings.threads, 1, 64));
  // The seed is parsed as a signed number, so the upper half of the uint64_t range cannot be
  // given.
  settings.seed = static_cast<uint64_t>(Integer(arguments, "seed", 1, 0, INT64_MAX));
  settings.checkpointBatches =
      static_cast<int>(Integer(arguments, "checkpoint-batches", settings.checkpointBatches, 0, 1000000000));
  settings.resume = Text(arguments, "resume");
  std::string path = Text(arguments, "path", "fast");
  if (path != "fast" && path != "portable") Usage("refused --path " + path + " (portable, or fast)");
  settings.portable = path == "portable";
  settings.maxBatches = static_cast<int>(Integer(arguments, "max-batches", 0, 0, 1000000000));
  const int hidden = static_cast<int>(Integer(arguments, "hidden", kNetHidden, 64, kMaxNetworkHidden));
  const int kingBuckets = static_cast<int>(Integer(arguments, "king-buckets", 1, 1, 8));
  const int outputBuckets = static_cast<int>(Integer(arguments, "output-buckets", 1, 1, 8));
  // The range check alone would pass 96, which is no multiple of 64; 128 passes both. The bucket
  // counts below need the same second look, as 2 lies within 1 to 8 but is not an allowed count.
  if (hidden % 64 != 0) Usage("refused --hidden " + Text(arguments, "hidden") + " (a multiple of 64)");
  if (kingBuckets != 1 && kingBuckets != 4 && kingBuckets != 8) {
    Usage("refused --king-buckets " + Text(arguments, "king-buckets") + " (1, 4 or 8)");
  }
  if (outputBuckets != 1 && outputBuckets != 8) {
    Usage("refused --output-buckets " + Text(arguments, "output-buckets") + " (1 or 8)");
  }
  MakeNetworkShape(hidden, kingBuckets, outputBuckets, settings.shape);
  std::vector<std::string> data = All(arguments, "data");
  int permille = static_cast<int>(Integer(arguments, "validation-permille", 20, 0, 999));
  int64_t most = Integer(arguments, "max-positions", 4000000000, 1, 4000000000);
  // Every option has been checked by now, so a refused command line leaves no new folder behind. A
  // name that already exists is accepted, which a resumed run into the same folder needs. mkdir
  // makes one level, so the parent must be there.
  if (mkdir(settings.outDir.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "quenlark-train: cannot create %s: %s\n", settings.outDir.c_str(), std::strerror(errno));
    return 1;
  }
  TrainingSet set;
  std::string report;
  if (!LoadTrainingSet(data, permille, static_cast<uint64_t>(most), set, report)) {
    std::fprintf(stderr, "quenlark-train: %s\n", report.c_str());
    return 1;
  }
  // On success LoadTrainingSet's report is a summary of the data; on failure the same string
  // carries the reason.
  std::printf("data: %s\n", report.c_str());
  return RunTraining(set, settings);
}

int Sample(const Arguments& arguments) {
  std::vector<std::string> paths = All(arguments, "data");
  size_t count = static_cast<size_t>(Integer(arguments, "count", 200, 1, 100000000));
  TrainingSet set;
  std::string report;
  // An empty set is refused here, and the modulo by records.size() below relies on that.
  if (!LoadAll(paths, set, report)) return 1;
  for (size_t k = 0; k < count; ++k) {
    const TrainingRecord& record = set.records[(k * set.records.size()) / count + (k * 7919) % 97 % set.records.size()];
    std::printf("%s\n", RecordToFEN(record).c_str());
  }
  return 0;
}

// Reads its file directly with ReadTrainingFile, with no split into games, and prints the records
// in file order.
int Dump(const Arguments& arguments) {
  std::string path = Required(arguments, "data");
  // The default is the largest count there is, so without the option the loop ends at the last
  // record; a count of 0 prints nothing.
  size_t count = static_cast<size_t>(Integer(arguments, "count", INT64_MAX, 0, INT64_MAX));
  std::vector<TrainingRecord> records;
  if (!ReadTrainingFile(path, records)) {
    std::fprintf(stderr, "quenlark-train: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
  }
  for (size_t i = 0; i < records.size() && i < count; ++i) {
    std::printf("%s ; score %d ; result %d ; game %u\n", RecordToFEN(records[i]).c_str(), records[i].score,
                records[i].result, records[i].game);
  }
  return 0;
}

int FitK(const Arguments& arguments) {
  std::vector<std::string> paths = All(arguments, "data");
  TrainingSet set;
  std::string report;
  if (!LoadAll(paths, set, report)) return 1;
  // LoadAll held nothing out, so set.train covers all the records loaded and the fit uses each of
  // them.
  std::printf("data: %s\nK %.1f\n", report.c_str(), FitSigmoidScale(set.records, set.train));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before argv[1] is read, here and in ParseArguments.
  if (argc < 2) Usage("a command is needed");
  // Has to run before a command that reads FENs, since ReadFEN uses these tables.
  InitEngineTables();  // the FEN reader's tables
  std::string command = argv[1];
  Arguments arguments = ParseArguments(argc, argv);
  if (command == "train") return Train(arguments);
  if (command == "sample") return Sample(arguments);
  if (command == "dump") return Dump(arguments);
  if (command == "fitk") return FitK(arguments);
  if (command == "quantize") {
    TrainerState state;
    // Required runs before the load, so a missing option ends the program with the usage; a
    // checkpoint that cannot be loaded has had its reason printed by LoadFloats.
    if (!LoadFloats(Required(arguments, "checkpoint"), state)) return 1;
    return WriteNetwork(Required(arguments, "out"),
                        QuantizeNetwork(state.net, static_cast<int>(std::lround(state.scaleK))));
  }
  if (command == "fixture") {
    TrainerState state;
    if (!LoadFloats(Required(arguments, "checkpoint"), state)) return 1;
    // Clipping comes before quantizing so that both columns of the fixture text come from the same
    // weights. Clipped afterwards, the float column could describe a network other than the one
    // written.
    ClipFloatNetwork(state.net);
    NetworkData net = QuantizeNetwork(state.net, static_cast<int>(std::lround(state.scaleK)));
    if (WriteNetwork(Required(arguments, "qnn"), net) != 0) return 1;
    const std::string fens = Required(arguments, "fens"), txt = Required(arguments, "txt");
    std::ifstream in(fens);
    if (!in) {
      std::fprintf(stderr, "quenlark-train: cannot read %s\n", fens.c_str());
      return 1;
    }
    FILE* out = std::fopen(txt.c_str(), "w");
    if (out == nullptr) {
      std::fprintf(stderr, "quenlark-train: cannot write %s: %s\n", txt.c_str(), std::strerror(errno));
      return 1;
    }
    int status = WriteEvaluations(in, out, net, &state.net);
    // Output is buffered, so a full disk may show up only when the file is closed. A status that
    // is already 1 has had its message printed and is left alone.
    if (std::fclose(out) != 0 && status == 0) {
      std::fprintf(stderr, "quenlark-train: cannot write %s\n", txt.c_str());
      status = 1;
    }
    return status;
  }
  if (command == "eval") {
    NetworkData net;
    std::string error;
    if (!ReadNetworkFile(Required(arguments, "network"), net, error)) {
      std::fprintf(stderr, "quenlark-train: network refused: %s\n", error.c_str());
      return 1;
    }
    TrainerState state;
    // The checkpoint is optional here; without it, state stays unfilled and WriteEvaluations gets
    // a null pointer, which drops the float column.
    std::string checkpoint = Text(arguments, "checkpoint");
    if (!checkpoint.empty() && !LoadFloats(checkpoint, state)) return 1;
    // WriteEvaluations builds its features for the network file's shape and hands them to the
    // float network too, so a different shape has to stop here.
    if (!checkpoint.empty() && !SameNetworkShape(state.net.shape, net.shape)) {
      std::fprintf(stderr, "quenlark-train: checkpoint %s holds a network of %s, the network file one of %s\n",
                   checkpoint.c_str(), ShapeText(state.net.shape).c_str(), ShapeText(net.shape).c_str());
      return 1;
    }
    if (!checkpoint.empty()) ClipFloatNetwork(state.net);
    return WriteEvaluations(std::cin, stdout, net, checkpoint.empty() ? nullptr : &state.net);
  }
  // ParseArguments has already refused names that are not in kCommands, so this is reached just by
  // a table entry that has no branch above.
  Usage("unknown command " + command);
}

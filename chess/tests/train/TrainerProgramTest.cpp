// quenlark-train's refusals, byte for byte, and scripts/train-network.sh,
// which stops at the first step that fails with the tool's own message.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Network.h"
#include "TestPositions.h"
#include "Trainer.h"

namespace {

// mkdtemp fills in the XXXXXX in place, so the pattern has to be a writable array and not a
// pointer to a literal. Failure gives an empty string, which callers must check before joining
// paths: with an empty dir, dir + "/empty" would name a folder at the root. The caller also
// removes the folder.
std::string TempDir() {
  char pattern[] = "/tmp/quenlark-trainer-program-XXXXXX";
  const char* dir = mkdtemp(pattern);
  return dir == nullptr ? std::string() : std::string(dir);
}

// A file that cannot be opened reads as an empty string, the same as an empty file. Binary mode
// keeps every byte, which the comparison with a serialized network relies on.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs `command` through the shell; its status, its output and error output.
int RunCommand(const std::string& dir, const std::string& command, std::string& output, std::string& errors) {
  int status = std::system((command + " >" + dir + "/out.log 2>" + dir + "/err.log").c_str());
  output = FileText(dir + "/out.log");
  errors = FileText(dir + "/err.log");
  std::remove((dir + "/out.log").c_str());
  std::remove((dir + "/err.log").c_str());
  // std::system returns a wait status, not an exit code: exit 1 has to be unpacked by WEXITSTATUS.
  // A shell that did not exit normally gives -1, which no test expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TrainerProgram, RefusesWhatItCannotUseAndNamesIt) {
  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  ASSERT_EQ(mkdir((dir + "/empty").c_str(), 0700), 0);
  // Compared byte for byte after each refusal, so a change to the program's usage text has to be
  // made here too.
  const std::string usage =
      "usage: quenlark-train train|quantize|fixture|eval|sample|dump|fitk [--name value ...]\n"
      "       (the header of TrainerMain.cpp and the README list the options)\n";
  // Both --data and --out are present, so the option a case appends is the only thing left to
  // refuse.
  const std::string train = "train --data " + dir + "/empty --out " + dir + "/out";
  struct Case {
    std::string arguments;
    std::string errors;  // in the first table the refusal alone, which the usage follows
  };
  // Range and form are refused separately: --hidden 100 lies within 64 to 1024 but is no multiple
  // of 64, while 2048 is a multiple but out of range; --king-buckets 3 and 16 split the same way.
  // The dump case names a file that does not exist and still expects the repeated option to be
  // reported, so options are checked before data is opened.
  const Case cases[] = {
      {train + " --epoch 1", "unknown option --epoch for train"},
      {train + " --lr nan", "refused --lr nan (a number from 1e-09 to 100)"},
      {train + " --lr inf", "refused --lr inf (a number from 1e-09 to 100)"},
      {train + " --lr 0", "refused --lr 0 (a number from 1e-09 to 100)"},
      {train + " --lambda 1.5", "refused --lambda 1.5 (a number from 0 to 1)"},
      {train + " --k -5", "refused --k -5 (a number from 0 to 100000)"},
      {train + " --validation-permille 1001",
       "refused --validation-permille 1001 (a whole number from 0 to 999)"},
      {train + " --epochs 0", "refused --epochs 0 (a whole number from 1 to 100000)"},
      {train + " --threads 2.5", "refused --threads 2.5 (a whole number from 1 to 64)"},
      {train + " --epochs 1 --epochs 2", "refused --epochs: given twice"},
      {train + " --path avx", "refused --path avx (portable, or fast)"},
      {train + " --seed", "--seed wants a value"},
      {train + " --hidden 100", "refused --hidden 100 (a multiple of 64)"},
      {train + " --hidden 2048", "refused --hidden 2048 (a whole number from 64 to 1024)"},
      {train + " --king-buckets 3", "refused --king-buckets 3 (1, 4 or 8)"},
      {train + " --king-buckets 16",
       "refused --king-buckets 16 (a whole number from 1 to 8)"},
      {train + " --output-buckets 4", "refused --output-buckets 4 (1 or 8)"},
      {train + " epochs 3", "refused epochs: not an --option"},
      {"train --data " + dir + "/empty", "--out is needed"},
      {"sample --data " + dir + "/empty --count -1",
       "refused --count -1 (a whole number from 1 to 100000000)"},
      {"fitk", "--data is needed"},
      {"dump --data " + dir + "/none.qdat --count 3 --count 4", "refused --count: given twice"},
      {"quantize --checkpoint c --out n --data d", "unknown option --data for quantize"},
      {"fit --data d", "unknown command fit"},
      {"", "a command is needed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    std::string output, errors;
    EXPECT_EQ(RunCommand(dir, std::string(QUENLARK_TRAIN) + " " + c.arguments, output, errors), 1);
    EXPECT_EQ(errors, "quenlark-train: " + c.errors + "\n" + usage);
    EXPECT_EQ(output, "");
  }
  // Failures of the work itself: said, status 1.
  const Case failures[] = {
      {"dump --data " + dir + "/none.qdat", "quenlark-train: cannot read " + dir +
                                                "/none.qdat: No such file or directory\n"},
      {"fitk --data " + dir + "/empty",
       "quenlark-train: no positions in the data (0 files, 0 positions, 0 games (0 held out: 0 positions), 0 "
       "malformed)\n"},
      {"sample --data " + dir + "/empty --count 5",
       "quenlark-train: no positions in the data (0 files, 0 positions, 0 games (0 held out: 0 positions), 0 "
       "malformed)\n"},
      {"quantize --checkpoint " + dir + "/none.bin --out " + dir + "/n.qnn",
       "quenlark-train: cannot read checkpoint " + dir + "/none.bin: No such file or directory\n"},
  };
  // Here the errors field is the complete text, prefix and newline included, and no usage follows:
  // the command line was good and the work failed.
  for (const Case& c : failures) {
    SCOPED_TRACE(c.arguments);
    std::string output, errors;
    EXPECT_EQ(RunCommand(dir, std::string(QUENLARK_TRAIN) + " " + c.arguments, output, errors), 1);
    EXPECT_EQ(errors, c.errors);
  }
  // rmdir takes away only an empty folder, and its result is ignored, so it does no harm if no
  // command made "out". The parent goes last because it must be empty by then.
  rmdir((dir + "/out").c_str());
  rmdir((dir + "/empty").c_str());
  rmdir(dir.c_str());
}

// A checkpoint of a seeded network of `shape`, K 300.
TrainerState SeededState(const NetworkShape& shape) {
  TrainerState state;
  InitFloatNetwork(state.net, 5, shape);
  // A positive bias lifts each hidden sum by 0.3, away from the zero below which the activation
  // gives nothing.
  for (size_t i = 0; i < state.net.b1.size(); ++i) state.net.b1[i] = 0.3f;
  ResizeFloatNetwork(state.m, shape);
  ResizeFloatNetwork(state.v, shape);
  state.step = 0;
  state.epoch = 1;
  state.batchIndex = 0;
  // The tests below use this value again, as the 300 given to QuantizeNetwork and the 300 that
  // multiplies the float output; change all of them together.
  state.scaleK = 300;
  return state;
}

// quantize and eval take the network's shape from the checkpoint and the network file.
TEST(TrainerProgram, QuantizeAndEvalTakeTheShapeFromTheirFiles) {
  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  NetworkShape shape;
  // This shape differs from the first one (256, 1, 1) in all three numbers, so a tool that fell
  // back on the first shape could not pass.
  ASSERT_TRUE(MakeNetworkShape(64, 4, 8, shape));
  const TrainerState state = SeededState(shape);
  ASSERT_TRUE(SaveCheckpoint(dir + "/c.bin", state));
  ASSERT_TRUE(SaveCheckpoint(dir + "/first.bin", SeededState(FirstNetworkShape())));
  const std::string train = std::string(QUENLARK_TRAIN);
  std::string output, errors;
  ASSERT_EQ(RunCommand(dir, train + " quantize --checkpoint " + dir + "/c.bin --out " + dir + "/n.qnn", output,
                       errors), 0) << errors;
  // Built from the state in memory, whereas the tool saw only the checkpoint file. Equal bytes
  // therefore also show that saving and loading kept the weights.
  const NetworkData expected = QuantizeNetwork(state.net, 300);
  const std::vector<uint8_t> image = SerializeNetwork(expected);
  EXPECT_TRUE(FileText(dir + "/n.qnn") == std::string(image.begin(), image.end()));

  // Between them the positions use all four king buckets: 1 for both sides at the start, 2 and 3
  // in the second, 0 and 1 in the third. The start has 32 men and takes output bucket 7, the
  // others 3 men and bucket 0. The second has Black to move.
  const char* const fens[] = {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                              "8/1k5p/8/8/8/2K5/8/8 b - - 0 1", "4k3/8/8/8/8/8/P7/6K1 w - - 0 1"};
  // The temporary stream closes at the end of this statement, so the lines are on disk before eval
  // reads them.
  std::ofstream(dir + "/fens.txt") << fens[0] << "\n" << fens[1] << "\n" << fens[2] << "\n";
  ASSERT_EQ(RunCommand(dir, train + " eval --network " + dir + "/n.qnn --checkpoint " + dir + "/c.bin <" + dir +
                                "/fens.txt", output, errors), 0) << errors;
  std::istringstream lines(output);
  std::string line;
  FloatNetwork clipped = state.net;
  // The float column is expected from clipped weights, the range the integer network is limited
  // to. The clipping works on a copy because state is const.
  ClipFloatNetwork(clipped);
  for (const char* fen : fens) {
    ASSERT_TRUE(std::getline(lines, line));
    const NetFeatures f = FeaturesFromBoard(BoardFromFEN(fen), shape);
    char floatText[32];
    std::snprintf(floatText, sizeof floatText, "%.3f", FloatForward(clipped, f) * 300);
    // The same layout as the evaluation fixture: position, integer centipawns, float centipawns.
    // The float is compared as text, so three decimals are part of the format.
    EXPECT_EQ(line, std::string(fen) + " ; " + std::to_string(IntegerEvaluate(expected, f)) + " ; " + floatText);
  }

  // A checkpoint of another shape than the network's is refused.
  EXPECT_EQ(RunCommand(dir, train + " eval --network " + dir + "/n.qnn --checkpoint " + dir + "/first.bin <" + dir +
                                "/fens.txt", output, errors), 1);
  EXPECT_EQ(errors, "quenlark-train: checkpoint " + dir + "/first.bin holds a network of hidden 256, king buckets 1,"
                    " output buckets 1, the network file one of hidden 64, king buckets 4 (mirrored), output buckets"
                    " 8\n");
  // The shapes are compared before any position is scored, so not even a first line comes out.
  EXPECT_EQ(output, "");
  for (const char* name : {"/c.bin", "/first.bin", "/n.qnn", "/fens.txt"}) std::remove((dir + name).c_str());
  rmdir(dir.c_str());
}

// The pipeline under set -e: the first failing tool's message, then the step
// that failed, and nothing of the steps after it.
TEST(TrainNetworkScript, StopsAtTheFirstFailureWithTheToolsMessage) {
  // The two data tools alone: should the script run on past a failure, it finds no engine to play matches with.
  const std::string bin = TempDir();
  ASSERT_FALSE(bin.empty());
  ASSERT_EQ(symlink(QUENLARK_DATAGEN, (bin + "/quenlark-datagen").c_str()), 0);
  ASSERT_EQ(symlink(QUENLARK_TRAIN, (bin + "/quenlark-train").c_str()), 0);
  // The variable is set for this one bash process only; each case appends its own arguments.
  const std::string script = "QUENLARK_BUILD_DIR=" + bin + " bash " + QUENLARK_TRAIN_SCRIPT;
  struct Case {
    const char* what;
    bool dataIsAFile;  // else an empty data folder
    std::string arguments;
    std::string message;  // the tool's
    std::string step;     // the step that failed
    // Text that the following step would print; finding it in the output means the script ran on.
    std::string notReached;
  };
  // The step texts spell out the script's defaults, such as 10 epochs and lambda 0.25, so changing
  // a default there breaks these cases. Hidden size and buckets appear only when given.
  const Case cases[] = {
      {"no folder for the data", true, "--positions 100 --visits 300 --workers 1",
       "quenlark-datagen: cannot open WORK/data/worker-0.qdat: Not a directory\n",
       "self-play (classic): 100 positions, 300 visits a move, 8 random plies, 1 workers", "== training"},
      {"no data", false, "--skip-datagen --threads 1",
       "quenlark-train: fewer training positions than one batch\n",
       "training: 10 epochs on 1 threads, lambda 0.25, learning rate 0.001", "== check"},
      {"a learning rate that is no number", false, "--skip-datagen --threads 1 --lr nan",
       "quenlark-train: refused --lr nan (a number from 1e-09 to 100)\n",
       "training: 10 epochs on 1 threads, lambda 0.25, learning rate nan", "== check"},
      // The shape options reach the trainer: each refusal is its own.
      {"a hidden layer the trainer refuses", false, "--skip-datagen --threads 1 --hidden 100",
       "quenlark-train: refused --hidden 100 (a multiple of 64)\n",
       "training: 10 epochs on 1 threads, lambda 0.25, learning rate 0.001, hidden 100", "== check"},
      {"king buckets the trainer refuses", false, "--skip-datagen --threads 1 --hidden 512 --king-buckets 3",
       "quenlark-train: refused --king-buckets 3 (1, 4 or 8)\n",
       "training: 10 epochs on 1 threads, lambda 0.25, learning rate 0.001, hidden 512, king buckets 3",
       "== check"},
      {"output buckets the trainer refuses", false, "--skip-datagen --threads 1 --output-buckets 2",
       "quenlark-train: refused --output-buckets 2 (1 or 8)\n",
       "training: 10 epochs on 1 threads, lambda 0.25, learning rate 0.001, output buckets 2", "== check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string work = TempDir();
    ASSERT_FALSE(work.empty());
    if (c.dataIsAFile) {
      // With a plain file where the folder should be, opening data/worker-0.qdat fails with "Not a
      // directory".
      std::ofstream(work + "/data") << "not a folder";
    } else {
      ASSERT_EQ(mkdir((work + "/data").c_str(), 0700), 0);
    }
    std::string output, errors;
    EXPECT_EQ(RunCommand(work, script + " --work " + work + " " + c.arguments, output, errors), 1) << output << errors;
    std::string message = c.message;
    // The work folder's name is known only at run time, so WORK in the table stands for it. Only
    // the first occurrence is replaced.
    if (message.find("WORK") != std::string::npos) message.replace(message.find("WORK"), 4, work);
    // Searched for rather than compared whole, since the script's own line shares the error output
    // with the tool's message.
    EXPECT_NE(errors.find(message), std::string::npos) << errors;
    EXPECT_NE(errors.find("train-network.sh: stopped: \"" + c.step + "\" failed\n"), std::string::npos) << errors;
    EXPECT_EQ(output.find(c.notReached), std::string::npos) << output;
    // This removes the plain file of the first case; rmdir below is for the folder of the others.
    std::remove((work + "/data").c_str());
    rmdir((work + "/data").c_str());
    rmdir((work + "/train").c_str());
    rmdir(work.c_str());
  }
  // Removes the symbolic links, not the tools they point to.
  std::remove((bin + "/quenlark-datagen").c_str());
  std::remove((bin + "/quenlark-train").c_str());
  rmdir(bin.c_str());
}

}  // namespace

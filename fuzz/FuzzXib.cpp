// An XML document as framewright's "Untitled.xib": the input is written into a
// folder of its own and the whole demonstration runs on it, as the program
// would beside that file. Output goes to memory; parse errors go to standard
// error, so long runs pass -close_fd_mask=2.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Console.h"
#include "Demonstration.h"
#include "FuzzCheck.h"

namespace {

std::string sFolder;

void MakeFolder() {
  if (!sFolder.empty()) return;
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fuzz_xib.XXXXXX";
  FUZZ_REQUIRE(mkdtemp(pattern.data()) != nullptr, "no temporary folder: " + pattern);
  sFolder = pattern;
  std::atexit([] {
    std::remove((sFolder + "/Untitled.xib").c_str());
    rmdir(sFolder.c_str());
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MakeFolder();
  const std::string path = sFolder + "/Untitled.xib";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  FUZZ_REQUIRE(file != nullptr, "cannot write " + path);
  FUZZ_REQUIRE(std::fwrite(data, 1, size, file) == size, "short write");
  std::fclose(file);

  ConsoleRedirectForTest("");
  const int status = RunDemonstration(true, sFolder);
  const std::string output = ConsoleTakeOutput();
  ConsoleRestoreStandardStreams();
  FUZZ_REQUIRE(status == 0, "exit status " + std::to_string(status));
  // Every line the demonstration prints is ended; a printed tree is followed by the colour's reset.
  const std::string reset = "\x1b[0m";
  const bool resetLast =
      output.size() >= reset.size() && output.compare(output.size() - reset.size(), reset.size(), reset) == 0;
  const std::string text = resetLast ? output.substr(0, output.size() - reset.size()) : output;
  FUZZ_REQUIRE(text.empty() || text.back() == '\n', "the output ends inside a line");
  return 0;
}

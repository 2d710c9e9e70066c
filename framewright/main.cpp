// framewright: shows the window-template accessors on "Untitled.xib" beside the program.
#include <string>

#include "Demonstration.h"
#include "ProgramFolder.h"

int main() {
  std::string folder;
  bool known = GetProgramFolder(folder);
  return RunDemonstration(known, folder);
}

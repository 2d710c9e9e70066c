/*
 * Cuts the file name off the target of /proc/self/exe, unless a non-empty override answers first.
 */
#include "ProgramFolder.h"

#include <climits>
#include <unistd.h>

namespace {
std::string sOverride;
}

bool GetProgramFolder(std::string& folder) {
  if (!sOverride.empty()) {
    folder = sOverride;
    return true;
  }
  char path[PATH_MAX];
  // readlink writes no terminator, so one byte is held back.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  std::string full(path, static_cast<size_t>(n));
  size_t slash = full.rfind('/');
  if (slash == std::string::npos) return false;
  // /prog gives /, /opt/x/prog gives /opt/x.
  folder = slash == 0 ? "/" : full.substr(0, slash);
  return true;
}

void SetProgramFolderForTest(const std::string& folder) { sOverride = folder; }
